#pragma once

#include "WindowPanel.h"

#include <functional>

// The large preview of one item. Space or Escape that no item handled, and losing the
// keyboard focus, close it: through onClose when set, else the window hides itself. Any other
// unhandled key is left to the usual handling.
class QuickLookPanel : public WindowPanel {
    Q_OBJECT

public:
    explicit QuickLookPanel(QWindow* parent = nullptr);

    std::function<void()> onClose;

    void cancelOperation() override;
    void resignKey() override;

protected:
    void unhandledKeyPress(QKeyEvent* event) override;

private:
    void closePreview();
};
