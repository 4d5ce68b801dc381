#pragma once

// The rules objects of the overlay cards (BoardPickerModel, BoardEditorModel, ...) as QML
// types, importable with `import Tavrin.Panel.Cards`. Register before the first card loads;
// later calls do nothing. Main thread only.
class OverlayCardTypes {
public:
    static void registerTypes();
};
