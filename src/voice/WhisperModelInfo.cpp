/*
 * Holds the fixed table of speech models on offer, and turns a row plus the pinned repository and
 * revision into the address of that model file's page.
 */
#include "WhisperModelInfo.h"

// The table is built on the first call and shared by later ones, so callers get a reference to one
// list, not a copy.
const QList<WhisperModelInfo>& WhisperModelInfo::catalog() {
    // The values fill the struct's members in declaration order. The first five are all QString,
    // so the compiler would not notice two of them swapped.
    static const QList<WhisperModelInfo> rows{
        {QStringLiteral("openai_whisper-small_216MB"), QStringLiteral("Whisper Small (kompakt)"),
         QStringLiteral("~490 MB"),
         QStringLiteral("Empfohlen: gutes Deutsch, schnell – der beste Alltags-Kompromiss. "
                        "Nicht in Tavrin enthalten."),
         QStringLiteral("ggml-small.bin"), 487601967,
         QByteArrayLiteral("1be3a9b2063867b937e64e2ec7483364a79917e157fa98c5d94b5c1fffea987b")},
        {QStringLiteral("openai_whisper-base"), QStringLiteral("Whisper Base"),
         QStringLiteral("~150 MB"),
         QStringLiteral("Sehr schnell und klein – für kurze, klar gesprochene Befehle."),
         QStringLiteral("ggml-base.bin"), 147951465,
         QByteArrayLiteral("60ed5bc3dd14eea856493d334349b405782ddcaf0028d4b5df4088345fba2efe")},
        {QStringLiteral("openai_whisper-medium"), QStringLiteral("Whisper Medium"),
         QStringLiteral("~1,5 GB"),
         QStringLiteral("Merklich genauer als Small – guter Mittelweg auf Rechnern mit vielen "
                        "Kernen."),
         QStringLiteral("ggml-medium.bin"), 1533763059,
         QByteArrayLiteral("6c14d5adee5f86394037b4e4e8b59f1673b6cee10e3cf0b11bbdbee79c156208")},
        {QStringLiteral("openai_whisper-large-v3-v20240930_turbo"),
         QStringLiteral("Whisper Large Turbo"), QStringLiteral("~1,6 GB"),
         QStringLiteral("Beste Erkennungsqualität, auch bei Dialekt und Fachbegriffen."),
         QStringLiteral("ggml-large-v3-turbo.bin"), 1624555275,
         QByteArrayLiteral("1fc70f774d38eb169993ac391eea357ef47c88757ef72ee5943879b7e8e2bc69")},
    };
    return rows;
}

QUrl WhisperModelInfo::sourceURL(const QUrl& hubBase) const {
    // Drops an ending slash so that the '/' joined on below does not double it: the path "/hub/"
    // gives "/hub/ggerganov/whisper.cpp/blob/", then the revision and the file name.
    QString base = hubBase.toString(QUrl::StripTrailingSlash);
    return QUrl(base + QLatin1Char('/') + kRepository + QStringLiteral("/blob/") + kRevision +
                QLatin1Char('/') + fileName);
}
