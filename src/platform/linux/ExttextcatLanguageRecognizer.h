#pragma once

#include "LanguageRecognizer.h"

#include <QMutex>
#include <QString>
#include <functional>

// Language recognition by character n-gram fingerprints (libexttextcat), restricted to the
// fingerprints of German, English, French and Italian, so that no other language is answered
// and a short German mail is not taken for Dutch or Luxembourgish.
//
// The list of the four fingerprints is built into the program and written to the cache folder
// at the first call; the fingerprints themselves come from the distribution (libexttextcat-data).
// When they or the folder are missing every call answers none and one diagnostic line says why;
// the salutation then relies on the cue words alone.
//
// The classifier is made on first use and kept; calls are serialised, each takes well under a
// millisecond for the thousand characters callers hand in.
class ExttextcatLanguageRecognizer : public LanguageRecognizer {
public:
    static constexpr char kDefaultFingerprintFolder[] = "/usr/share/libexttextcat";
    static constexpr char kListFileName[] = "language-fingerprints.conf";

    // `cacheFolder` receives the fingerprint list; `fingerprintFolder` holds de.lm, en.lm,
    // fr.lm and it.lm. Diagnostics go to `writeDiagnostic` (stderr when empty).
    ExttextcatLanguageRecognizer(QString cacheFolder,
                                 QString fingerprintFolder = QString::fromLatin1(
                                     kDefaultFingerprintFolder),
                                 std::function<void(const QString&)> writeDiagnostic = {});
    ~ExttextcatLanguageRecognizer() override;

    ExttextcatLanguageRecognizer(const ExttextcatLanguageRecognizer&) = delete;
    ExttextcatLanguageRecognizer& operator=(const ExttextcatLanguageRecognizer&) = delete;

    std::optional<SalutationLanguage> dominantLanguage(const QString& text) const override;

private:
    // The classifier; null when it could not be made (told once).
    void* classifier() const;

    QString m_cacheFolder;
    QString m_fingerprintFolder;
    std::function<void(const QString&)> m_writeDiagnostic;
    mutable QMutex m_mutex;
    mutable void* m_handle = nullptr;
    mutable bool m_triedToOpen = false;
};
