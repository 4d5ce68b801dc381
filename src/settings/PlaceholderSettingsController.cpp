/*
 * Keeps working copies of the user's placeholders, the salutation forms and the auto-insert
 * switch, edits them and writes them through to the settings store. loadSettings() has to run
 * before the first edit: a save writes the whole value from the copy, so a copy not yet loaded
 * would replace what is stored. Each state change ends in touch(), which raises the revision and
 * emits changed(), while two narrower signals announce a new list of names or a new layout.
 * Indexes and enum numbers that come from the view are checked before they are used to change
 * anything.
 */
#include "PlaceholderSettingsController.h"

#include <SalutationGender.h>
#include <SalutationLanguage.h>
#include <SettingsStore.h>
#include <TemplateFields.h>
#include <TextHelpers.h>

#include <QMap>
#include <algorithm>
#include <optional>
#include <string>

namespace {

using Style = SalutationForms::Style;

// The enums as the view hands them over; none for a value out of range.
std::optional<SalutationLanguage> languageOf(int value) {
    // Compares with the known values instead of casting, so a number outside the enum never
    // becomes an enum value. The two functions below do the same.
    for (SalutationLanguage language : kAllSalutationLanguages) {
        if (int(language) == value) return language;
    }
    return std::nullopt;
}

std::optional<Style> styleOf(int value) {
    for (Style style : SalutationForms::kAllStyles) {
        if (int(style) == value) return style;
    }
    return std::nullopt;
}

std::optional<SalutationGender> genderOf(int value) {
    for (SalutationGender gender : kAllSalutationGenders) {
        if (int(gender) == value) return gender;
    }
    return std::nullopt;
}

QString genderLabelKey(SalutationGender gender) {
    switch (gender) {
    case SalutationGender::male:
        return QStringLiteral("Herr");
    case SalutationGender::female:
        return QStringLiteral("Frau");
    case SalutationGender::neutral:
        // Leaves the switch for the return at the end, which also gives a value outside the named
        // ones a label.
        break;
    }
    return QStringLiteral("Neutral");
}

// Composing first makes two spellings of one letter equal: "a" followed by U+0308 becomes the
// single scalar U+00E4. toUcs4() then joins surrogate pairs into one scalar each.
std::u32string scalarsOf(const QString& text) {
    const QList<uint> scalars = text.normalized(QString::NormalizationForm_C).toUcs4();
    return std::u32string(scalars.cbegin(), scalars.cend());
}

}  // namespace

// Reads only the language; until loadSettings() runs the placeholder list is empty and the forms
// are the built-in ones.
PlaceholderSettingsController::PlaceholderSettingsController(SettingsStore& settings,
                                                             QObject* parent)
    : QObject(parent), m_settings(settings), m_language(AppLanguages::current()) {}

void PlaceholderSettingsController::loadSettings() {
    m_custom.clear();
    const QMap<QString, QString> stored = m_settings.customPlaceholders();
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        m_custom.append({it.key(), it.value()});
    }
    // The map iterates in QString order, which compares UTF-16 units; nameLess() compares scalars.
    // U+10400 starts with the unit D801 and so comes before U+FF41 in the map, but after it in the
    // list.
    sortCustom();
    m_forms = m_settings.salutationForms();
    m_salutationAutoInsert = m_settings.salutationAutoInsert();
    // The list signal goes out first, so the rows are renewed before changed() makes the view read
    // their values again.
    emit customListChanged();
    touch();
}

void PlaceholderSettingsController::setLanguage(AppLanguage language) {
    m_language = language;
    // Built-in rows and the salutation layout contain translated texts and must be rebuilt. The
    // user's own names are not translated, so customListChanged() is not needed.
    emit layoutChanged();
    touch();
}

QString PlaceholderSettingsController::text(const QString& key) const {
    return localized(key, m_language);
}

void PlaceholderSettingsController::touch() {
    // Raised before the signal, so a listener that reads the revision in its handler gets the new
    // number.
    ++m_revision;
    emit changed();
}

// --- Built-in and own placeholders ---------------------------------------------------------

QVariantList PlaceholderSettingsController::builtInRows() const {
    static const std::pair<const char*, const char*> rows[] = {
        {"{datum}", "Aktuelles Datum, z. B. 07.07.2026"},
        {"{zeit}", "Aktuelle Uhrzeit, z. B. 21:15"},
        {"{zwischenablage}", "Inhalt der Zwischenablage vor dem Einfügen"},
    };
    QVariantList result;
    // Translated on each call and not in the static table, which is built once and would hold on
    // to the first language.
    for (const auto& [placeholder, description] : rows) {
        result.append(QVariantMap{
            {QStringLiteral("placeholder"), QString::fromUtf8(placeholder)},
            {QStringLiteral("description"), text(QString::fromUtf8(description))}});
    }
    return result;
}

