#include "ModelHubError.h"

#include <AppLanguage.h>

ModelHubError::ModelHubError(Kind kind, QString description, QString detail)
    : TavrinError(std::move(description)), m_kind(kind), m_detail(std::move(detail)) {}

ModelHubError ModelHubError::invalidEntry(const QString& detail) {
    return {Kind::invalidEntry, detail, detail};
}
ModelHubError ModelHubError::alreadyDownloading(const QString& repository) {
    return {Kind::alreadyDownloading, repository, repository};
}
ModelHubError ModelHubError::httpStatus(int status, const QString& path) {
    return {Kind::httpStatus, QString::number(status), path};
}
ModelHubError ModelHubError::transportFailure(const QString& detail) {
    return {Kind::transportFailure, detail, detail};
}
ModelHubError ModelHubError::sizeMismatch(const QString& path) {
    return {Kind::sizeMismatch, path, path};
}
ModelHubError ModelHubError::digestMismatch(const QString& path) {
    return {Kind::digestMismatch, path, path};
}
ModelHubError ModelHubError::fileSystem(const QString& detail) {
    return {Kind::fileSystem, detail, detail};
}
ModelHubError ModelHubError::cancelled() {
    return {Kind::cancelled, localized(QStringLiteral("Abgebrochen.")), QString()};
}
