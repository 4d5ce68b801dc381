#pragma once

#include <AppLanguage.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class VoiceTranscriber;
struct WhisperModelInfo;

// The speech recognition of the "KI" tab ("Voice Paste (Spracherkennung, on-device)"): the
// spoken language and one row per speech model with its state ("Laden", progress, "Verwenden",
// delete, "Aktiv"), or, with local speech recognition switched off, only a notice.
//
// A view over the transcriber: the catalogue, states, selection and language are the
// transcriber's and every change goes through it; the section's own state is the message line
// of the last failed download. A download started here runs to its end when the window closes.
//
// Main thread only. The transcriber must outlive the section.
class SpeechRecognitionSection : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool featureEnabled READ featureEnabled NOTIFY changed)
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(QString noticeSymbol READ noticeSymbol CONSTANT)
    Q_PROPERTY(QString usage READ usage NOTIFY changed)
    Q_PROPERTY(QString downloadNote READ downloadNote NOTIFY changed)
    Q_PROPERTY(QString languageLabel READ languageLabel NOTIFY changed)
    Q_PROPERTY(QVariantList languageOptions READ languageOptions NOTIFY changed)
    Q_PROPERTY(QString speechLanguage READ speechLanguage WRITE setSpeechLanguage NOTIFY changed)
    Q_PROPERTY(QString languageNote READ languageNote NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString voiceError READ voiceError NOTIFY changed)
    Q_PROPERTY(QString privacyNote READ privacyNote NOTIFY changed)

public:
    // The Whisper model family's licence text.
    static inline const QString kLicenseURL =
        QStringLiteral("https://github.com/openai/whisper/blob/main/LICENSE");

    explicit SpeechRecognitionSection(VoiceTranscriber& transcriber, QObject* parent = nullptr);

    // The percentage shown for a progress from 0 to 1, cut toward zero: 0.999 gives 99.
    static int percent(double progress);

    void setLanguage(AppLanguage language);
    // Reads every model's state from disk again (a model that downloads keeps its progress);
    // run each time the tab is shown.
    void refresh();

    // Asked anew each time the section is drawn.
    bool featureEnabled() const;
    QString header() const;
    QString notice() const;
    static QString noticeSymbol();
    QString usage() const;
    QString downloadNote() const;
    QString languageLabel() const;
    // {tag, label} for "auto", "de", "en", "fr", "it", "es".
    QVariantList languageOptions() const;
    // The tag of the spoken language: "auto" for automatic detection.
    QString speechLanguage() const;
    // "auto" chooses automatic detection, any other tag that language; stored at once.
    void setSpeechLanguage(const QString& tag);
    QString languageNote() const;
    // Each row: id, title, size, description, active, activeText, sourceText, sourceURL,
    // licenseText, licenseURL, revisionText, state ("notDownloaded", "downloading",
    // "downloaded"), progress, percentText, downloadText, useText.
    QVariantList rows() const;
    QString voiceError() const { return m_voiceError.value_or(QString()); }
    QString privacyNote() const;

    // "Laden": clears the message line and starts the row's download; a failure shows
    // "Download fehlgeschlagen: " and the error's own text.
    Q_INVOKABLE void startDownload(const QString& modelID);
    // "Verwenden".
    Q_INVOKABLE void useModel(const QString& modelID);
    // The trash button: at once, without asking.
    Q_INVOKABLE void deleteModel(const QString& modelID);

signals:
    void changed();

private:
    QString text(const QString& key) const;
    QVariantMap rowFor(const WhisperModelInfo& row) const;

    QPointer<VoiceTranscriber> m_transcriber;
    AppLanguage m_language;
    std::optional<QString> m_voiceError;
};
