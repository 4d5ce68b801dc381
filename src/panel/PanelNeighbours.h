#pragma once

#include "DisplayItem.h"

#include <PasteOutcome.h>

#include <ClipItem.h>

#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <functional>
#include <optional>

class PanelItemActions;

// A chip of the panel that runs an action: a filter suggestion or a quick action.
struct PanelActionChip {
    QString title;
    QString symbol;
    std::function<void()> action;
};

// What the panel's rules call in the parts of the panel that come with the window controller,
// the overlay actions and the suggestion row. Every operation does nothing here, except the
// stack marks and the two pastes of marked or kept-open rows, which run the panel's own rules
// (PanelItemActions, set by the panel model made over these neighbours); those parts override
// what they provide. The panel model never owns its neighbours.
//
// Main thread only.
class PanelNeighbours {
public:
    using PasteDone = std::function<void(PasteOutcome)>;

    virtual ~PanelNeighbours();

    // Hides the panel and pastes `clip` into the window that was in front when the panel was
    // shown; `done` learns the paste service's outcome exactly once. Here: reports `failed`
    // without doing anything.
    virtual void paste(const ClipItem& clip, bool asPlainText, PasteDone done);
    // Pastes `clip` into that window and leaves the panel open; `done` learns the outcome
    // exactly once. Here: reports `failed` without doing anything.
    virtual void pasteKeepingOpen(const ClipItem& clip, bool asPlainText, PasteDone done);

    // The filter suggestions for the current query; the first one is applied by Tab. Here:
    // those of the suggestion source (the panel model sets its own), none without one.
    virtual QList<PanelActionChip> filterSuggestions();
    // Marks or unmarks a row for the paste stack.
    virtual void toggleStackMark(const DisplayItem& row);
    // Pastes a row while the panel stays open (Ctrl+Return).
    virtual void pasteKeepingPanelOpen(const DisplayItem& row);
    // Starts the paste stack with the marked rows, or the selected ones (Alt+Return).
    virtual void pasteMarkedAsStack();
    // Shows the quick look of a clip (full image resolved) or closes a visible one.
    virtual void toggleQuickLook(const ClipItem& clip, const std::optional<QImage>& image,
                                 double fontSize);
    // The pointer's position on the screen now (global coordinates). Here: the origin.
    virtual QPointF mouseLocation() const;
    // Whether the voice bar is on screen: what the visibility source answers (the panel model
    // sets the environment's voice controller), false without one.
    virtual bool isVoicePanelVisible() const;

    using SuggestionSource = std::function<QList<PanelActionChip>()>;
    void setSuggestionSource(SuggestionSource source) { m_suggestionSource = std::move(source); }
    using VoicePanelSource = std::function<bool()>;
    void setVoicePanelSource(VoicePanelSource source) { m_voicePanelSource = std::move(source); }
    // The rules the defaults above run; none makes them do nothing. Not owned.
    void setRowActions(PanelItemActions* actions) { m_rowActions = actions; }

private:
    SuggestionSource m_suggestionSource;
    VoicePanelSource m_voicePanelSource;
    PanelItemActions* m_rowActions = nullptr;
};
