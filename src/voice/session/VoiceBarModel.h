#pragma once

#include "VoicePhase.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <functional>
#include <optional>

class AppEnvironment;
class ColorSchemeSource;
class PIIReviewModel;
class RecipientFieldsView;
class RecipientValues;
class VoiceSessionController;
class VoiceTranscriber;

// The voice bar, the whole content of the voice panel: what the running session is doing and
// how the user finishes it. It follows the controller's phase: a level meter while the user
// speaks, a spinner while the speech is read or a draft is made, the masking review before a
// cloud request, and, once a result is ready, an editable draft with recipient fields for a
// template, a follow-up instruction (typed or spoken) and the buttons that insert, copy,
// discard or regenerate it. It also decides the panel's height: after each phase change, and
// after each change of the draft in the preview, it asks the controller for the height its
// content needs (fixed sums, nothing is measured).
//
// VoiceBar.qml and EqualizerView.qml only draw what this model says. One model lives as long
// as its panel: each new panel starts with a new bar in its initial state. The change handlers
// run for changes only, never for the state the bar finds when it is made; a bar made while a
// preview is already up loads that draft when it first appears.
//
// Main thread only. The controller, transcriber, environment and colour scheme are not owned
// and must outlive the bar (detach() lets go of them early).
class VoiceBarModel : public QObject {
    Q_OBJECT
    // "recording", "transcribing", "generating", "preview", "error", "cloudReview".
    Q_PROPERTY(QString phase READ phaseName NOTIFY phaseChanged)
    // "equalizer", "spinner" or "symbol" (iconSymbol in iconTint).
    Q_PROPERTY(QString iconKind READ iconKind NOTIFY phaseChanged)
    Q_PROPERTY(QString iconSymbol READ iconSymbol NOTIFY phaseChanged)
    // "accent", "green" or "orange"; empty without a symbol.
    Q_PROPERTY(QString iconTint READ iconTint NOTIFY phaseChanged)
    Q_PROPERTY(int iconSize READ iconSize NOTIFY phaseChanged)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY textsChanged)
    // "plain" (14 semibold), "instruction" (13 medium, one line) or "message" (12, secondary).
    Q_PROPERTY(QString titleStyle READ titleStyle NOTIFY phaseChanged)

    Q_PROPERTY(double level READ level NOTIFY levelChanged)
    Q_PROPERTY(QVariantList equalizerHeights READ equalizerHeightList NOTIFY levelChanged)

    Q_PROPERTY(QString draftText READ draftText WRITE setDraftText NOTIFY draftTextChanged)
    Q_PROPERTY(bool draftEdited READ draftEdited NOTIFY draftTextChanged)
    Q_PROPERTY(double editorHeight READ editorHeight NOTIFY draftTextChanged)
    Q_PROPERTY(bool canCopy READ canCopy NOTIFY draftTextChanged)
    Q_PROPERTY(bool canInsert READ canInsert NOTIFY draftTextChanged)
    Q_PROPERTY(bool showsRecipientFields READ showsRecipientFields NOTIFY phaseChanged)
    Q_PROPERTY(QObject* recipientFields READ recipientFieldsObject CONSTANT)
    Q_PROPERTY(QObject* recipient READ recipientObject CONSTANT)
    Q_PROPERTY(bool recipientDetected READ recipientDetected NOTIFY recipientSourcesChanged)
    Q_PROPERTY(QStringList recipientSources READ recipientSources NOTIFY recipientSourcesChanged)
    Q_PROPERTY(bool hasLastGeneration READ hasLastGeneration NOTIFY lastGenerationChanged)

    Q_PROPERTY(QString followUp READ followUp WRITE setFollowUp NOTIFY followUpChanged)
    Q_PROPERTY(bool isRecordingFollowUp READ isRecordingFollowUp NOTIFY followUpRecordingChanged)
    Q_PROPERTY(bool canSendFollowUp READ canSendFollowUp NOTIFY followUpChanged)
    Q_PROPERTY(QString microphoneSymbol READ microphoneSymbol NOTIFY followUpRecordingChanged)
    Q_PROPERTY(QString microphoneToolTip READ microphoneToolTip NOTIFY followUpRecordingChanged)

    Q_PROPERTY(QObject* reviewModel READ reviewModelObject NOTIFY reviewModelChanged)

    Q_PROPERTY(QString contextLabel READ contextLabel NOTIFY contextLabelChanged)
    Q_PROPERTY(bool isCloudProcessing READ isCloudProcessing NOTIFY providerChanged)
    Q_PROPERTY(QString providerText READ providerText NOTIFY providerChanged)
    Q_PROPERTY(QString providerToolTip READ providerToolTip NOTIFY providerChanged)

    Q_PROPERTY(bool dark READ isDark NOTIFY colorSchemeChanged)
    Q_PROPERTY(double tintOpacity READ tintOpacity NOTIFY colorSchemeChanged)
    Q_PROPERTY(bool appeared READ appeared NOTIFY appearedChanged)

