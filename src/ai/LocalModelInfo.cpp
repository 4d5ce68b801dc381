/*
 * Builds the fixed table of language models that can be downloaded and answers lookups over it.
 * buildCatalog() writes out the rows through row(), which fills in what they share and derives
 * their web addresses with hubPage(). catalog() runs this once and hands out a reference to that
 * one list. The two selections and find() work on whatever list they are given, so a caller can
 * pass a table of its own; the selections return copies, find() a pointer into the list.
 */
#include "LocalModelInfo.h"

#include "ModelHubClient.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The path is appended to the path of the base address, so a base with a path of its own keeps it;
// `path` must therefore start with a slash. QUrl takes the text as decoded: a question mark in it
// would become part of the path, not the start of a query.
QUrl hubPage(const QString& path) {
    QUrl url = ModelHubClient::defaultHubBase();
    url.setPath(url.path() + path);
    // This check is also made in release builds, unlike an assertion, so a broken row ends the
    // program the first time the catalogue is built.
    if (!url.isValid()) {
        // The addresses are fixed texts; one that does not parse is a fault of this file.
        std::fprintf(stderr, "Tavrin: invalid catalogue address %s\n", qPrintable(path));
        std::abort();
    }
    return url;
}

// The texts come by value and are moved into the row, so after the moves only the members of
// `info` hold them.
LocalModelInfo row(QString id, QString revision, QString displayName, QString sizeDescription,
                   QString description, int memoryGB, const QString& licensePath,
                   bool isAdvanced, QList<ModelFile> files) {
    LocalModelInfo info;
    info.id = std::move(id);
    info.revision = std::move(revision);
    info.displayName = std::move(displayName);
    info.sizeDescription = std::move(sizeDescription);
    info.description = std::move(description);
    info.recommendedMemoryGB = memoryGB;
    info.licenseName = QStringLiteral("Apache-2.0");
    // The licence path is given per row because it lies in another repository than `id`: the row
    // "ggml-org/Qwen3-1.7B-GGUF" points to "/Qwen/Qwen3-1.7B/blob/main/LICENSE".
    info.licenseURL = hubPage(licensePath);
    // Reads `info.id` and `info.revision`, not the parameters, which were moved from above. The id
    // "ggml-org/Qwen3-1.7B-GGUF" gives "/ggml-org/Qwen3-1.7B-GGUF/tree/" followed by the pinned
    // commit.
    info.sourceURL = hubPage(QLatin1Char('/') + info.id + QStringLiteral("/tree/") + info.revision);
    info.isAdvanced = isAdvanced;
    info.files = std::move(files);
    return info;
}

