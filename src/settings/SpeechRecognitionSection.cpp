/*
 * Presents the voice transcriber to the settings view: fixed texts, the spoken language and one
 * row per speech model. Reads ask the transcriber at the time of the call, so no model state is
 * copied here; the section itself keeps only the interface language and the last download error.
 * Actions go to the transcriber, whose signals come back as the single changed() signal that tells
 * the view to read again. The public methods also work without a transcriber and then return
 * defaults or do nothing.
 */
#include "SpeechRecognitionSection.h"

#include <TavrinError.h>
#include <VoiceTranscriber.h>
#include <WhisperModelInfo.h>

#include <algorithm>
#include <cmath>

namespace {

struct LanguageOption {
    const char* tag;
    const char* label;
};

// The tags go to the transcriber, the labels are German text keys. The labels are decoded as UTF-8
// because of characters such as the "ö" in "Französisch".
constexpr LanguageOption kLanguageOptions[] = {
    {"auto", "Automatisch"}, {"de", "Deutsch"},     {"en", "Englisch"},
    {"fr", "Französisch"},   {"it", "Italienisch"}, {"es", "Spanisch"},
};

}  // namespace

SpeechRecognitionSection::SpeechRecognitionSection(VoiceTranscriber& transcriber, QObject* parent)
    : QObject(parent), m_transcriber(&transcriber), m_language(AppLanguages::current()) {
    // The list works only because the three signals have the same type; one with other parameters
    // needs a connect of its own.
    for (auto signal : {&VoiceTranscriber::statesChanged, &VoiceTranscriber::selectedModelChanged,
                        &VoiceTranscriber::languageChanged}) {
        connect(&transcriber, signal, this, &SpeechRecognitionSection::changed);
    }
}

int SpeechRecognitionSection::percent(double progress) {
    // Rounded down, so 100 appears only when the progress is complete: 0.999 gives 99, while 1.2
    // is clamped to 1.0 and gives 100, and -0.1 gives 0.
    return int(std::trunc(std::clamp(progress, 0.0, 1.0) * 100.0));
}

void SpeechRecognitionSection::setLanguage(AppLanguage language) {
    m_language = language;
    emit changed();
}

void SpeechRecognitionSection::refresh() {
    if (m_transcriber) m_transcriber->refreshModelStates();
    // Sent even if the transcriber found nothing new, so the view rereads everything after each
    // refresh.
    emit changed();
}

// The German wording itself is the lookup key for the texts below. Changing a sentence here
// therefore means changing its key in the translations as well.
QString SpeechRecognitionSection::text(const QString& key) const {
    return localized(key, m_language);
}

bool SpeechRecognitionSection::featureEnabled() const {
    return m_transcriber && m_transcriber->isFeatureEnabled();
}

QString SpeechRecognitionSection::header() const {
    return text(QStringLiteral("Voice Paste (Spracherkennung, on-device)"));
}

// Neither this text nor downloadNote() looks at featureEnabled(); the caller has to pick the one
// that fits.
QString SpeechRecognitionSection::notice() const {
    return text(QStringLiteral(
        "Lokale Spracherkennung ist in dieser Version noch nicht verfügbar. Tavrin lädt keine "
        "Sprachmodelle herunter."));
}

QString SpeechRecognitionSection::noticeSymbol() {
    return QStringLiteral("lock.shield");
}

QString SpeechRecognitionSection::usage() const {
    return text(QStringLiteral(
        "Halte den Voice-Shortcut, sprich eine Anweisung („mach daraus eine Liste“, „antworte "
        "freundlich …“) – Tavrin wendet sie auf die letzte Kopie bzw. Auswahl an. Shortcut: "
        "Einstellungen → Kurzbefehle."));
}

QString SpeechRecognitionSection::downloadNote() const {
    return text(QStringLiteral(
        "Empfohlen, aber nicht vorinstalliert: Erst „Laden“ ruft das gewählte Whisper-Modell "
        "(ggml-Datei für whisper.cpp) von Hugging Face ab. Dabei werden technische "
        "Verbindungsdaten, jedoch weder Audio noch Zwischenablage-Inhalte übertragen. Danach "
        "läuft die Erkennung lokal."));
}

QString SpeechRecognitionSection::languageLabel() const {
    return text(QStringLiteral("Sprache:"));
}

QVariantList SpeechRecognitionSection::languageOptions() const {
    QVariantList options;
    for (const LanguageOption& option : kLanguageOptions) {
        options.append(QVariantMap{{QStringLiteral("tag"), QString::fromLatin1(option.tag)},
                                   {QStringLiteral("label"), text(QString::fromUtf8(option.label))}});
    }
    return options;
}

QString SpeechRecognitionSection::speechLanguage() const {
    if (!m_transcriber) return QString(VoiceTranscriber::kAutomaticLanguage);
    // An unset code means automatic recognition; setSpeechLanguage() makes the reverse step, so
    // the view only ever handles tags.
    return m_transcriber->languageCode().value_or(QString(VoiceTranscriber::kAutomaticLanguage));
}

void SpeechRecognitionSection::setSpeechLanguage(const QString& tag) {
    if (!m_transcriber) return;
    // The automatic tag is stored as no code at all, while "de", for example, is passed on as it
    // is. The tag is not compared with the options above. No changed() is sent here: it follows
    // from the transcriber's languageChanged.
    if (tag == VoiceTranscriber::kAutomaticLanguage) {
        m_transcriber->setLanguageCode(std::nullopt);
    } else {
        m_transcriber->setLanguageCode(tag);
    }
}