public:
    // The panel's width; the bar is laid out at it.
    static constexpr double kWidth = 640;
    // Asked for outside the preview and the review.
    static constexpr double kCompactHeight = 150;
    static constexpr double kReviewHeight = 520;
    // Added to the editor's height in the preview.
    static constexpr double kPreviewExtra = 180;
    static constexpr double kPreviewRecipientExtra = 320;
    static constexpr double kFollowUpExtra = 44;
    // The editor: characters per counted line, points per line and the fixed part.
    static constexpr int kCharactersPerLine = 72;
    static constexpr double kLineHeight = 18;
    static constexpr double kEditorPadding = 24;
    static constexpr double kMinimumEditorHeight = 140;
    // The editor's ceiling without a main screen.
    static constexpr double kCeilingWithoutScreen = 495;
    // An instruction longer than this shows cut in the generating title.
    static constexpr int kTitleCharacters = 52;
    // The black tint over the card.
    static constexpr double kDarkTint = 0.28;
    static constexpr double kLightTint = 0.04;
    // The level meter: five bars, their share of the full height, the heights.
    static constexpr std::array<double, 5> kBarWeights = {0.55, 0.85, 1.0, 0.75, 0.6};
    static constexpr double kBarFullHeight = 22;
    static constexpr double kBarRestHeight = 6;
    static constexpr double kLevelGain = 1.4;

    struct Parts {
        // Required.
        VoiceSessionController* controller = nullptr;
        // The controller's when none.
        VoiceTranscriber* transcriber = nullptr;
        AppEnvironment* environment = nullptr;
        // The desktop's appearance; none counts as light.
        ColorSchemeSource* colorScheme = nullptr;
        // The usable area of the main screen, for the editor's ceiling; none: no screen.
        std::function<std::optional<QRectF>()> mainScreenArea;
        // The current time for templates; the controller's clock when empty.
        std::function<QDateTime()> clock;
    };

    // Throws std::invalid_argument without a controller.
    explicit VoiceBarModel(Parts parts, QObject* parent = nullptr);
    ~VoiceBarModel() override;

    // --- Pure rules ---------------------------------------------------------------------
    // The draft editor's height for a text and the main screen's visible height (none: no
    // screen).
    static double editorHeightFor(const QString& text, std::optional<double> screenHeight);
    // The counted lines of a text: each "\n"-piece counts max(1, ceil(characters / 72)).
    static int countedLines(const QString& text);
    // The height asked for in the preview.
    static double previewHeightFor(double editorHeight, bool recipientFields,
                                   bool lastGeneration);
    // A template shows recipient fields: it holds "{{" and a gender switch or a field of a
    // recipient kind (salutation, first or last name).
    static bool needsRecipientFields(const QString& templateText);
    // The title of the generating phase: the instruction on one line (its line breaks and runs
    // of white space as single spaces) between German quotation marks, cut to 52 characters
    // and "…" when longer.
    static QString generatingTitle(const QString& instruction);
    // Bar `index` (0 to 4) of the level meter for a level (0 to 1).
    static double equalizerBarHeight(double level, int index);
    static std::array<double, 5> equalizerHeights(double level);
    static double tintOpacityFor(bool dark) { return dark ? kDarkTint : kLightTint; }
    // A spoken follow-up joins the field's text after one space; into an empty field it goes
    // as it is.
    static QString appendedFollowUp(const QString& field, const QString& spoken);
    // Every symbol the bar shows.
    static QStringList symbolNames();

    // --- State --------------------------------------------------------------------------
    const VoicePhase& currentPhase() const;
    QString phaseName() const;
    QString iconKind() const;
    QString iconSymbol() const;
    QString iconTint() const;
    int iconSize() const;
    QString title() const;
    QString subtitle() const;
    QString titleStyle() const;

    double level() const;
    QVariantList equalizerHeightList() const;

    const QString& draftText() const { return m_draftText; }
    // A change by the user (the editor): in the preview it marks the draft edited.
    void setDraftText(const QString& text);
    bool draftEdited() const { return m_draftEdited; }
    double editorHeight() const;
    double previewHeight() const;
    // Disabled only for an empty draft (a draft of spaces may be copied and inserted).
    bool canCopy() const { return !m_draftText.isEmpty(); }
    bool canInsert() const { return !m_draftText.isEmpty(); }

    // The preview has a template that needs the recipient fields.
    bool showsRecipientFields() const;
    RecipientFieldsView& recipientFields() const { return *m_recipientFields; }
    RecipientValues& recipient() const { return *m_recipient; }
    QObject* recipientFieldsObject() const;
    QObject* recipientObject() const;
    bool recipientDetected() const { return m_recipientDetected; }
    const QStringList& recipientSources() const { return m_recipientSources; }
    bool hasLastGeneration() const;

    const QString& followUp() const { return m_followUp; }
    void setFollowUp(const QString& text);
    bool isRecordingFollowUp() const { return m_isRecordingFollowUp; }
    bool canSendFollowUp() const { return !m_followUp.isEmpty(); }
    QString microphoneSymbol() const;
    QString microphoneToolTip() const;

    PIIReviewModel* reviewModel() const;
    QObject* reviewModelObject() const;

    // What the instruction acts on, on one line (line breaks and runs of white space as single
    // spaces).
    QString contextLabel() const;
    // Generating or previewing while the chosen provider is a cloud service.
    bool isCloudProcessing() const;
    QString providerText() const;
    QString providerToolTip() const;

    bool isDark() const;
    double tintOpacity() const { return tintOpacityFor(isDark()); }
    bool appeared() const { return m_appeared; }

    // --- Actions of the view ------------------------------------------------------------
    // The card is first shown (once; later calls do nothing).
    Q_INVOKABLE void appear();
    // "Einfügen": the draft goes to the controller.
    Q_INVOKABLE void insert();
    // "Kopieren": the draft onto the clipboard as plain text, without the program's marker.
    Q_INVOKABLE void copyDraft();
    // "Verwerfen", and "Abbrechen" of the review.
    Q_INVOKABLE void discard();
    // "Neu".
    Q_INVOKABLE void regenerate();
    // Return in the follow-up field and the send button.
    Q_INVOKABLE void sendFollowUp();
    // The follow-up microphone button.
    Q_INVOKABLE void toggleFollowUpRecording();

    // The panel goes: lets go of the controller and the transcriber (a follow-up still being
    // recorded is dropped, one still being transcribed is ignored when it arrives). Nothing
    // the bar does afterwards reaches the session.
    void detach();

