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
class VoiceSessionController;

// The voice panel on the desktop: a frameless VoicePanel that stays on top, shows on every
// workspace and takes the keyboard (for the draft editor), holding VoiceBar.qml over a new
// VoiceBarModel each time a panel is created. Escape that no item of the bar takes calls the
// controller's handler. The controller computes every frame (Qt's screen coordinates); the host
// only applies them.
//
// One QML engine serves every panel of the host; it is made with the first panel. A panel that
// goes is hidden at once and deleted at the next turn of the event loop, so a button of the bar
// may end the session that closes it.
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
    // Makes the QML engine, reads the bar's view and builds one panel unseen, off the path of
    // the first key press (which otherwise waits some 0.5 s for the bar's imports). Needs the
    // controller; later calls do nothing.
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

    // The panel's window and bar while a panel exists; null otherwise. For tests.
    VoicePanel* window() const;
    VoiceBarModel* bar() const;
    QQuickItem* barItem() const;

private:
    bool ensureEngine();

    Desktop m_desktop;
    QPointer<VoiceSessionController> m_controller;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQmlComponent> m_component;
    std::unique_ptr<IconTable> m_icons;
    std::unique_ptr<PanelTexts> m_texts;
    std::unique_ptr<VoicePanel> m_window;
    QPointer<VoiceBarModel> m_bar;
    QPointer<QQuickItem> m_barItem;
    bool m_prepared = false;
};
