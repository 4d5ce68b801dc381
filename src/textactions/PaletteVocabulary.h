#pragma once

#include "PaletteAction.h"

#include <AppLanguage.h>

#include <QString>
#include <QStringView>
#include <optional>
#include <span>

// The one table of every row the command palette can hold: id, German title (the key of the
// text lookup), symbol and keywords, in the order a list holds them (the host's multi-selection
// rows, the builder's rows, the host's work-context rows, then the rows the palette makes
// itself). The builder, the host, the catalogue and the tests all read their rows from here.
//
// A title's "%1" takes a text or a whole number; a "%2" is the paste shortcut's name from the
// key-name table ("jedes Strg+V"). Keywords and symbols are never translated.
namespace PaletteVocabulary {

struct Entry {
    QStringView id;
    QStringView titleKey;
    QStringView symbol;
    QStringView keywords;
};

// One row per board group: "context-" + the group's id in decimal.
inline constexpr QStringView kContextPrefix = u"context-";
// The copies in the frequently-used section: "freq-" + the id of the row they repeat.
inline constexpr QStringView kFrequentPrefix = u"freq-";
// The first row of an opened submenu; leaves it and is never counted.
inline constexpr QStringView kBackID = u"__back";

// Every entry, in list order. "context-" stands for all work-context rows.
std::span<const Entry> entries();

// The entry of `id`: an exact id, or a "context-" row with a decimal group id. None otherwise
// ("freq-" copies have no entry of their own).
const Entry* find(QStringView id);

// The entry's title, looked up in `language` (the interface language when none); "%1" filled
// with `argument` or `number` ("%2" with the paste shortcut). Empty for an unknown id.
QString title(QStringView id, std::optional<AppLanguage> language = std::nullopt);
QString title(QStringView id, const QString& argument,
              std::optional<AppLanguage> language = std::nullopt);
QString title(QStringView id, qint64 number, std::optional<AppLanguage> language = std::nullopt);

// A looked-up text of the palette that is not a row title ("Nichts abgelaufen", "Ein", ...),
// "%1" filled like a title.
QString text(const QString& key, std::optional<AppLanguage> language = std::nullopt);
QString text(const QString& key, const QString& argument,
             std::optional<AppLanguage> language = std::nullopt);
QString text(const QString& key, qint64 number,
             std::optional<AppLanguage> language = std::nullopt);

// A row with `id`, `title` and `perform`, symbol and keywords from the table (empty when `id`
// has no entry).
PaletteAction action(const QString& id, const QString& title,
                     PaletteAction::Perform perform = {});

}  // namespace PaletteVocabulary
