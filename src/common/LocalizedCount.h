#pragma once

#include "AppLanguage.h"

#include <QString>
#include <QtGlobal>
#include <optional>

// The lookup for a text that holds a count, beside localized(). The key is the German plural
// ("%1 Kopien nie gespeichert"); the result is the form of the language that fits `count`
// ("%1 Kopie nie gespeichert" for one), with the count's placeholder left for the caller to
// fill in the language's number format. The forms come from the text tables: English from
// tavrin_en.qm, German from tavrin_de.qm, which holds only such forms. A key without forms
// behaves as in localized(). Safe to call from any thread.
QString localizedCount(const QString& key, qint64 count,
                       std::optional<AppLanguage> language = std::nullopt,
                       const QString& table = QString());
