#include "FontPreload.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QThread>

FontPreload::FontPreload(const QStringList& families)
    : m_thread(QThread::create([families] {
          QFontDatabase::families();
          for (const QString& family : families) {
              // Matching a family loads fontconfig's rules and the caches of its fonts.
              (void)QFontMetricsF(QFont(family)).height();
          }
      })) {
    m_thread->setObjectName(QStringLiteral("FontPreload"));
    m_thread->start();
}

FontPreload::~FontPreload() {
    m_thread->wait();
}
