#pragma once

#include <PanelNeighbours.h>

#include <functional>

// The panel's neighbours that the window controller provides: the paste into the window that
// was in front, the same paste with the panel kept open, the quick look and the pointer
// position. Everything else keeps the base's
// do-nothing behaviour until its part of the panel exists.
//
// Main thread only.
class PanelWindowNeighbours : public PanelNeighbours {
public:
    using PasteHandler = std::function<void(const ClipItem&, bool asPlainText, PasteDone)>;
    using QuickLookHandler = std::function<void(const ClipItem&)>;

    using MouseLocator = std::function<QPointF()>;

    PanelWindowNeighbours(PasteHandler paste, PasteHandler pasteKeepingOpen,
                          QuickLookHandler toggleQuickLook, MouseLocator mouseLocation = {});

    // Without a handler the paste reports `failed`.
    void paste(const ClipItem& clip, bool asPlainText, PasteDone done) override;
    // Without a handler the paste reports `failed`.
    void pasteKeepingOpen(const ClipItem& clip, bool asPlainText, PasteDone done) override;
    void toggleQuickLook(const ClipItem& clip, const std::optional<QImage>& image,
                         double fontSize) override;
    QPointF mouseLocation() const override;

private:
    PasteHandler m_paste;
    PasteHandler m_pasteKeepingOpen;
    QuickLookHandler m_toggleQuickLook;
    MouseLocator m_mouseLocation;
};
