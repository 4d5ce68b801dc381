#pragma once

#include <QLabel>
#include <QTimer>

// A line the program tells on its own (not in answer to a command of the user's) where no tray
// balloon can carry it: a small frameless card at the top right of the primary screen's free
// area.
//
// It never takes the keyboard, so the window the user works in keeps it, and a key the line
// asks for (Ctrl+V) reaches that window. A window manager or compositor focuses a managed
// window when it maps it, whatever its hints say (sway does so for its XWayland windows), so
// the card is an unmanaged tooltip-type window, which none of them focuses. It goes after
// kShownMilliseconds, as long as a tray balloon stays, or at a click; a newer line replaces the
// one shown.
//
// Main thread only; needs a QApplication.
class NoticeWindow : public QLabel {
    Q_OBJECT

public:
    static constexpr int kShownMilliseconds = 10000;
    static constexpr int kMaximumWidth = 420;
    static constexpr int kScreenMargin = 12;

    NoticeWindow();

    void showNotice(const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QTimer m_hideTimer;
};
