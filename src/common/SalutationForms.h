#pragma once

#include "SalutationGender.h"
#include "SalutationLanguage.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The user's greeting-line templates: one per salutation language, style and gender, keyed
// "<language>.<style>.<gender>" (e.g. "german.formal.male"). Templates are free text with the
// placeholders "{vorname}" and "{nachname}". A key missing from `templates` falls back to the
// built-in default. An immutable value; safe to read from any thread.
class SalutationForms {
public:
    enum class Style { formal, casual };
    static constexpr std::array<Style, 2> kAllStyles = {Style::formal, Style::casual};

    // One ready-made choice of the "Vorlagen …" menu for a language and style.
    struct Preset {
        QString label;
        QMap<SalutationGender, QString> templates;
        bool operator==(const Preset&) const = default;
    };

    SalutationForms() = default;
    explicit SalutationForms(QMap<QString, QString> templates) : templates(std::move(templates)) {}

    // Compared by value: the same keys with equal texts, whatever the insertion order.
    bool operator==(const SalutationForms&) const = default;

    static QString styleRawValue(Style style);
    // Exact, case-sensitive; none for any other text.
    static std::optional<Style> styleFromRawValue(QStringView raw);
    // German source title of a style ("Formell", "Locker") and its localized form.
    static QString styleTitleKey(Style style);
    static QString styleTitle(Style style);

    static QString key(SalutationLanguage language, Style style, SalutationGender gender);

    // The template to use: the text stored in `forms` under the key (even when empty), else the
    // built-in default, else the empty text.
    static QString templateFor(SalutationLanguage language, Style style, SalutationGender gender,
                               const SalutationForms& forms);

    // The 24 built-in templates, built once on first use (thread-safe) and never changed.
    static const QMap<QString, QString>& defaults();

    // Ready-made rows for one language and style, in menu order (3 for German, and for formal
    // Italian and French; 2 otherwise). The first row equals the built-in templates.
    static QList<Preset> presets(SalutationLanguage language, Style style);

    // Stored form: {"templates": {"<key>": "<text>", ...}} as compact JSON. None only when the
    // encoder refuses the value.
    std::optional<QByteArray> encode() const;
    // None when `data` is not a JSON object whose "templates" member is an object of texts.
    // Keys are taken as they are, also keys that match no language, style and gender.
    static std::optional<SalutationForms> decode(const QByteArray& data);

    QMap<QString, QString> templates;
};
