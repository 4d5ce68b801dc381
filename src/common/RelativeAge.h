#pragma once

#include <QDateTime>
#include <QString>

// How long ago (or ahead) a moment lies, in words of a language, through ICU's relative date
// formatting. The largest whole unit is taken: seconds, minutes, hours, days, weeks (7 days),
// months (30 days), years (365 days). Less than a second either way is "gerade eben" ("just
// now") in the program's languages.
namespace RelativeAge {

enum class Style {
    // Abbreviated units, always a number: "vor 5 Min.", "5 min. ago".
    abbreviated,
    // Full unit names, with the language's own word where it has one: "gestern",
    // "vor 3 Tagen", "yesterday", "3 days ago".
    named,
};

// The distance from `now` back to `moment` (or ahead to it) in the language of
// `localeIdentifier` ("de", "en"); "" when either moment is invalid or the language cannot
// be formatted. Thread-safe.
QString format(const QDateTime& moment, const QDateTime& now, const QString& localeIdentifier,
               Style style = Style::abbreviated);

// Makes ICU's formatter of that language and style now, for a background thread at start: the
// first one made in a process also reads ICU's data, about 10 ms that `format` would otherwise
// spend on the thread that first asks (the panel's main thread, at its first show).
void prepare(const QString& localeIdentifier, Style style = Style::abbreviated);

}  // namespace RelativeAge
