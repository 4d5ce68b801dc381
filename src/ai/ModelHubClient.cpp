#include "ModelHubClient.h"

#include "CancellationToken.h"
#include "ModelHubError.h"

QUrl ModelHubClient::defaultHubBase() {
    return QUrl(QStringLiteral("https://huggingface.co"));
}

ModelHubClient::ModelHubClient(QUrl hubBase, QString downloadBase)
    : m_hubBase(std::move(hubBase)), m_downloadBase(std::move(downloadBase)) {}

std::optional<QString> ModelHubClient::checkFileSet(const ModelFileSet&) {
    return std::nullopt;
}

bool ModelHubClient::isSafeRelativePath(const QString&) {
    return false;
}

QString ModelHubClient::repositoryFolder(const ModelFileSet& set) const {
    return m_downloadBase + QStringLiteral("/models/") + set.repository;
}

QString ModelHubClient::filePath(const ModelFileSet& set, const ModelFile& file) const {
    return repositoryFolder(set) + QLatin1Char('/') + file.path;
}

QUrl ModelHubClient::fileUrl(const ModelFileSet&, const ModelFile&) const {
    return {};
}

bool ModelHubClient::isComplete(const ModelFileSet&) const {
    return false;
}

void ModelHubClient::download(const ModelFileSet&, const ProgressHandler&,
                              const CancellationToken&) {
    throw ModelHubError::cancelled();
}

bool ModelHubClient::remove(const ModelFileSet&) {
    return false;
}

bool ModelHubClient::isDownloading(const ModelFileSet&) const {
    return false;
}

QString ModelHubClient::manifestPath(const ModelFileSet& set) const {
    return repositoryFolder(set);
}