// Same order as m_custom: a name's position here is the index that customValue(),
// setPlaceholderValue() and removePlaceholder() expect.
QStringList PlaceholderSettingsController::customNames() const {
    QStringList names;
    for (const Placeholder& entry : m_custom) names.append(entry.name);
    return names;
}

// The unnamed argument is the revision. It is not used, but passing it makes a binding run again
// when the revision changes. An index out of range, such as that of a row just removed, gives an
// empty text.
QString PlaceholderSettingsController::customValue(int index, int) const {
    return index >= 0 && index < m_custom.size() ? m_custom[index].value : QString();
}

void PlaceholderSettingsController::setNewName(const QString& text) {
    // An unchanged text sends no signal, so a field that writes back what it was just given does
    // not start another round. The parameter hides the member function text() in this method.
    if (text == m_newName) return;
    m_newName = text;
    touch();
}

void PlaceholderSettingsController::setNewValue(const QString& text) {
    if (text == m_newValue) return;
    m_newValue = text;
    touch();
}

// The check, the rule message and the stored entry all take the name from here, so they agree: "
// MfG" is judged and saved as "mfg".
QString PlaceholderSettingsController::normalisedName() const {
    return TextHelpers::trimmingSpacesAndTabs(m_newName).toLower();
}

bool PlaceholderSettingsController::canAddPlaceholder() const {
    const QString name = normalisedName();
    if (!TemplateFields::isValidPlaceholderName(name) || m_newValue.isEmpty()) return false;
    // Compared after normalising, so "MfG" is refused while "mfg" is listed.
    return std::none_of(m_custom.cbegin(), m_custom.cend(),
                        [&](const Placeholder& entry) { return entry.name == name; });
}

QString PlaceholderSettingsController::nameRuleMessage() const {
    const QString name = normalisedName();
    // An empty name is let through first, so an untouched add row shows no note.
    if (name.isEmpty() || TemplateFields::isValidPlaceholderName(name)) return QString();
    return text(kNameRuleMessageKey);
}

void PlaceholderSettingsController::addPlaceholder() {
    // Checked again because the method can be invoked whatever state the button is in. The steps
    // below rely on the name being valid and not yet listed.
    if (!canAddPlaceholder()) return;
    // Must come before the clearing: normalisedName() is computed from m_newName.
    m_custom.append({normalisedName(), m_newValue});
    sortCustom();
    m_newName.clear();
    m_newValue.clear();
    saveCustomPlaceholders();
    emit customListChanged();
    touch();
}

void PlaceholderSettingsController::removePlaceholder(int index) {
    if (index < 0 || index >= m_custom.size()) return;
    // The entries behind it move up by one index. What remains is still sorted, so no new sort is
    // needed.
    m_custom.removeAt(index);
    saveCustomPlaceholders();
    emit customListChanged();
    touch();
}

void PlaceholderSettingsController::setPlaceholderValue(const QString& text, int index) {
    if (index < 0 || index >= m_custom.size()) return;
    m_custom[index].value = text;
    saveCustomPlaceholders();
    // Names and order are the same as before, so customListChanged() is left out and the rows
    // stay.
    touch();
}

bool PlaceholderSettingsController::nameLess(const QString& a, const QString& b) {
    const std::u32string left = scalarsOf(a);
    const std::u32string right = scalarsOf(b);
    // Names that differ only in how they are composed are equal at this point; the raw comparison
    // then gives them a fixed order, and only identical texts count as equal.
    if (left != right) return left < right;
    return a < b;
}

void PlaceholderSettingsController::sortCustom() {
    std::stable_sort(m_custom.begin(), m_custom.end(),
                     [](const Placeholder& a, const Placeholder& b) { return nameLess(a.name, b.name); });
}

void PlaceholderSettingsController::saveCustomPlaceholders() {
    // Replaces the whole stored map, so a removed placeholder disappears by not being in it. A
    // name listed twice would keep only its last value; canAddPlaceholder() keeps such names out.
    QMap<QString, QString> dictionary;
    for (const Placeholder& entry : std::as_const(m_custom)) {
        dictionary.insert(entry.name, entry.value);
    }
    m_settings.setCustomPlaceholders(dictionary);
}

// --- Salutation forms ----------------------------------------------------------------------

