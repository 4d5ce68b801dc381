#pragma once

#include "KeyRepeatDetector.h"
#include "PanelPlacement.h"

#include <PanelNeighbours.h>
#include <neighbours/PanelController.h>

#include <ColorSchemeSource.h>
#include <CompositorWatch.h>
#include <WindowSystem.h>

#include <ClipItem.h>

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QQuickItem>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class AppEnvironment;
class DetachedOverlayPanel;
class FloatingPanel;
class IconTable;
class PanelModel;
class PanelRowFormatter;
class PanelTexts;
class PanelWindowNeighbours;
class QQmlEngine;
class QmlImportPreload;
class QuickLookPanel;
class Scheduler;
class TaskRunner;
class TextPieceStream;
class QWindow;
class ReplyComposerModel;

// The floating panel's window: a frameless tool window that stays on top, holding the panel's
// QML views (PanelRoot.qml) over a PanelModel made here. It remembers the window that was in
// front when the panel was shown, pastes into it, places the panel where the user left it
// (or centred on the screen under the mouse), and saves the frame when the panel hides.
//
// The window is made once, in the constructor, and only shown and hidden afterwards.
// kWarmUpDelayMilliseconds after the constructor the panel warms up: the rows are read and the
// window is drawn once where nobody sees it, so that the first show costs what every later one
// does (the graphics context, shaders, glyphs and the rows' views are made then, not while the
// user waits for the panel). A show asked for while the panel was being made (its hot key
// pressed meanwhile) comes first and is the panel's first frame: it does not wait for a frame
// nobody sees. When its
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
    // The desktop's colour scheme, "light" or "dark", and the opacity of the black tint over
    // the panel's backdrop that goes with it.
    Q_PROPERTY(QString colorScheme READ colorSchemeName NOTIFY colorSchemeChanged)
    Q_PROPERTY(double backdropTintOpacity READ backdropTintOpacity NOTIFY colorSchemeChanged)
    // Whether the window has drawn a frame since it was made (at the warm-up or the first
    // show). Until then the list makes no rows beyond its view: at a show right after the start
    // those would be made before the panel's first frame.
    Q_PROPERTY(bool hasDrawn READ hasDrawn NOTIFY hasDrawnChanged)

