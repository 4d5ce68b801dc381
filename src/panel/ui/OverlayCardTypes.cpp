/*
 * Registers the card models and the highlighter under one QML module and version, inside the
 * initializer of a function-local static, which C++ runs once per process.
 */
#include "OverlayCardTypes.h"

#include <BoardEditorModel.h>
#include <BoardPickerModel.h>
#include <JoinPasteModel.h>
#include <PlaceholderHighlighter.h>
#include <RenameClipModel.h>
#include <SnippetEditorModel.h>

#include <QtQml>

void OverlayCardTypes::registerTypes() {
    // The lambda returns a value only because the static needs one; the cast below keeps the
    // compiler from reporting an unused variable.
    static const bool registered = [] {
        const char* uri = "Tavrin.Panel.Cards";
        qmlRegisterType<BoardPickerModel>(uri, 1, 0, "BoardPickerModel");
        qmlRegisterType<BoardEditorModel>(uri, 1, 0, "BoardEditorModel");
        qmlRegisterType<SnippetEditorModel>(uri, 1, 0, "SnippetEditorModel");
        qmlRegisterType<RenameClipModel>(uri, 1, 0, "RenameClipModel");
        qmlRegisterType<JoinPasteModel>(uri, 1, 0, "JoinPasteModel");
        qmlRegisterType<PlaceholderHighlighter>(uri, 1, 0, "PlaceholderHighlighter");
        return true;
    }();
    (void)registered;
}
