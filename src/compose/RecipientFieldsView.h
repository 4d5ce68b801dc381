#pragma once

#include <SalutationForms.h>
#include <SalutationGender.h>
#include <SalutationLanguage.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AIService;
class RecipientValues;
class TextPieceStream;

// The block in which the user checks and completes the recipient of a template before it is
// filled in: gender, salutation language, first and last name. It shows only what the template
// needs, sums up what was detected from the latest copies, warns while the salutation still
// lacks a gender and previews the salutation line. While a language model is on (and cloud
// protection off) it can ask the model to read the sources and fill in what is still empty.
//
// The four values belong to the host (RecipientValues), which outlives the block; the block
// writes them only through the pickers, the name fields and the AI detection. The derived values
// are computed from the template, the values and the stored salutation forms whenever they are
// read. The AI detection runs on the main thread over AIService::stream; its errors are silent.
//
// Main thread only. The AI service and the values are not owned and must outlive the block.
class RecipientFieldsView : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* values READ valuesObject CONSTANT)
    Q_PROPERTY(QString templateText READ templateText NOTIFY inputsChanged)
    Q_PROPERTY(bool detectedFromCopy READ detectedFromCopy NOTIFY inputsChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY expandedChanged)
    Q_PROPERTY(bool aiRunning READ aiRunning NOTIFY aiRunningChanged)

    Q_PROPERTY(bool needsGender READ needsGender NOTIFY derivedChanged)
    Q_PROPERTY(bool needsFirstName READ needsFirstName NOTIFY derivedChanged)
    Q_PROPERTY(bool needsLastName READ needsLastName NOTIFY derivedChanged)
    Q_PROPERTY(bool missingFirstName READ missingFirstName NOTIFY derivedChanged)
    Q_PROPERTY(bool missingLastName READ missingLastName NOTIFY derivedChanged)
    Q_PROPERTY(bool showsLanguagePicker READ showsLanguagePicker NOTIFY derivedChanged)
    Q_PROPERTY(QString languageBadge READ languageBadgeText NOTIFY derivedChanged)
    Q_PROPERTY(QString summaryLine READ summaryLine NOTIFY derivedChanged)
    Q_PROPERTY(QString salutationPreview READ salutationPreviewText NOTIFY derivedChanged)
    Q_PROPERTY(bool showsGenderWarning READ showsGenderWarning NOTIFY derivedChanged)

    Q_PROPERTY(bool aiControlVisible READ aiControlVisible NOTIFY aiStateChanged)
    Q_PROPERTY(bool aiIsCloud READ aiIsCloud NOTIFY aiStateChanged)
    Q_PROPERTY(QString aiButtonTitle READ aiButtonTitle NOTIFY aiStateChanged)
    Q_PROPERTY(QString aiHelpText READ aiHelpText NOTIFY aiStateChanged)

public:
    // Which names the template's fields and salutation forms use.
    struct RequiredNames {
        bool firstName = false;
        bool lastName = false;
        bool operator==(const RequiredNames&) const = default;
    };

    // The stored salutation forms, read whenever a derived value needs them.
    using FormsSource = std::function<SalutationForms()>;

    RecipientFieldsView(AIService& aiService, FormsSource forms, RecipientValues& values,
                        QObject* parent = nullptr);
    ~RecipientFieldsView() override;

    // --- Inputs ----------------------------------------------------------------------------

    void setTemplateText(const QString& text);
    void setDetectedFromCopy(bool detected);
    // The texts the AI detection hands to the model, in their order.
    void setAISources(const QStringList& sources);

    const QString& templateText() const { return m_template; }
    bool detectedFromCopy() const { return m_detectedFromCopy; }
    const QStringList& aiSources() const { return m_aiSources; }
    RecipientValues& values() const { return m_values; }
    QObject* valuesObject() const;

    // --- View state ------------------------------------------------------------------------

    bool expanded() const { return m_expanded; }
    bool aiRunning() const { return m_aiRunning; }

    // The block is shown: without a detected recipient all controls start open.
    Q_INVOKABLE void appear();
    // The block goes: a running detection is cancelled (what arrived so far is applied).
    Q_INVOKABLE void disappear();
    // The pencil button: all controls open; they stay open while the block lives.
    Q_INVOKABLE void expand();

    // --- Derived values --------------------------------------------------------------------

    bool needsGender() const;
    RequiredNames requiredNameFields() const;
    bool needsFirstName() const { return requiredNameFields().firstName; }
    bool needsLastName() const { return requiredNameFields().lastName; }
    bool missingFirstName() const;
    bool missingLastName() const;
    // A salutation field names no language: the user picks it.
    bool showsLanguagePicker() const;
    std::optional<QString> languageBadge() const;
    QString languageBadgeText() const { return languageBadge().value_or(QString()); }
    QString summaryLine() const;
    std::optional<QString> salutationPreview() const;
    QString salutationPreviewText() const { return salutationPreview().value_or(QString()); }
    // The salutation needs a gender and none is chosen.
    bool showsGenderWarning() const;

    // Pure forms of the derived values, for a template, a recipient and the stored forms.
    static bool needsGender(const QString& templateText);
    static RequiredNames requiredNameFields(const QString& templateText,
                                            SalutationLanguage language,
                                            const SalutationForms& forms);
    static std::optional<QString> languageBadge(const QString& templateText,
                                                SalutationLanguage language);
    // "DE", "EN", "IT", "FR".
    static QString languageCode(SalutationLanguage language);
    static QString summaryLine(const QString& templateText,
                               std::optional<SalutationGender> gender,
                               SalutationLanguage language, const QString& firstName,
                               const QString& lastName);
    static std::optional<QString> salutationPreview(const QString& templateText,
                                                    std::optional<SalutationGender> gender,
                                                    SalutationLanguage language,
                                                    const QString& firstName,
                                                    const QString& lastName,
                                                    const SalutationForms& forms);
    // "Herr", "Frau", "Neutral" in the interface language.
    static QString genderLabel(SalutationGender gender);

    // --- AI detection ----------------------------------------------------------------------

    // A provider is on, there are sources and cloud protection is not in the way.
    bool aiControlVisible() const;
    bool aiIsCloud() const;
    QString aiButtonTitle() const;
    QString aiHelpText() const;

    // Asks the model for the recipient of the joined sources; the answer fills what is still
    // empty (see parseAIAnswer). Cancels a detection still running first.
    Q_INVOKABLE void detectWithAI();
    // Applies a model answer to the values: only empty names and a missing gender are filled,
    // the language always follows the answer.
    void parseAIAnswer(const QString& answer);

    // The picker and field writes of the view.
    Q_INVOKABLE void chooseGender(const QString& raw);
    Q_INVOKABLE void chooseLanguage(const QString& raw);
    Q_INVOKABLE void setFirstName(const QString& name);
    Q_INVOKABLE void setLastName(const QString& name);

    // Texts built here ("Herr", the AI button and its help) are read again by the view.
    void languageDidChange();

signals:
    void inputsChanged();
    void expandedChanged();
    void aiRunningChanged();
    void derivedChanged();
    void aiStateChanged();

private:
    void setAIRunning(bool running);
    // Ends the detection in flight: its answer so far is applied when `apply` says so.
    void endDetection(bool apply);

    AIService& m_aiService;
    FormsSource m_forms;
    RecipientValues& m_values;
    QString m_template;
    bool m_detectedFromCopy = false;
    QStringList m_aiSources;
    bool m_expanded = false;
    bool m_aiRunning = false;
    std::unique_ptr<TextPieceStream> m_stream;
    QString m_answer;
};
