/*
 * Notes each URL handed to open() and returns the preset answer.
 */
#include "FakeUrlOpener.h"

bool FakeUrlOpener::open(const QUrl& url) {
    m_opened.append(url);
    return m_succeeding;
}
