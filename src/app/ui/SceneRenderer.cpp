/*
 * Decides from two environment values and the device folder whether Qt Quick should draw in
 * software, and sets that before any window exists.
 */
#include "SceneRenderer.h"

#include <QDir>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <algorithm>

bool SceneRenderer::prefersSoftware(const QString& quickBackend, const QString& rhiBackend,
                                    const QStringList& driNodes) {
    if (!quickBackend.trimmed().isEmpty() || !rhiBackend.trimmed().isEmpty()) {
        return false;
    }
    // With "card0" and "renderD128" this is false; with "card0" alone, or an empty list, it is
    // true.
    return std::none_of(driNodes.cbegin(), driNodes.cend(), [](const QString& node) {
        return node.startsWith(QLatin1String("renderD"));
    });
}

bool SceneRenderer::use() {
    // QDir::System is needed because device nodes are not regular files.
    const QStringList nodes =
        QDir(QStringLiteral("/dev/dri")).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    if (!prefersSoftware(qEnvironmentVariable("QT_QUICK_BACKEND"),
                         qEnvironmentVariable("QSG_RHI_BACKEND"), nodes)) {
        return false;
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
}
