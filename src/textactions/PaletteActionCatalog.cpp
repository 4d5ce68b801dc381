/*
 * Keeps the static table of switchable palette rows and works out the frequently-used section from
 * stored use counts. categories() copies the table into owned strings, looking up each German
 * title in the requested language. The ranking works on the rows the caller passes in: it flattens
 * them by one level, drops those without uses, sorts by count and copies the leaders under new
 * ids. Both halves meet in the action key, because the ids in the table are the keys under which
 * uses are counted and the switch applies.
 */
#include "PaletteActionCatalog.h"

#include "PaletteVocabulary.h"

#include <AppLanguage.h>
#include <SettingsStore.h>
#include <TextHelpers.h>

#include <QStringView>
#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

struct EntryKey {
    QStringView id;
    QStringView title;
};

// An initializer_list does not own its elements. The arrays behind `entries` live as long as the
// static table initialised with them, so build a CategoryKey there and not in a passing temporary.
struct CategoryKey {
    QStringView name;
    std::initializer_list<EntryKey> entries;
};

// The switchable rows of the builder: every row but the submenu parents, the repeated
// translation, the board, mode, snippet, library and clean-up rows.
const std::array<CategoryKey, 7>& catalogue() {
    // categories() returns the groups and entries in this order. The size 7 also stands in the
    // return type: an eighth group does not compile until both are raised, and a size too large
    // would add a group without a name. Titles here hold no placeholder, unlike "Übersetzen: %1"
    // for the same ids in PaletteVocabulary, so a plain lookup completes them.
    static const std::array<CategoryKey, 7> table = {{
        {u"KI-Aktionen",
         {{u"ai-reply", u"Antwort verfassen"},
          {u"ai-improve", u"Text verbessern"},
          {u"ai-shorten", u"Kürzen"},
          {u"ai-summarize", u"Zusammenfassen"},
          {u"ai-subject", u"Betreffzeile erstellen"},
          {u"ai-todos", u"To-dos extrahieren"}}},
        {u"Übersetzen",
         {{u"ai-translate-german", u"Deutsch"},
          {u"ai-translate-english", u"Englisch"},
          {u"ai-translate-french", u"Französisch"},
          {u"ai-translate-italian", u"Italienisch"},
          {u"ai-translate-spanish", u"Spanisch"}}},
        {u"Rechnen & Daten",
         {{u"calc-result", u"Rechner (Ergebnis einfügen)"},
          {u"timestamp-date", u"Unix-Timestamp → Datum"},
          {u"date-timestamp", u"Datum → Unix-Timestamp"}}},
        {u"Links & Kodierung",
         {{u"clean-link", u"Link ohne Tracking"},
          {u"url-decode", u"URL dekodieren"},
          {u"url-encode", u"URL kodieren"},
          {u"base64-decode", u"Base64 dekodieren"},
          {u"base64-encode", u"Base64 kodieren"},
          {u"extract-emails", u"E-Mail-Adressen extrahieren"},
          {u"extract-links", u"Links extrahieren"}}},
        {u"JSON & Listen",
         {{u"json-format", u"JSON formatieren"},
          {u"json-minify", u"JSON minifizieren"},
          {u"lines-sort", u"Zeilen sortieren"},
          {u"lines-unique", u"Doppelte Zeilen entfernen"},
          {u"lines-bullets", u"Als Bullet-Liste"},
          {u"lines-csv", u"Zeilen → kommagetrennt"}}},
        {u"Text",
         {{u"tidy", u"Text bereinigen"},
          {u"case-uppercased", u"GROSSBUCHSTABEN"},
          {u"case-lowercased", u"kleinbuchstaben"},
          {u"case-titleCase", u"Title Case"},
          {u"case-sentenceCase", u"Satzanfang groß"},
          {u"case-singleLine", u"Ohne Zeilenumbrüche"},
          {u"case-trimmed", u"Ohne Leerraum am Rand"}}},
        {u"Farben",
         {{u"color-rgb", u"Farbe als RGB"},
          {u"color-hex", u"Farbe als HEX"},
          {u"color-hsl", u"Farbe als HSL"}}},
    }};
    return table;
}

// True when the filter holds nothing but spaces and tabs (a line break counts as typed).
bool isBlankFilter(const QString& filter) {
    return TextHelpers::trimmingSpacesAndTabs(filter).isEmpty();
}

}  // namespace

std::vector<PaletteActionCatalog::Category> PaletteActionCatalog::categories(
    std::optional<AppLanguage> language) {
    std::vector<Category> result;
    result.reserve(catalogue().size());
    for (const CategoryKey& category : catalogue()) {
        Category built{localized(category.name.toString(), language), {}};
        built.entries.reserve(category.entries.size());
        for (const EntryKey& entry : category.entries) {
            built.entries.push_back(
                {entry.id.toString(), localized(entry.title.toString(), language)});
        }
        result.push_back(std::move(built));
    }
    return result;
}

// Goes through key(), so a "freq-" copy reads the same count as the row it repeats.
qint64 PaletteActionCatalog::usageCount(const PaletteAction& action,
                                        const QMap<QString, qint64>& usage) {
    return usage.value(action.key(), 0);
}

std::vector<PaletteAction> PaletteActionCatalog::frequentPaletteActions(
    const std::vector<PaletteAction>& actions, const QString& filter, bool submenuOpen,
    const QMap<QString, qint64>& usage) {
    // With no counts stored, no row could pass the test in `consider`, so the walk over the list
    // is skipped.
    if (submenuOpen || !isBlankFilter(filter) || usage.isEmpty()) return {};

    struct Candidate {
        // Points into `actions`; the rows must stay in place until they are copied below.
        const PaletteAction* action;
        qint64 count;
    };
    std::vector<Candidate> candidates;
    const auto consider = [&](const PaletteAction& action) {
        const qint64 count = usageCount(action, usage);
        if (count > 0) candidates.push_back({&action, count});
    };
    for (const PaletteAction& action : actions) {
        // This row shares its key with a translation child, so considering both would list the
        // same action twice.
        if (action.id == u"ai-translate-recent") continue;
        if (action.children) {
            for (const PaletteAction& child : *action.children) consider(child);
        } else {
            consider(action);
        }
    }
    // A stable sort keeps list order for ties: counts 5, 9, 5, 2 come out as 9, the first 5, the
    // second 5, and the cut to three drops the 2.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.count > b.count; });
    if (candidates.size() > static_cast<size_t>(kFrequentCount)) candidates.resize(kFrequentCount);

    std::vector<PaletteAction> frequent;
    frequent.reserve(candidates.size());
    for (const Candidate& candidate : candidates) {
        const PaletteAction& source = *candidate.action;
        PaletteAction copy;
        // The prefix keeps the id unique even when the original row stands in the same list.
        copy.id = PaletteVocabulary::kFrequentPrefix.toString() + source.id;
        copy.title = source.title;
        copy.symbol = source.symbol;
        copy.keywords = source.keywords;
        // Without this the new id would become the key, and uses of "freq-ai-shorten" would be
        // counted apart from those of "ai-shorten".
        copy.usageID = source.key();
        copy.perform = source.perform;
        frequent.push_back(std::move(copy));
    }
    return frequent;
}

std::vector<PaletteAction> PaletteActionCatalog::frequentPaletteActions(
    const std::vector<PaletteAction>& actions, const QString& filter, bool submenuOpen,
    const SettingsStore& settings) {
    return frequentPaletteActions(actions, filter, submenuOpen, settings.paletteUsage());
}
