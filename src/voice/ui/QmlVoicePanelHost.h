#pragma once

#include <VoicePanelHost.h>

#include <ColorSchemeSource.h>
#include <CompositorWatch.h>

#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class IconTable;
class PanelTexts;
class QQmlComponent;
class QQmlEngine;
class QQuickItem;
class VoiceBarModel;
class VoicePanel;
class WindowWarmUp;
class VoiceSessionController;

// The voice panel on the desktop: a frameless VoicePanel that stays on top, shows on every
// workspace and takes the keyboard (for the draft editor), holding VoiceBar.qml. Escape that no
// item of the bar takes calls the controller's handler. The controller computes every frame
// (Qt's screen coordinates); the host only applies them.
//
// One window with one view of the bar serves every panel of the host: made by prepare() (or the
// first create()), hidden when a panel goes and shown again for the next. Each create() hands the
// view a new VoiceBarModel, and the view starts over with it (no draft, selection, undo history,
// scroll position or keyboard focus of the last panel; the card grows in again), so a key press
// only maps a window whose view is already built. A panel that goes is hidden at once; its bar is
// detached from the session and stays in the hidden view until the next panel replaces it, so a
// button of the bar may end the session that closes it.
//
// Main thread only; needs a QGuiApplication. The controller is set once after both exist
// (setController) and may go first; the desktop parts are not owned and may be null (no
// compositor watch: transparent pixels are taken to show; no colour scheme: light).
class QmlVoicePanelHost : public VoicePanelHost {
public:
    static inline const QString kBarUrl = QStringLiteral("qrc:/tavrin/voice/qml/VoiceBar.qml");

    struct Desktop {
        QPointer<CompositorWatch> compositor;
        QPointer<ColorSchemeSource> colorScheme;
    };

    explicit QmlVoicePanelHost(Desktop desktop = {});
    ~QmlVoicePanelHost() override;

    QmlVoicePanelHost(const QmlVoicePanelHost&) = delete;
    QmlVoicePanelHost& operator=(const QmlVoicePanelHost&) = delete;

    // The controller whose sessions the bars show. Without one create() builds no bar.
    void setController(VoiceSessionController* controller);
    // Makes the QML engine, builds the panel's window and view and draws their first frame
    // unseen (WindowWarmUp), off the path of the first key press (which otherwise waits for the
    // bar's imports, the view and its first frame). Needs the controller; later calls do
    // nothing.
    void prepare();

    bool exists() const override;
    void create(const QRectF& frame, std::function<void()> onEscape) override;
    void destroy() override;
    void showInFront() override;
    bool isVisible() const override;
    QRectF frame() const override;
    void setFrame(const QRectF& frame, bool animate) override;
    std::optional<QRectF> panelScreenArea() const override;
    std::optional<QRectF> mainScreenArea() const override;

    // The panel's window, bar and view while a panel exists; null otherwise. For tests.
    VoicePanel* window() const;
    VoiceBarModel* bar() const;
    QQuickItem* barItem() const;

private:
    bool ensureEngine();
    // The window, and its view over `bar` when there is a controller and the view loads.
    void makeWindow(VoiceBarModel* bar);

    Desktop m_desktop;
    QPointer<VoiceSessionController> m_controller;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQmlComponent> m_component;
    std::unique_ptr<IconTable> m_icons;
    std::unique_ptr<PanelTexts> m_texts;
    // Made once, kept hidden between panels.
    std::unique_ptr<VoicePanel> m_window;
    QPointer<QQuickItem> m_barItem;
    // The bar of the panel that exists; null without one.
    QPointer<VoiceBarModel> m_bar;
    // The bar the view holds: the panel's, or the last panel's (detached) while none exists.
    QPointer<VoiceBarModel> m_viewBar;
    bool m_exists = false;
    bool m_prepared = false;
    // Draws the prepared window's first frame unseen.
    std::unique_ptr<WindowWarmUp> m_warmUp;
};
