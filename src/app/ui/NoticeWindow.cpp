/*
 * Shows one reusable card: each notice replaces the text, sizes and places the card again and
 * restarts the single-shot timer that hides it.
 */
#include "NoticeWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

NoticeWindow::NoticeWindow()
    : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Tavrin"));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setMargin(10);
    setFrameShape(QFrame::Box);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(kShownMilliseconds);
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
}

void NoticeWindow::showNotice(const QString& text) {
    setText(text);
    // The width is fixed first because the wrapped text's height depends on it.
    setFixedWidth(qMin(kMaximumWidth, sizeHint().width()));
    setFixedHeight(heightForWidth(width()));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The 1 makes up for QRect::right() being the last pixel inside: on a 1920 wide area, a
        // 300 wide card lands at 1608 and ends 12 pixels short of the edge.
        move(area.right() - width() - kScreenMargin + 1, area.top() + kScreenMargin);
    }
    show();
    raise();
    // Starting a running timer restarts it, so a newer notice gets its full time.
    m_hideTimer.start();
}

void NoticeWindow::mousePressEvent(QMouseEvent* event) {
    event->accept();
    m_hideTimer.stop();
    hide();
}
