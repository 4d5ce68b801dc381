#include "QmlImportPreload.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QThread>

QmlImportPreload::QmlImportPreload(const QUrl& view)
    : m_thread(QThread::create([view] {
          QQmlEngine engine;
          // Synchronous: the engine's loader thread hands the plugins' per-engine set-up to
          // this thread, which waits here and does it, as no event loop runs on it.
          const QQmlComponent component(&engine, view);
      })) {
    m_thread->setObjectName(QStringLiteral("QmlImportPreload"));
    m_thread->start();
}

QmlImportPreload::~QmlImportPreload() {
    wait();
}

void QmlImportPreload::wait() {
    m_thread->wait();
}
