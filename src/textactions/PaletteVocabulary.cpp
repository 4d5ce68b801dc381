/*
 * Holds the table of palette rows as compile-time data and turns its entries into titles and rows.
 * A title passes through three steps: find() maps the id to an entry, the entry's German title is
 * looked up in the requested language, and filled() puts the argument and, where asked for, the
 * paste shortcut into the result. The text() overloads do the last two steps for strings that
 * belong to no row. action() takes a finished title from its caller and adds just the symbol and
 * keywords, so looking up a title and building a row stay separate calls.
 */
#include "PaletteVocabulary.h"

#include <LocalizedCount.h>
#include <KeyNames.h>

#include <array>

namespace {

using Entry = PaletteVocabulary::Entry;

// Shared by the recent row, the submenu parent and the language rows, so that one search word
// finds them all. Keep the words lower case and separated by blanks, as PaletteAction asks of its
// keywords.
constexpr QStringView kTranslateKeywords = u"ki ai übersetzung translate translation language sprache";
// For the rows inside the mode submenu; the parent "mode-parent" has its own list, which adds
// "modus".
constexpr QStringView kModeKeywords = u"mode recording pause forgetful aufzeichnung vergesslich";

// Ordered as a list holds the rows.
constexpr std::array kEntries = {
    // The host's multi-selection rows.
    Entry{u"multi-stack", u"%1 Items nacheinander einfügen (jedes %2)", u"square.stack.3d.up",
          u"stack queue form sequential stapel formular nacheinander"},
    Entry{u"multi-stack-reversed", u"Rückwärts nacheinander einfügen (letztes zuerst)",
          u"arrow.uturn.down", u"stack reverse form stapel umgekehrt formular"},
    Entry{u"multi-join", u"%1 Items zusammen einfügen …", u"square.stack",
          u"list combine multiple join paste liste verbinden mehrere"},
    // The builder's rows.
    Entry{u"ai-reply", u"Antwort verfassen …", u"arrowshape.turn.up.left",
          u"reply compose answer ki ai mail antworten verfassen"},
    Entry{u"ai-improve", u"Text verbessern", u"wand.and.stars", u"ki ai text"},
    Entry{u"ai-shorten", u"Kürzen", u"scissors", u"ki ai text"},
    Entry{u"ai-summarize", u"Zusammenfassen", u"text.alignleft", u"ki ai text"},
    Entry{u"ai-subject", u"Betreffzeile erstellen", u"envelope", u"ki ai text"},
    Entry{u"ai-todos", u"To-dos extrahieren", u"checklist", u"ki ai text"},
    Entry{u"ai-translate-recent", u"Übersetzen: %1", u"globe", kTranslateKeywords},
    Entry{u"ai-translate", u"Übersetzen …", u"globe", kTranslateKeywords},
    Entry{u"ai-translate-german", u"Übersetzen: %1", u"globe", kTranslateKeywords},
    Entry{u"ai-translate-english", u"Übersetzen: %1", u"globe", kTranslateKeywords},
    Entry{u"ai-translate-french", u"Übersetzen: %1", u"globe", kTranslateKeywords},
    Entry{u"ai-translate-italian", u"Übersetzen: %1", u"globe", kTranslateKeywords},
    Entry{u"ai-translate-spanish", u"Übersetzen: %1", u"globe", kTranslateKeywords},
    Entry{u"calc-result", u"Ergebnis einfügen: %1", u"equal.circle",
          u"rechnen rechner taschenrechner summe calculate result calculator"},
    Entry{u"clean-link", u"Link ohne Tracking einfügen", u"link.badge.plus",
          u"clean link remove utm tracking parameter"},
    Entry{u"url-decode", u"URL dekodiert einfügen", u"link",
          u"percent prozent encoding dekodieren decode url"},
    Entry{u"base64-decode", u"Base64 dekodieren", u"lock.open", u"base64 dekodieren decode"},
    Entry{u"timestamp-date", u"Als Datum einfügen: %1", u"clock",
          u"unix timestamp zeitstempel datum date"},
    Entry{u"date-timestamp", u"Als Unix-Timestamp einfügen: %1", u"clock.badge",
          u"unix timestamp zeitstempel date epoch"},
    Entry{u"extract-emails", u"E-Mail-Adressen extrahieren (%1)", u"envelope",
          u"extrahieren extract email adressen addresses empfänger recipients"},
    Entry{u"extract-links", u"Links extrahieren (%1)", u"link.circle",
          u"extrahieren extract links urls"},
    Entry{u"json-format", u"JSON formatieren", u"curlybraces", u"pretty print"},
    Entry{u"json-minify", u"JSON minifizieren", u"arrow.down.right.and.arrow.up.left",
          u"compact"},
    Entry{u"lines-sort", u"Zeilen sortieren", u"arrow.up.arrow.down",
          u"liste list sort lines alphabetisch alphabetical"},
    Entry{u"lines-unique", u"Doppelte Zeilen entfernen", u"rectangle.compress.vertical",
          u"duplikate duplicates remove lines unique"},
    Entry{u"lines-bullets", u"Als Bullet-Liste", u"list.bullet", u"aufzählung bullets list"},
    Entry{u"lines-csv", u"Zeilen → kommagetrennt", u"text.justify.leading",
          u"csv join comma separated lines"},
    Entry{u"color-rgb", u"Als %1 einfügen", u"paintpalette", u"farbe color konvertieren convert rgb"},
    Entry{u"color-hex", u"Als %1 einfügen", u"number", u"farbe color konvertieren convert hex"},
    Entry{u"color-hsl", u"Als %1 einfügen", u"circle.lefthalf.filled",
          u"farbe color konvertieren convert hsl"},
    Entry{u"tidy", u"Text bereinigen", u"sparkles",
          u"text clean tidy leerzeichen whitespace umbrüche aufräumen"},
    Entry{u"case-parent", u"Einfügen als …", u"textformat",
          u"paste as case umwandeln groß klein upper lower"},
    Entry{u"case-uppercased", u"Einfügen als: %1", u"textformat", u"case umwandeln"},
    Entry{u"case-lowercased", u"Einfügen als: %1", u"textformat", u"case umwandeln"},
    Entry{u"case-titleCase", u"Einfügen als: %1", u"textformat", u"case umwandeln"},
    Entry{u"case-sentenceCase", u"Einfügen als: %1", u"textformat", u"case umwandeln"},
    Entry{u"case-singleLine", u"Einfügen als: %1", u"textformat", u"case umwandeln"},
    Entry{u"case-trimmed", u"Einfügen als: %1", u"textformat", u"case umwandeln"},
    Entry{u"encode-parent", u"Kodieren …", u"chevron.left.forwardslash.chevron.right",
          u"encoding kodieren base64 url"},
    Entry{u"url-encode", u"URL-kodiert einfügen", u"link",
          u"percent prozent encoding kodieren encode url"},
    Entry{u"base64-encode", u"Als Base64 einfügen", u"lock", u"base64 kodieren encode"},
    Entry{u"save-board", u"In Board speichern …", u"square.grid.2x2",
          u"save move verschieben board"},
    Entry{u"mode-parent", u"Modus …", u"doc.on.clipboard",
          u"mode recording pause forgetful aufzeichnung vergesslich modus"},
    Entry{u"mode-ein", u"Modus: %1", u"doc.on.clipboard.fill", kModeKeywords},
    Entry{u"mode-vergesslich", u"Modus: %1", u"hourglass", kModeKeywords},
    Entry{u"mode-aus", u"Modus: %1", u"doc.on.clipboard", kModeKeywords},
    Entry{u"new-snippet", u"Neues Snippet in diesem Board", u"plus.square",
          u"new create snippet anlegen text board"},
    Entry{u"open-library", u"Bibliothek öffnen (Boards verwalten)", u"books.vertical",
          u"open manage folders groups library verwalten ordner gruppen snippets bibliothek"},
    Entry{u"clear-expired", u"Abgelaufene Items jetzt löschen", u"timer",
          u"delete clear expired items aufräumen purge"},
    // The host's work-context rows.
    Entry{PaletteVocabulary::kContextPrefix, u"Kontext: %1", u"folder",
          u"context mode group switch kontext modus gruppe arbeitskontext wechseln"},
    Entry{u"context-off", u"Kontext aus – alle Boards", u"folder.badge.minus",
          u"context off all boards show kontext aus alle boards zeigen"},
    // The palette's own row.
    Entry{PaletteVocabulary::kBackID, u"Zurück", u"chevron.left", u""},
};

// Accepts the ASCII digits 0 to 9 and nothing else: "12" passes, while "", "-1" and digits of
// other scripts do not. The value is not converted, so a very long number passes too.
bool isDecimal(QStringView digits) {
    if (digits.isEmpty()) return false;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

// A title's second placeholder, where it has one, is the name of the paste shortcut from the
// key-name table ("Strg+V", "Ctrl+V").
QString filled(const QString& text, const QString& argument, std::optional<AppLanguage> language) {
    // The test looks at the text after lookup and before filling. A translation therefore decides
    // for itself whether it names the shortcut, and a "%2" inside the argument does not count as a
    // placeholder.
    if (text.contains(QLatin1String("%2"))) {
        // Both values go into one arg() call, which replaces them in a single pass. Chained calls
        // would search the inserted argument again, so an argument containing "%2" would be
        // changed. With "3" and "Strg+V", "%1 Items nacheinander einfügen (jedes %2)" becomes "3
        // Items nacheinander einfügen (jedes Strg+V)".
        return text.arg(argument, KeyNames::shortcut(Qt::ControlModifier, QStringLiteral("V"),
                                                     language));
    }
    // Expects a placeholder in the text: without one, arg() returns the text unchanged and logs a
    // warning.
    return text.arg(argument);
}

}  // namespace

// The span refers to static storage and stays valid for the whole run. It includes the bare
// "context-" entry, which find() does not return for that id.
std::span<const PaletteVocabulary::Entry> PaletteVocabulary::entries() {
    return kEntries;
}

// Tries exact ids first, then the pattern for work-context rows. "context-off" is therefore found
// as its own entry, "context-12" falls through to the shared "context-" entry, and "context-abc"
// gives null. The pointer refers to the static table: it stays valid and must not be deleted.
const PaletteVocabulary::Entry* PaletteVocabulary::find(QStringView id) {
    for (const Entry& entry : kEntries) {
        // The bare prefix is a template for rows, not the id of one, so an exact match with it is
        // passed over. It fails the second test as well, because nothing follows the prefix.
        if (entry.id == id && entry.id != kContextPrefix) return &entry;
    }
    if (id.startsWith(kContextPrefix) && isDecimal(id.mid(kContextPrefix.size()))) {
        for (const Entry& entry : kEntries) {
            if (entry.id == kContextPrefix) return &entry;
        }
    }
    return nullptr;
}

// Fills nothing in: a "%1" in the text stays visible. Use an overload with an argument or a number
// for texts that hold a placeholder.
QString PaletteVocabulary::text(const QString& key, std::optional<AppLanguage> language) {
    return localized(key, language);
}

QString PaletteVocabulary::text(const QString& key, const QString& argument,
                                std::optional<AppLanguage> language) {
    return filled(localized(key, language), argument, language);
}

// The number is used twice: localizedCount() takes it for the lookup, and filled() then puts its
// digits in place of "%1".
QString PaletteVocabulary::text(const QString& key, qint64 number,
                                std::optional<AppLanguage> language) {
    // Plain digits in both languages: no grouping, as a count in running text.
    return filled(localizedCount(key, number, language), QString::number(number), language);
}

// For rows whose title has no placeholder, such as "tidy". Called with "color-rgb", it would
// return the title with its "%1" still in it.
QString PaletteVocabulary::title(QStringView id, std::optional<AppLanguage> language) {
    const Entry* entry = find(id);
    return entry ? text(entry->titleKey.toString(), language) : QString();
}

QString PaletteVocabulary::title(QStringView id, const QString& argument,
                                 std::optional<AppLanguage> language) {
    const Entry* entry = find(id);
    return entry ? text(entry->titleKey.toString(), argument, language) : QString();
}

// For titles that show a count, such as "extract-emails"; the lookup runs through localizedCount()
// instead of localized().
QString PaletteVocabulary::title(QStringView id, qint64 number,
                                 std::optional<AppLanguage> language) {
    const Entry* entry = find(id);
    return entry ? text(entry->titleKey.toString(), number, language) : QString();
}

// The title comes ready made because it may need an argument that this function does not have.
// `usageID` and `children` stay unset, so the row counts under its id and is no submenu until the
// caller changes that.
PaletteAction PaletteVocabulary::action(const QString& id, const QString& title,
                                        PaletteAction::Perform perform) {
    PaletteAction row;
    row.id = id;
    row.title = title;
    // An unknown id still gives a usable row, though the filter finds no keywords on it. "freq-"
    // ids have no entry, which is why the frequently-used copies take symbol and keywords from
    // their source row.
    if (const Entry* entry = find(id)) {
        row.symbol = entry->symbol.toString();
        row.keywords = entry->keywords.toString();
    }
    row.perform = std::move(perform);
    return row;
}