// The order of the rows matters: the provider falls back to the first downloaded one. Revision,
// file names, sizes and digests belong together, so a new revision needs all of them checked
// again. The shown size is the decimal sum of the files: 3993201344 + 689872288 bytes are about
// 4,7 GB.
QList<LocalModelInfo> buildCatalog() {
    using F = ModelFile;
    return {
        row(QStringLiteral("Qwen/Qwen2.5-7B-Instruct-GGUF"),
            QStringLiteral("bb5d59e06d9551d752d08b292a50eb208b07ab1f"),
            QStringLiteral("Qwen 2.5 (7B)"), QStringLiteral("~4,7 GB"),
            QStringLiteral("Empfohlen: beste Antwortqualität, sehr gutes Deutsch – braucht ~6 GB "
                           "RAM."),
            16, QStringLiteral("/Qwen/Qwen2.5-7B-Instruct/blob/main/LICENSE"), false,
            {F{QStringLiteral("qwen2.5-7b-instruct-q4_k_m-00001-of-00002.gguf"), 3993201344,
               "dfce12e3862a5283ccfb88221b48480e58745165de856439950d0f22590580db"},
             F{QStringLiteral("qwen2.5-7b-instruct-q4_k_m-00002-of-00002.gguf"), 689872288,
               "539cf93f78e887edea1c04e2d7d8cdaca9d01dae9c9025bcb8accbe29df3d72a"}}),
        row(QStringLiteral("ggml-org/Qwen3-1.7B-GGUF"),
            QStringLiteral("daeb8e2d528a760970442092f6bf1e55c3b659eb"),
            QStringLiteral("Qwen 3 (1,7B)"), QStringLiteral("~1,3 GB"),
            QStringLiteral("Sehr schnell und klein – für kurze Umformulierungen auf sparsamen "
                           "Computern."),
            8, QStringLiteral("/Qwen/Qwen3-1.7B/blob/main/LICENSE"), false,
            {F{QStringLiteral("Qwen3-1.7B-Q4_K_M.gguf"), 1282439264,
               "d2387ca2dbfee2ffabce7120d3770dadca0b293052bc2f0e138fdc940d9bc7b5"}}),
        row(QStringLiteral("Qwen/Qwen2.5-14B-Instruct-GGUF"),
            QStringLiteral("b466e1f8c07172155743e8e1307507d8a4f91fbd"),
            QStringLiteral("Qwen 2.5 (14B)"), QStringLiteral("~9,0 GB"),
            QStringLiteral("Deutlich stärkere Formulierungen – braucht ~11 GB freien RAM "
                           "(Computer mit 16 GB+)."),
            16, QStringLiteral("/Qwen/Qwen2.5-14B-Instruct/blob/main/LICENSE"), true,
            {F{QStringLiteral("qwen2.5-14b-instruct-q4_k_m-00001-of-00003.gguf"), 3991999872,
               "a09ea5e7b1eafb1b30b241726c3cc3c905c96f14ad41e246ffa5f44e53904f68"},
             F{QStringLiteral("qwen2.5-14b-instruct-q4_k_m-00002-of-00003.gguf"), 3989373504,
               "21b9457d079680d284e90ef69607c4b2d8ef64a09d4729cb7b5e1357bdba41ae"},
             F{QStringLiteral("qwen2.5-14b-instruct-q4_k_m-00003-of-00003.gguf"), 1006737120,
               "c8d37006760a387a35216e070e6664d7da927f10be8eb870fef2e3d4833d9976"}}),
        row(QStringLiteral("Qwen/Qwen2.5-32B-Instruct-GGUF"),
            QStringLiteral("a15e3cc10f8bbb2c0af6f8f1f34a32e3b060c09d"),
            QStringLiteral("Qwen 2.5 (32B)"), QStringLiteral("~19,9 GB"),
            QStringLiteral("Nahe Cloud-Qualität, komplett offline – braucht ~22 GB freien RAM "
                           "(Computer mit 32 GB+)."),
            32, QStringLiteral("/Qwen/Qwen2.5-32B-Instruct/blob/main/LICENSE"), true,
            {F{QStringLiteral("qwen2.5-32b-instruct-q4_k_m-00001-of-00005.gguf"), 3961498272,
               "403434e5c845452c013661d586b97d5a53cf207462d180a07c301eafa9390d05"},
             F{QStringLiteral("qwen2.5-32b-instruct-q4_k_m-00002-of-00005.gguf"), 3948996064,
               "7371e5c5d717a8c20f526dbfce5d3f201dc3f02140d1c836314cd0756e02e8d7"},
             F{QStringLiteral("qwen2.5-32b-instruct-q4_k_m-00003-of-00005.gguf"), 3993478688,
               "f023ccc294c3bd3b2eac5b2dd40dea3aa4ca1d06c7460ead67c36386cd62e8fc"},
             F{QStringLiteral("qwen2.5-32b-instruct-q4_k_m-00004-of-00005.gguf"), 3950347744,
               "05fe76d941454390cd7aa0de3b342f83a1d1226a959479af85bbfae7cd93e771"},
             F{QStringLiteral("qwen2.5-32b-instruct-q4_k_m-00005-of-00005.gguf"), 3997015616,
               "8c2e8ecc686129c37821bd9f3b3e251e6ae80deadd3d3348f7e3e84492a63c24"}}),
    };
}

// Copies the matching rows in their order; no match gives an empty list.
QList<LocalModelInfo> filtered(const QList<LocalModelInfo>& catalogue, bool advanced) {
    QList<LocalModelInfo> rows;
    for (const LocalModelInfo& info : catalogue) {
        if (info.isAdvanced == advanced) {
            rows.append(info);
        }
    }
    return rows;
}

}  // namespace

const QList<LocalModelInfo>& LocalModelInfo::catalog() {
    // Built on the first call, and by one thread only even when several call at once, as the
    // language guarantees for a local static.
    static const QList<LocalModelInfo> catalogue = buildCatalog();
    return catalogue;
}

QList<LocalModelInfo> LocalModelInfo::standardModels(const QList<LocalModelInfo>& catalogue) {
    return filtered(catalogue, false);
}

QList<LocalModelInfo> LocalModelInfo::advancedModels(const QList<LocalModelInfo>& catalogue) {
    return filtered(catalogue, true);
}

// Compares ids exactly, including case, and returns the first match. The pointer goes into
// `catalogue`, so it is valid only while that list lives unchanged; a temporary list must not be
// passed.
const LocalModelInfo* LocalModelInfo::find(const QList<LocalModelInfo>& catalogue,
                                           const QString& id) {
    for (const LocalModelInfo& info : catalogue) {
        if (info.id == id) {
            return &info;
        }
    }
    return nullptr;
}
