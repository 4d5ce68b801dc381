#pragma once

#include "PanelPlacement.h"

#include <PanelNeighbours.h>
#include <neighbours/PanelController.h>

#include <CompositorWatch.h>
#include <WindowSystem.h>

#include <ClipItem.h>

#include <QDateTime>
#include <QObject>
#include <QQuickItem>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class AppEnvironment;
class FloatingPanel;
class IconTable;
class PanelModel;
class PanelRowFormatter;
class PanelTexts;
class PanelWindowNeighbours;
class QQmlEngine;
class QuickLookPanel;
class Scheduler;
class TaskRunner;

// The floating panel's window: a frameless tool window that stays on top, holding the panel's
// QML views (PanelRoot.qml) over a PanelModel made here. It remembers the window that was in
// front when the panel was shown, pastes into it, places the panel where the user left it
// (or centred on the screen under the mouse), and saves the frame when the panel hides.
//
// The window is made once, in the constructor, and only shown and hidden afterwards. Right
// after the constructor, at the next turn of the event loop, the panel warms up: the rows are
// read and the window is drawn once where nobody sees it, so that the first show costs what
// every later one does (the graphics context, shaders, glyphs and the rows' views are made
// then, not while the user waits for the panel). When its
// QML does not load, the reason is written as "Tavrin: ..." lines and the controller works
// without a window (showing and hiding still record their state; pastes still work).
//
// Main thread only; needs a QGuiApplication. The environment owns the controller; the window
// system, scheduler and task runner must outlive it.
class QmlPanelController : public QObject, public PanelController {
    Q_OBJECT
    // The capture mode's raw value ("ein", "vergesslich", "aus") for the header's label.
    Q_PROPERTY(QString captureModeRaw READ captureModeRaw NOTIFY captureModeChanged)
    Q_PROPERTY(double displayFontSize READ displayFontSize NOTIFY displayFontSizeChanged)
    // Whether a compositing manager shows the windows' transparent pixels as such: the panel
    // and the quick look have rounded, see-through corners then, square and opaque ones
    // without (the X server would show black there).
    Q_PROPERTY(bool compositing READ isCompositing NOTIFY compositingChanged)

public:
    static inline const QUrl kRootUrl = QUrl(QStringLiteral("qrc:/tavrin/panel/qml/PanelRoot.qml"));
    static inline const QUrl kQuickLookUrl =
        QUrl(QStringLiteral("qrc:/tavrin/panel/qml/QuickLookOverlay.qml"));
    // After a keep-open paste the panel takes the keyboard back this much later.
    static constexpr int kKeepOpenRefocusMilliseconds = 450;
    // A warm-up whose frame has not come by then ends anyway.
    static constexpr int kWarmUpTimeoutMilliseconds = 3000;

    // Where the screens are and where the mouse is; Qt's when not set.
    struct Desktop {
        std::function<QList<PanelPlacement::Screen>()> screens;
        std::function<int()> primaryScreen;
        std::function<QPoint()> mousePosition;
        // The current time for the rows' ages, countdowns and date filters; the system clock
        // when not set.
        std::function<QDateTime()> clock;
        // Whether a compositing manager runs, and when it starts or stops; not owned. None
        // counts as a compositor that always runs.
        QPointer<CompositorWatch> compositor;
    };

    QmlPanelController(AppEnvironment& environment, WindowSystem& windowSystem,
                       Scheduler& scheduler, TaskRunner& taskRunner, Desktop desktop = {},
                       QObject* parent = nullptr);
    ~QmlPanelController() override;

    QmlPanelController(const QmlPanelController&) = delete;
    QmlPanelController& operator=(const QmlPanelController&) = delete;

    // Reads the rows and draws the hidden window once: mapped without the window manager,
    // taking neither keyboard nor pointer, with one pixel on a screen (PanelPlacement::warmUpOrigin), and
    // unmapped after its first frame. Queued by the constructor; does nothing once the panel
    // was shown or warmed up. A show during the warm-up ends it first.
    void warmUp();
    // The warm-up is over (or was not needed).
    bool isWarm() const { return m_warmUpDone; }
    bool isWarmingUp() const { return m_warmingUp; }

    bool isPanelVisible() const override;
    void showPanel() override;
    void hidePanel() override;

    // Hides the panel and pastes `clip` into the window that was in front at the last show;
    // `done` learns the paste service's outcome.
    void paste(const ClipItem& clip, bool asPlainText, PanelNeighbours::PasteDone done = {});
    // Pastes without hiding; the panel survives losing the keyboard meanwhile and takes it back
    // kKeepOpenRefocusMilliseconds after a paste that sent its key.
    void pasteKeepingOpen(const ClipItem& clip, bool asPlainText,
                          PanelNeighbours::PasteDone done = {});
    // Whether the panel hides when it loses the keyboard: not while the quick look or an
    // overlay card is open, nor during a keep-open paste.
    bool shouldClosePanelOnResign() const;
    // Escape that reached the panel: closes the open overlay card, else hides the panel.
    void handleEscape();

    // The quick look of a clip, the selected row's: shown, or closed when it is on screen.
    void toggleQuickLook(const ClipItem& clip);
    void closeQuickLook();
    bool isQuickLookVisible() const;
    // The quick look's card while it is open (QuickLookOverlay.qml), else null.
    QQuickItem* quickLookCard() const { return m_quickLookCard; }
    // The engine of the panel's views; refuses every request for a resource off this machine
    // (LocalOnlyNetworkAccessFactory). Null when the QML did not load.
    QQmlEngine* engine() const { return m_engine.get(); }

    PanelModel& model() const { return *m_model; }
    // Null when the QML did not load.
    FloatingPanel* window() const;
    QQuickItem* rootItem() const { return m_root; }
    std::optional<WindowSystem::WindowHandle> pasteTarget() const { return m_pasteTarget; }
    bool isPastingWithPanelOpen() const { return m_isPastingWithPanelOpen; }

    // The width rule between list and preview (PanelPlacement), for the root view.
    Q_INVOKABLE bool showsPreview(double areaWidth) const;
    Q_INVOKABLE double listWidth(double areaWidth, double listFraction) const;

    QString captureModeRaw() const;
    double displayFontSize() const;
    bool isCompositing() const;

signals:
    // The panel was shown (its content fades in).
    void didShow();
    void captureModeChanged();
    void displayFontSizeChanged();
    void compositingChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow(QSize size);
    void finishWarmUp();
    QList<PanelPlacement::Screen> screens() const;
    int primaryScreen() const;
    QPoint mousePosition() const;
    QRect availableAreaOfPanel() const;

    QPointer<AppEnvironment> m_env;
    WindowSystem& m_windowSystem;
    Scheduler& m_scheduler;
    Desktop m_desktop;
    std::unique_ptr<PanelWindowNeighbours> m_neighbours;
    std::unique_ptr<PanelModel> m_model;
    PanelRowFormatter* m_formatter;
    IconTable* m_icons;
    PanelTexts* m_texts;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<FloatingPanel> m_window;
    QPointer<QQuickItem> m_root;
    std::unique_ptr<QuickLookPanel> m_quickLook;
    QPointer<QQuickItem> m_quickLookCard;

    bool m_isVisible = false;
    bool m_warmUpDone = false;
    bool m_warmingUp = false;
    Qt::WindowFlags m_flagsBeforeWarmUp;
    QMetaObject::Connection m_warmUpFrame;
    std::optional<WindowSystem::WindowHandle> m_pasteTarget;
    QPoint m_originAtShow;
    QSize m_sizeAtShow;
    bool m_isPastingWithPanelOpen = false;
    // Shared with delayed steps: false once the controller is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
