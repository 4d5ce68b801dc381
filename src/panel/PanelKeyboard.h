#pragma once

#include <QString>
#include <Qt>

#include <optional>
#include <utility>

class PanelModel;
class PanelNeighbours;

// The panel's key table. Focus stays in the search field; every key press goes through
// handleKeyPress() first, which either handles it or lets the field have it.
//
// Modifiers on this desktop: Ctrl (kCommand) plays the part of Command, Alt (kOption) of
// Option, Meta (kControl) of Control, Shift of Shift. A modifier counts as held when the press
// has it; others may be held too.
//
// While an overlay is open every key is passed on: the card handles its own keys. Otherwise
// the rows are tried from the top and the first that matches decides; a row whose
// precondition fails (no selection, a number beyond the list) does nothing and still counts
// as handled.
//
// Main thread only. The model and neighbours are not owned.
class PanelKeyboard {
public:
    static constexpr Qt::KeyboardModifier kCommand = Qt::ControlModifier;
    static constexpr Qt::KeyboardModifier kOption = Qt::AltModifier;
    static constexpr Qt::KeyboardModifier kControl = Qt::MetaModifier;
    static constexpr Qt::KeyboardModifier kShift = Qt::ShiftModifier;
    // Characters of a selection's display title that the voice label shows.
    static constexpr int kVoiceLabelTitleCharacters = 40;

    PanelKeyboard(PanelModel& model, PanelNeighbours& neighbours);

    // Returns true when the key was handled, false to let the search field have it.
    bool handleKeyPress(int key, Qt::KeyboardModifiers modifiers);
    // The window-level Delete watcher, which sees keys before the field. Consumes a plain,
    // non-repeated Delete or Forward Delete on an empty query while the panel shows no overlay
    // and a row is selected, and deletes the selected rows; passes everything else on. A
    // Delete that would remove a filter or scope token is passed on too, so that the field's
    // handler removes the token first. The repeats of a held Delete that deleted are consumed
    // and delete nothing.
    bool handlePlainDeleteKey(int key, Qt::KeyboardModifiers modifiers, bool isAutoRepeat,
                              bool panelVisible);
    // Releasing Space after Meta+Space started a recording finishes it once; other keys, and
    // Space without a running push-to-talk, pass on.
    bool handleKeyRelease(int key);

    bool isAwaitingSpaceRelease() const { return m_awaitingSpaceRelease; }

    // What a voice command on the selection acts on: the text of the row actions apply to and
    // the label the voice bar shows for it ("Auswahl: " and the start of its title, or the
    // number of marked rows). None without such a row or when it holds no text.
    std::optional<std::pair<QString, QString>> voiceSelectionContext() const;

private:
    void applyFirstSuggestion(bool& applied);
    void startVoiceOnSelection();
    void quickLook();
    // Removes one filter or scope token; false when there is none.
    bool removeOneFilterOrScope();
    bool handleCommandKey(int key, Qt::KeyboardModifiers modifiers);

    PanelModel& m_model;
    PanelNeighbours& m_neighbours;
    bool m_awaitingSpaceRelease = false;
};
