#pragma once

#include <neighbours/LibraryController.h>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QUrl>
#include <functional>
#include <memory>

class AlertPresenter;
class AppEnvironment;
class BoardTransfer;
class Clipboard;
class FileDialogs;
class IconTable;
class LibraryDivider;
class LibraryEditorModel;
class LibraryEditorPreview;
class LibraryItemActions;
class LibraryItemList;
class LibrarySidebarModel;
class LibraryState;
class LibraryTexts;
class LibraryWindowDialogs;
class PassphrasePrompt;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class Scheduler;
class TaskRunner;
class WidgetFileDialogs;

// The library window: an ordinary, always dark window beside the floating panel, in which
// boards, groups and board items are managed (LibraryWindow.qml over the library's models).
//
// The window and its models are made on the first show() and kept for the program run:
// closing the window only hides it, and the next show() brings back the same board, search and
// sort. Every show() sets the title anew in the interface language and brings the window to
// the front. The window opens at 980 × 620 centred on the primary screen, or in the frame the
// user left it in (saved under "TavrinLibrary" when it moves, changes size or closes, and at
// quit) when that still lies on a screen; it cannot be made smaller than 860 × 520.
//
// The lists are read when the window is shown and again on every change of the environment's
// refresh token while it exists. A pending edit of the editor is written when the window
// closes and when the program quits.
//
// When its QML does not load, the reason is written as "Tavrin: ..." lines and show() does
// nothing more.
//
// Main thread only; needs a QGuiApplication. The environment owns the controller; the
// clipboard, scheduler, task runner and any dialogs handed in must outlive it.
class QmlLibraryController : public QObject, public LibraryController {
    Q_OBJECT

public:
    static inline const QUrl kWindowUrl =
        QUrl(QStringLiteral("qrc:/tavrin/library/qml/LibraryWindow.qml"));
    // Moves and resizes are saved this long after the last one.
    static constexpr int kFrameSaveDelayMilliseconds = 500;

    // The prompts of export and import; each one not given (null; `{}` gives none) is the
    // window's own: the passphrase prompt and the alert drawn over the window
    // (LibraryWindowDialogs, LibraryDialogs.qml), Qt's file dialogs (WidgetFileDialogs).
    struct Dialogs {
        PassphrasePrompt* passphrase;
        FileDialogs* files;
        AlertPresenter* alerts;
    };
    // Where the screens are (their available areas); Qt's when not set.
    struct Desktop {
        std::function<QList<QRect>()> screens;
        // "Now" for the rows' relative dates; the system clock when not set.
        std::function<QDateTime()> clock;
    };

    QmlLibraryController(AppEnvironment& environment, Clipboard& clipboard, Scheduler& scheduler,
                         TaskRunner& taskRunner, Dialogs dialogs = {}, Desktop desktop = {},
                         QObject* parent = nullptr);
    ~QmlLibraryController() override;

    QmlLibraryController(const QmlLibraryController&) = delete;
    QmlLibraryController& operator=(const QmlLibraryController&) = delete;

    void show() override;

    // Writes the editor's pending edit and the window's frame (closing, quitting).
    void settle();

    // Null before the first show() (and when the QML did not load).
    QQuickWindow* window() const { return m_window.get(); }
    QQuickItem* rootItem() const;
    QQmlEngine* engine() const { return m_engine.get(); }
    // Null before the first show().
    LibraryState* state() const { return m_state; }
    LibrarySidebarModel* sidebar() const { return m_sidebar; }
    LibraryItemList* itemList() const { return m_itemList; }
    LibraryItemActions* itemActions() const { return m_actions; }
    LibraryEditorModel* editor() const { return m_editor; }
    BoardTransfer* transfer() const { return m_transfer; }
    LibraryDivider* sidebarDivider() const { return m_sidebarDivider; }
    LibraryDivider* listDivider() const { return m_listDivider; }
    // The window's own prompts (used for those not handed in); null before the first show().
    LibraryWindowDialogs* windowDialogs() const { return m_windowDialogs; }
    // How many times the lists were read (each show, refresh tokens while shown).
    int reloadCount() const { return m_reloadCount; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildModels();
    void buildWindow();
    void placeWindow();
    void reload();
    void scheduleFrameSave();
    void saveFrame();
    QList<QRect> screens() const;

    QPointer<AppEnvironment> m_env;
    Clipboard& m_clipboard;
    Scheduler& m_scheduler;
    TaskRunner& m_taskRunner;
    Dialogs m_dialogs;
    Desktop m_desktop;

    // Children of this object, made on the first show().
    LibraryTexts* m_texts = nullptr;
    IconTable* m_icons = nullptr;
    LibraryState* m_state = nullptr;
    LibraryItemList* m_itemList = nullptr;
    LibraryItemActions* m_actions = nullptr;
    LibraryEditorModel* m_editor = nullptr;
    LibraryEditorPreview* m_preview = nullptr;
    LibraryWindowDialogs* m_windowDialogs = nullptr;
    WidgetFileDialogs* m_fileDialogs = nullptr;
    BoardTransfer* m_transfer = nullptr;
    LibrarySidebarModel* m_sidebar = nullptr;
    LibraryDivider* m_sidebarDivider = nullptr;
    LibraryDivider* m_listDivider = nullptr;

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    bool m_built = false;
    bool m_placing = false;
    quint64 m_frameSaveTask = 0;
    int m_reloadCount = 0;
};
