#pragma once

#include "PanelController.h"

#include <WindowSystem.h>

#include <QPointer>
#include <optional>

class AppEnvironment;

// The panel controller of the program without a window: it keeps the panel's state (visible
// or not, the paste target) and does the environment's side of showing and hiding.
class HeadlessPanelController : public PanelController {
public:
    // Holds the environment without owning it; does nothing once it is gone.
    HeadlessPanelController(AppEnvironment& environment, WindowSystem& windowSystem);

    bool isPanelVisible() const override { return m_isVisible; }
    void showPanel() override;
    void hidePanel() override;

    // The window that was in front when the panel was last shown.
    std::optional<WindowSystem::WindowHandle> pasteTarget() const { return m_pasteTarget; }

private:
    QPointer<AppEnvironment> m_environment;
    WindowSystem& m_windowSystem;
    bool m_isVisible = false;
    std::optional<WindowSystem::WindowHandle> m_pasteTarget;
};
