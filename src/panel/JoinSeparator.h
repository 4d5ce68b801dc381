#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// How the join paste glues the texts of several rows into one. The raw values are stored under
// "joinSeparator" and passed to and from the views; they equal the case names.
enum class JoinSeparator { newline, comma, space, bullets, numbered, semicolon, tabs };

namespace JoinSeparators {

// Every separator in the order the join card lists them.
inline constexpr std::array<JoinSeparator, 7> kAll = {
    JoinSeparator::newline,  JoinSeparator::comma,     JoinSeparator::space, JoinSeparator::bullets,
    JoinSeparator::numbered, JoinSeparator::semicolon, JoinSeparator::tabs};

QString rawValue(JoinSeparator separator);
// None for any text that is not exactly one of the raw values; callers read that as newline
// and leave a stored value as it is.
std::optional<JoinSeparator> fromRaw(const QString& raw);

// The items glued as the separator says: "\n", ", ", " ", "; " or "\t" between them; "• " or
// the position counted from 1 and ". " before each item, the results on lines of their own.
// Items are used as they are (nothing trimmed, empty items kept, line breaks inside an item
// left alone: a prefix goes only before its start). No items give the empty text. Pure.
QString join(const QStringList& items, JoinSeparator separator);

// The separator's name in the interface language ("Neue Zeile", "Komma", ...).
QString label(JoinSeparator separator);

// A one-line sample of the separator: the two localized sample items "Eins" and "Zwei" joined,
// every line break shown as " ⏎ " and every tab as " ⇥ ".
QString preview(JoinSeparator separator);

}  // namespace JoinSeparators
