#pragma once

#include <IconTable.h>
#include <PasteStackHUDModel.h>
#include <PasteStackHUDWindow.h>

#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <memory>

class AppEnvironment;
class CompositorWatch;
class PasteStackController;
class QQmlApplicationEngine;

// The paste stack's heads-up window in Qt Quick (PasteStackHUD.qml), bound to a
// PasteStackHUDModel of its own.
//
// A frameless tool window that stays on top and never takes the keyboard focus, so the
// application being pasted into keeps it while the user clicks the buttons. Each window loads
// its own QML engine; one is built per run of the stack. Its card has rounded corners inside a
// clear edge only while a compositing manager runs (an X server without one shows the clear
// pixels black); it follows a compositor that starts or stops.
//
// Main thread only; needs a QGuiApplication. The stack is not owned and must outlive the
// window. Destroying the window takes it off the screen at once; its QML engine, the window and
// the model they read go when control is back in the event loop, because the owner drops the
// window from inside a click of its own buttons (one that ends the stack).
class QmlPasteStackHUDWindow : public PasteStackHUDWindow {
public:
    static inline const QString kQmlUrl = QStringLiteral("qrc:/tavrin/ui/PasteStackHUD.qml");

    // Loads the QML; a failed load is reported on stderr and leaves a window that shows
    // nothing (window() is null). `compositor` (not owned, may be null: counts as a compositor
    // that always runs) says whether the desktop shows transparent pixels as such.
    explicit QmlPasteStackHUDWindow(PasteStackController& stack,
                                    CompositorWatch* compositor = nullptr);
    ~QmlPasteStackHUDWindow() override;

    // The window for the environment's paste stack; its texts follow the interface language.
    static std::unique_ptr<PasteStackHUDWindow> forEnvironment(
        AppEnvironment& environment, CompositorWatch* compositor = nullptr);

    // Places the window at placement() of the primary screen's free area and shows it without
    // activating the program.
    void show() override;
    void hide() override;

    PasteStackHUDModel& model() { return *m_model; }
    // The loaded window; null when the QML did not load.
    QQuickWindow* window() const { return m_window; }

private:
    // The engine owns the model and the icons, which it destroys after its window.
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    PasteStackHUDModel* m_model = nullptr;
    IconTable* m_icons = nullptr;
    QPointer<QQuickWindow> m_window;
};