QVariantList PlaceholderSettingsController::salutationLayout() const {
    QVariantList languages;
    for (SalutationLanguage language : kAllSalutationLanguages) {
        QVariantList styles;
        for (Style style : SalutationForms::kAllStyles) {
            // A label's position here is the presetIndex of applyPreset(), since both read
            // SalutationForms::presets() for the same language and style.
            QStringList presets;
            for (const SalutationForms::Preset& preset : SalutationForms::presets(language, style)) {
                presets.append(preset.label);
            }
            QVariantList genders;
            for (SalutationGender gender : kAllSalutationGenders) {
                genders.append(QVariantMap{{QStringLiteral("gender"), int(gender)},
                                           {QStringLiteral("label"), text(genderLabelKey(gender))}});
            }
            styles.append(QVariantMap{
                {QStringLiteral("style"), int(style)},
                {QStringLiteral("label"), text(SalutationForms::styleTitleKey(style))},
                {QStringLiteral("presets"), presets},
                {QStringLiteral("genders"), genders}});
        }
        languages.append(QVariantMap{
            {QStringLiteral("language"), int(language)},
            {QStringLiteral("name"), text(SalutationLanguages::displayNameKey(language))},
            {QStringLiteral("styles"), styles}});
    }
    return languages;
}

QString PlaceholderSettingsController::form(int language, int style, int gender, int) const {
    const auto l = languageOf(language);
    const auto s = styleOf(style);
    const auto g = genderOf(gender);
    // A number that matches no enum value gives an empty text.
    if (!l || !s || !g) return QString();
    return SalutationForms::templateFor(*l, *s, *g, m_forms);
}

QString PlaceholderSettingsController::sample(int language, int style, int) const {
    // The revision is not passed on, as form() does not use it. Unknown numbers arrive as an empty
    // form, and the sample is then empty too.
    return samplePreview(form(language, style, int(SalutationGender::female)));
}

bool PlaceholderSettingsController::isExpanded(int language, int) const {
    return m_expandedLanguages.contains(language);
}

void PlaceholderSettingsController::setExpanded(int language, bool open) {
    // Refusing unknown numbers keeps the set to real languages, and an unchanged state sends no
    // signal.
    if (!languageOf(language) || open == isExpanded(language)) return;
    if (open) {
        m_expandedLanguages.insert(language);
    } else {
        m_expandedLanguages.remove(language);
    }
    touch();
}

void PlaceholderSettingsController::setForm(const QString& text, int language, int style,
                                            int gender) {
    const auto l = languageOf(language);
    const auto s = styleOf(style);
    const auto g = genderOf(gender);
    if (!l || !s || !g) return;
    // Replaces the entry under the key. applyPreset() builds its keys the same way, so a later
    // preset overwrites a typed form and the other way round.
    m_forms.templates.insert(SalutationForms::key(*l, *s, *g), text);
    saveForms();
}

void PlaceholderSettingsController::applyPreset(int presetIndex, int language, int style) {
    const auto l = languageOf(language);
    const auto s = styleOf(style);
    if (!l || !s) return;
    const QList<SalutationForms::Preset> presets = SalutationForms::presets(*l, *s);
    if (presetIndex < 0 || presetIndex >= presets.size()) return;
    const SalutationForms::Preset& preset = presets[presetIndex];
    // Only the genders the preset contains are overwritten; any other form of this style keeps its
    // text.
    for (auto it = preset.templates.constBegin(); it != preset.templates.constEnd(); ++it) {
        m_forms.templates.insert(SalutationForms::key(*l, *s, it.key()), it.value());
    }
    saveForms();
}

void PlaceholderSettingsController::resetForms() {
    // Replaces the whole table, so entries with keys that the defaults lack are dropped as well.
    m_forms = SalutationForms(SalutationForms::defaults());
    saveForms();
}

void PlaceholderSettingsController::saveForms() {
    // The table is plain texts; the encoder does not refuse it, and if it ever did the stored
    // table would stay as it was while the tab shows the edit.
    m_settings.setSalutationForms(m_forms);
    touch();
}

void PlaceholderSettingsController::setSalutationAutoInsert(bool on) {
    // Not compared with the old value: setting the same state again is written and announced too.
    m_salutationAutoInsert = on;
    m_settings.setSalutationAutoInsert(on);
    touch();
}

QString PlaceholderSettingsController::samplePreview(const QString& form) {
    QString line = form;
    // Names go in before the spaces are treated, so a gap around a mark is closed as well: "Hallo
    // {vorname} " becomes "Hallo  Anna ", then "Hallo Anna ", then "Hallo Anna".
    line.replace(QStringLiteral("{vorname}"), kSampleFirstName);
    line.replace(QStringLiteral("{nachname}"), kSampleLastName);
    // The result of a replacement is not searched again, so four spaces become two, not one.
    line.replace(QStringLiteral("  "), QStringLiteral(" "));
    return TextHelpers::trimmingSpacesAndTabs(line);
}