QString SpeechRecognitionSection::languageNote() const {
    return text(QStringLiteral(
        "„Automatisch“ erkennt die gesprochene Sprache. Falls das Diktat in der falschen Sprache "
        "erscheint, hier fest auf Deutsch stellen."));
}

QString SpeechRecognitionSection::privacyNote() const {
    return text(QStringLiteral(
        "Audio wird nur im Arbeitsspeicher verarbeitet – es wird nie eine Aufnahme gespeichert. "
        "Regel-Befehle funktionieren ohne KI-Provider; freie Anweisungen brauchen einen aktiven "
        "Provider."));
}

QVariantList SpeechRecognitionSection::rows() const {
    QVariantList rows;
    if (!m_transcriber) return rows;
    for (const WhisperModelInfo& row : m_transcriber->catalog()) rows.append(rowFor(row));
    return rows;
}

// Uses m_transcriber without a test of its own; rows() has checked it before calling.
QVariantMap SpeechRecognitionSection::rowFor(const WhisperModelInfo& row) const {
    const VoiceTranscriber::ModelState state = m_transcriber->state(row.id);
    QString stateName;
    // There is no default case, which lets compilers warn when a new state has no name here; until
    // then such a state would give an empty name.
    switch (state) {
        case VoiceTranscriber::ModelState::notDownloaded:
            stateName = QStringLiteral("notDownloaded");
            break;
        case VoiceTranscriber::ModelState::downloading:
            stateName = QStringLiteral("downloading");
            break;
        case VoiceTranscriber::ModelState::downloaded:
            stateName = QStringLiteral("downloaded");
            break;
    }
    const double progress = m_transcriber->progress(row.id);
    const bool damaged = m_transcriber->isModelDamaged(row.id);
    // Being selected is not enough: a chosen model that is still downloading, or whose file is
    // damaged, does not count as active.
    const bool active = state == VoiceTranscriber::ModelState::downloaded && !damaged &&
                        m_transcriber->selectedModelID() == row.id;
    // The id stays untranslated because the view hands it back to startDownload(), useModel() and
    // deleteModel(). The progress is given twice, as the raw value and as text: 0.5 becomes "50
    // %".
    return QVariantMap{
        {QStringLiteral("id"), row.id},
        {QStringLiteral("title"), text(row.displayName)},
        {QStringLiteral("size"), text(row.sizeDescription)},
        {QStringLiteral("description"), text(row.description)},
        {QStringLiteral("active"), active},
        {QStringLiteral("activeText"), text(QStringLiteral("Aktiv"))},
        {QStringLiteral("damaged"), damaged},
        {QStringLiteral("damagedText"), text(QStringLiteral("Beschädigt – löschen und neu laden"))},
        {QStringLiteral("sourceText"), text(QStringLiteral("Bereitstellungsquelle ↗"))},
        {QStringLiteral("sourceURL"), row.sourceURL(m_transcriber->hubBase()).toString()},
        {QStringLiteral("licenseText"), text(QStringLiteral("Basislizenz: MIT ↗"))},
        {QStringLiteral("licenseURL"), kLicenseURL},
        {QStringLiteral("revisionText"),
         text(QStringLiteral("Prüfstand ")) + WhisperModelInfo::kRevision.left(8)},
        {QStringLiteral("state"), stateName},
        {QStringLiteral("progress"), progress},
        {QStringLiteral("percentText"), QString::number(percent(progress)) + QStringLiteral(" %")},
        {QStringLiteral("downloadText"), text(QStringLiteral("Laden"))},
        {QStringLiteral("useText"), text(QStringLiteral("Verwenden"))},
    };
}

void SpeechRecognitionSection::startDownload(const QString& modelID) {
    if (!m_transcriber) return;
    const std::optional<WhisperModelInfo> row = m_transcriber->catalogRow(modelID);
    // An id that is not in the catalog ends here, before the old error is cleared.
    if (!row) return;
    // The previous error disappears from the view as soon as a new attempt begins, not only when
    // it ends.
    m_voiceError.reset();
    emit changed();
    // The download can outlast this section, so the callback holds a QPointer, which turns null
    // when the section is destroyed.
    QPointer<SpeechRecognitionSection> self(this);
    m_transcriber->downloadWhisperModel(*row, [self](std::exception_ptr failure) {
        // A null exception pointer means success, and there is nothing to do: new model states
        // arrive through the transcriber's signals.
        if (!self || !failure) return;
        QString description;
        try {
            // An exception_ptr can be examined only by rethrowing it. TavrinError is caught first
            // so that its own description() is used rather than what(). An unknown type leaves the
            // description empty, and the message then ends after the colon.
            std::rethrow_exception(failure);
        } catch (const TavrinError& error) {
            description = error.description();
        } catch (const std::exception& error) {
            description = QString::fromUtf8(error.what());
        } catch (...) {
        }
        // The last failure wins; in the language of the moment it is shown.
        self->m_voiceError = self->text(QStringLiteral("Download fehlgeschlagen: %@"))
                                 .replace(QStringLiteral("%@"), description);
        emit self->changed();
    });
}

void SpeechRecognitionSection::useModel(const QString& modelID) {
    // The id is passed on unchecked, unlike in startDownload(). The view learns of the new choice
    // through selectedModelChanged.
    if (m_transcriber) m_transcriber->selectModel(modelID);
}

void SpeechRecognitionSection::deleteModel(const QString& modelID) {
    // A download error still on display stays after this; only the next startDownload() clears it.
    if (m_transcriber) m_transcriber->deleteModel(modelID);
}
