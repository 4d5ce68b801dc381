#pragma once

#include "DisplayItem.h"

#include <Board.h>
#include <BoardItem.h>

#include <QList>
#include <QString>
#include <optional>
#include <variant>

// The one modal state of the panel: at most one overlay card is open. Each case carries its
// payload. There is no equality of its own: changes are observed through key(), which is the
// same for cards that replace each other without a visible change (two board pickers, two join
// pastes) and differs where the detached window must be rebuilt (another draft, another row).
struct PanelOverlay {
    struct BoardPicker { QList<DisplayItem> rows; };
    struct BoardEditor { std::optional<Board> board; };  // none = a new board
    struct SnippetEditor { qint64 boardID = 0; std::optional<BoardItem> existing; };
    struct EditBeforePaste { DisplayItem row; };
    struct Draft { QString text; };
    struct JoinPaste { QList<DisplayItem> rows; };
    struct RenameClip { DisplayItem row; };
    struct TemplateFill { QString text; };
    struct AITask { QString title; QString task; QString sourceText; };
    struct ReplyComposer { QString sourceText; };
    struct CommandPalette {};

    using Case = std::variant<BoardPicker, BoardEditor, SnippetEditor, EditBeforePaste, Draft,
                              JoinPaste, RenameClip, TemplateFill, AITask, ReplyComposer,
                              CommandPalette>;
    Case value;

    // "picker", "boardEditor", "snippet", "edit-<row id>", "draft-<hash>", "join", "rename",
    // "template", "aiTask-<title>-<hash of source>", "reply-<hash>", "palette". The hash is
    // stable for the life of the process only; keys are never stored.
    QString key() const;
    // The four cases shown in a window of their own instead of the panel's overlay layer.
    bool isDetached() const;

    template <typename T>
    const T* as() const { return std::get_if<T>(&value); }
};

// The key of an optional overlay; none exactly when there is no overlay.
std::optional<QString> overlayKey(const std::optional<PanelOverlay>& overlay);
