#pragma once

#include "PasteStackHUDWindow.h"

#include <functional>
#include <memory>

// Owner of the paste stack's heads-up window: show() builds and shows it when there is none,
// hide() removes it. The window is built once per run of the stack, not on every change; the
// change handling calls show() while the stack is active and hide() otherwise.
//
// Main thread only.
class PasteStackHUDController {
public:
    using WindowFactory = std::function<std::unique_ptr<PasteStackHUDWindow>()>;

    // `makeWindow` builds a fresh window; it is called by show() only.
    explicit PasteStackHUDController(WindowFactory makeWindow);
    ~PasteStackHUDController();

    PasteStackHUDController(const PasteStackHUDController&) = delete;
    PasteStackHUDController& operator=(const PasteStackHUDController&) = delete;

    // Builds and shows the window; nothing when one exists already (it stays where it is).
    void show();
    // Takes the window off the screen and destroys it; the next show() builds a fresh one.
    void hide();

    // The window while it exists.
    PasteStackHUDWindow* panel() const { return m_panel.get(); }

private:
    WindowFactory m_makeWindow;
    std::unique_ptr<PasteStackHUDWindow> m_panel;
};