signals:
    // Each height asked of the controller, as asked.
    void heightRequested(bool centered, double height);
    void phaseChanged();
    void textsChanged();
    void levelChanged();
    void draftTextChanged();
    void recipientSourcesChanged();
    void lastGenerationChanged();
    void followUpChanged();
    void followUpRecordingChanged();
    void reviewModelChanged();
    void contextLabelChanged();
    void providerChanged();
    void colorSchemeChanged();
    void appearedChanged();

private:
    void handlePhaseChange();
    void loadPreview();
    void rerenderTemplateDraft();
    void fillRecipientFromSources(const QString& templateText);
    // A change made by the bar itself: never marks the draft edited.
    void setDraftProgrammatically(const QString& text);
    void draftDidChange();
    void requestHeight(bool centered, double height);
    void watchReviewModel();
    void setRecordingFollowUp(bool recording);
    QDateTime now() const;

    Parts m_parts;
    QPointer<VoiceSessionController> m_controller;
    VoiceTranscriber* m_transcriber = nullptr;
    bool m_detached = false;

    // The phase last seen; kept so a detached bar still draws something.
    VoicePhase m_phase;
    QString m_draftText;
    bool m_appeared = false;
    RecipientValues* m_recipient = nullptr;
    RecipientFieldsView* m_recipientFields = nullptr;
    bool m_recipientDetected = false;
    QStringList m_recipientSources;
    bool m_draftEdited = false;
    bool m_draftLoaded = false;
    // Set while the bar fills the recipient itself: one re-render follows, not four.
    bool m_fillingRecipient = false;
    QString m_followUp;
    bool m_isRecordingFollowUp = false;
};
