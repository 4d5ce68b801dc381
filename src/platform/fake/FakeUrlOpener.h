#pragma once

#include "UrlOpener.h"

#include <QList>

// Records the links it is given instead of opening them; the test sets the answer.
class FakeUrlOpener : public UrlOpener {
public:
    bool open(const QUrl& url) override;

    const QList<QUrl>& openedUrls() const { return m_opened; }
    void setSucceeding(bool succeeding) { m_succeeding = succeeding; }

private:
    QList<QUrl> m_opened;
    bool m_succeeding = true;
};
