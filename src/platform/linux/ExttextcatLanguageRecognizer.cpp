/*
 * Names the dominant language of a text with libexttextcat. The first question writes the
 * fingerprint list and opens the classifier; later ones reuse it, or its failure. The mutex is
 * held from opening to reading the answer, as all calls share one handle. The answer is mapped
 * back to a language through the same table that the list is written from.
 */
#include "ExttextcatLanguageRecognizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <cstdio>

extern "C" {
#include <textcat.h>
}

namespace {

// One row ties a fingerprint file to the category name the classifier answers with and the
// language it stands for.
struct Fingerprint {
    const char* file;
    const char* category;
    SalutationLanguage language;
};

// Only these four: a wider list answers neighbouring languages for short business mails.
constexpr Fingerprint kFingerprints[] = {
    {"de.lm", "de--utf8", SalutationLanguage::german},
    {"en.lm", "en--utf8", SalutationLanguage::english},
    {"fr.lm", "fr--utf8", SalutationLanguage::french},
    {"it.lm", "it--utf8", SalutationLanguage::italian},
};

// One line per fingerprint, file name and category parted by a space, such as "de.lm de--utf8".
QByteArray listFileContent() {
    QByteArray content;
    for (const Fingerprint& fingerprint : kFingerprints) {
        content += QByteArray(fingerprint.file) + ' ' + fingerprint.category + '\n';
    }
    return content;
}

}  // namespace

ExttextcatLanguageRecognizer::ExttextcatLanguageRecognizer(
    QString cacheFolder, QString fingerprintFolder,
    std::function<void(const QString&)> writeDiagnostic)
    : m_cacheFolder(std::move(cacheFolder)),
      m_fingerprintFolder(std::move(fingerprintFolder)),
      m_writeDiagnostic(std::move(writeDiagnostic)) {}

ExttextcatLanguageRecognizer::~ExttextcatLanguageRecognizer() {
    if (m_handle != nullptr) {
        textcat_Done(m_handle);
    }
}

// The caller must hold m_mutex, since this changes the handle and the flag.
void* ExttextcatLanguageRecognizer::classifier() const {
    if (m_triedToOpen) {
        return m_handle;
    }
    // Set before the attempt, so a failure is kept too: later calls return null without touching
    // the disk or repeating the diagnostic.
    m_triedToOpen = true;
    const auto fail = [this](const QString& reason) {
        const QString line = QStringLiteral("Tavrin: Spracherkennung aus: %1").arg(reason);
        if (m_writeDiagnostic) {
            m_writeDiagnostic(line);
        } else {
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        }
        return nullptr;
    };

    // Checked one by one beforehand, so that the diagnostic can name the file concerned.
    for (const Fingerprint& fingerprint : kFingerprints) {
        const QString path = QDir(m_fingerprintFolder).filePath(QString::fromLatin1(fingerprint.file));
        if (!QFileInfo(path).isReadable()) {
            return fail(QStringLiteral("%1 fehlt").arg(path));
        }
    }
    if (!QDir().mkpath(m_cacheFolder)) {
        return fail(QStringLiteral("Ordner %1 nicht anlegbar").arg(m_cacheFolder));
    }
    const QString listPath = QDir(m_cacheFolder).filePath(QString::fromLatin1(kListFileName));
    // QSaveFile replaces the list only at commit(), so a failed write leaves no half-written list
    // under the final name.
    QSaveFile list(listPath);
    if (!list.open(QIODevice::WriteOnly) || list.write(listFileContent()) < 0 || !list.commit()) {
        return fail(QStringLiteral("%1 nicht schreibbar").arg(listPath));
    }
    // The list holds bare file names, so the folder goes in as a prefix with its closing slash.
    const QByteArray prefix = QFile::encodeName(m_fingerprintFolder + QLatin1Char('/'));
    m_handle = special_textcat_Init(QFile::encodeName(listPath).constData(), prefix.constData());
    if (m_handle == nullptr) {
        return fail(QStringLiteral("Fingerabdrücke in %1 nicht lesbar").arg(m_fingerprintFolder));
    }
    return m_handle;
}

std::optional<SalutationLanguage> ExttextcatLanguageRecognizer::dominantLanguage(
    const QString& text) const {
    QMutexLocker lock(&m_mutex);
    void* handle = classifier();
    if (handle == nullptr) {
        return std::nullopt;
    }
    const QByteArray utf8 = text.toUtf8();
    // "[de--utf8]" or several candidates best first ("[de--utf8][en--utf8]"); "SHORT" and
    // "UNKNOWN" when the text tells nothing.
    const char* result = textcat_Classify(handle, utf8.constData(), std::size_t(utf8.size()));
    if (result == nullptr || result[0] != '[') {
        return std::nullopt;
    }
    const QByteArray answer(result);
    // Takes the first candidate without its brackets: in "[de--utf8][en--utf8]" the first ']' is
    // at 9, so 8 characters from position 1 give "de--utf8".
    const QByteArray best = answer.mid(1, answer.indexOf(']') - 1);
    for (const Fingerprint& fingerprint : kFingerprints) {
        if (best == fingerprint.category) {
            return fingerprint.language;
        }
    }
    return std::nullopt;
}