public:
    static inline const QUrl kRootUrl = QUrl(QStringLiteral("qrc:/tavrin/panel/qml/PanelRoot.qml"));
    static inline const QUrl kQuickLookUrl =
        QUrl(QStringLiteral("qrc:/tavrin/panel/qml/QuickLookOverlay.qml"));
    // After a keep-open paste the panel takes the keyboard back this much later.
    static constexpr int kKeepOpenRefocusMilliseconds = 450;
    // How long after the constructor the warm-up begins: long enough for the events that came
    // while the panel was being made (a hot key's press and release) to be handled first.
    static constexpr int kWarmUpDelayMilliseconds = 50;
    // A warm-up whose frame has not come by then ends anyway.
    static constexpr int kWarmUpTimeoutMilliseconds = 3000;
    static constexpr double kDarkBackdropTintOpacity = 0.34;
    static constexpr double kLightBackdropTintOpacity = 0.05;
    // The detached overlay windows: a fixed one (editing before paste, drafts) starts at
    // kFixedOverlaySize and follows its card's size; a resizable one (language-model tasks,
    // replies) starts at kResizableOverlaySize and cannot be made smaller than
    // kResizableOverlayMinimum.
    static constexpr QSize kFixedOverlaySize{480, 360};
    static constexpr QSize kResizableOverlaySize{600, 640};
    static constexpr QSize kResizableOverlayMinimum{480, 420};
    static inline const QUrl kOverlayWindowRootUrl =
        QUrl(QStringLiteral("qrc:/tavrin/panel/qml/OverlayWindowRoot.qml"));
    static inline const QUrl kPasteEditCardUrl =
        QUrl(QStringLiteral("qrc:/tavrin/panel/qml/PasteEditOverlay.qml"));
    static inline const QUrl kAIDraftCardUrl =
        QUrl(QStringLiteral("qrc:/tavrin/panel/qml/AIDraftOverlay.qml"));
    static inline const QUrl kStandInCardUrl =
        QUrl(QStringLiteral("qrc:/tavrin/panel/qml/DetachedStandInCard.qml"));
    static inline const QUrl kReplyComposerCardUrl =
        QUrl(QStringLiteral("qrc:/tavrin/panel/qml/ReplyComposerOverlay.qml"));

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
        // The desktop's colour scheme, and its changes; not owned. None counts as light.
        QPointer<ColorSchemeSource> colorScheme;
        // The modifier keys held now, asked of the display server (the window's key events miss
        // a release while another window has the keyboard); QGuiApplication's when not set.
        std::function<Qt::KeyboardModifiers()> keyboardModifiers;
    };

    QmlPanelController(AppEnvironment& environment, WindowSystem& windowSystem,
                       Scheduler& scheduler, TaskRunner& taskRunner, Desktop desktop = {},
                       QObject* parent = nullptr);
    ~QmlPanelController() override;

    // Starts the load of the panel's imports on a thread of their own (QmlImportPreload), so
    // that a panel made while it runs or after it waits for less. Call it early in the start,
    // after the QML disk cache is placed; keep the result until the panel is made.
    static std::unique_ptr<QmlImportPreload> preloadViews();
    // The font families the panel's views name (Theme.qml), for a FontPreload at start.
    static QStringList fontFamilies();

    QmlPanelController(const QmlPanelController&) = delete;
    QmlPanelController& operator=(const QmlPanelController&) = delete;

    // Reads the rows and draws the hidden window once: mapped without the window manager,
    // taking neither keyboard nor pointer, with one pixel on a screen (PanelPlacement::warmUpOrigin), and
    // unmapped after its first frame. Set off by the constructor; does nothing once the panel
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
    // Sets the held Ctrl from the modifiers held now: a Ctrl let go while the panel did not have
    // the keyboard (during a paste that keeps it open) sends the panel no key release.
    void followHeldModifiers();
    // Escape that reached the panel: closes the open overlay card, else a saved search's rename
    // card, else hides the panel.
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

    // --- Detached overlay windows ----------------------------------------------------------
    // The open card's window follows the overlay: the four detached cases (editing before
    // paste, a draft, a language-model task, a reply) each get a window of their own beside
    // the panel, made anew whenever the overlay key changes and kept while it stays the same;
    // any other overlay, or none, closes it. The panel stays dimmed behind the window: a click
    // on the dimmed panel, Escape in the window or the card's cancel close the overlay and the
    // window with it; the card's paste pastes its text as a new plain-text clip.
    void syncDetachedOverlay();
    // Shows `card` (taken over) in a new detached window, replacing any open one. A fixed
    // window is placed once its card has reported its size (at the size reported); later
    // reports keep its top edge. A resizable one stretches the card and is placed at once.
    // `onEscape` runs on Escape that no item of the window handled.
    void presentDetached(QQuickItem* card, bool resizable, std::function<void()> onEscape,
                         QSize size);
    // Closes the detached window; with `refocus` the panel takes the keyboard back when shown.
    void closeOverlayPanel(bool refocus);
    // Centres `window` on the panel, pushed into the free area of the panel's screen (its left
    // and bottom edges there when it cannot fit).
    void positionOverlayPanel(QWindow& window);
    // Null while no detached window is open.
    DetachedOverlayPanel* overlayWindow() const { return m_overlayWindow.get(); }
    QQuickItem* overlayCard() const { return m_overlayCard; }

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
    bool hasDrawn() const { return m_hasDrawn; }
    QString colorSchemeName() const;
    double backdropTintOpacity() const;

signals:
    // The panel was shown (its content fades in).
    void didShow();
    void captureModeChanged();
    void displayFontSizeChanged();
    void compositingChanged();
    void colorSchemeChanged();
    void hasDrawnChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // From the detached window's root and card.
    void overlaySizeReported(double width, double height);
    void detachedCardPasted(const QString& text);
    void detachedCardCancelled();

private:
    void buildWindow(QSize size);
    // The reply card's rules for a received text, with the boards' snippets loaded now.
    std::unique_ptr<ReplyComposerModel> makeReplyComposer(const QString& sourceText);
    // A card made from `url` with those of `properties` it declares; null when it fails.
    QQuickItem* createDetachedCard(const QUrl& url, const QVariantMap& properties);
    void finishWarmUp();
    void endSigningHold();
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
    std::unique_ptr<DetachedOverlayPanel> m_overlayWindow;
    QPointer<QQuickItem> m_overlayRoot;
    QPointer<QQuickItem> m_overlayCard;
    // Whether the open fixed window has been placed by its card's first size report.
    bool m_overlayPlaced = false;
    // The stand-in task card's run.
    std::unique_ptr<TextPieceStream> m_detachedRun;
    // Closed windows not deleted yet; the controller deletes what is left when it goes.
    QList<QPointer<DetachedOverlayPanel>> m_closingOverlayWindows;

    KeyRepeatDetector m_keyRepeats;
    bool m_isVisible = false;
    bool m_warmUpDone = false;
    bool m_warmingUp = false;
    Qt::WindowFlags m_flagsBeforeWarmUp;
    QMetaObject::Connection m_warmUpFrame;
    QMetaObject::Connection m_firstFrame;
    bool m_hasDrawn = false;
    // The hold of the search index's signing a show keeps until its frame is drawn.
    std::shared_ptr<void> m_signingHold;
    QMetaObject::Connection m_signingHoldFrame;
    std::optional<WindowSystem::WindowHandle> m_pasteTarget;
    QPoint m_originAtShow;
    QSize m_sizeAtShow;
    bool m_isPastingWithPanelOpen = false;
    // Shared with delayed steps: false once the controller is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
