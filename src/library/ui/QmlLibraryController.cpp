/*
 * Builds the library window on the first show(), hands its models to the QML root object, and
 * keeps the window's frame and pending edits from being lost. show() makes the models, then the
 * window, then reloads the state and brings the window forward; later calls reuse what was built.
 * While the window is visible, a refresh token change reloads the state, and a move or resize
 * schedules a delayed frame save. Closing, quitting and destruction flush the editor and save the
 * frame directly, the latter only if the window is still visible.
 */
#include "QmlLibraryController.h"

#include "LibraryDivider.h"
#include "LibraryEditorPreview.h"
#include "LibraryTexts.h"
#include "LibraryWindowDialogs.h"
#include "LibraryWindowPlacement.h"
#include "WidgetFileDialogs.h"

#include <IconImageProvider.h>
#include <IconTable.h>
#include <LocalOnlyNetworkAccessFactory.h>
#include <OverlayCardTypes.h>

#include <AppEnvironment.h>
#include <BoardTransfer.h>
#include <LibraryEditorModel.h>
#include <LibraryItemActions.h>
#include <LibraryItemList.h>
#include <LibraryItemListModel.h>
#include <LibrarySidebarModel.h>
#include <LibraryState.h>
#include <Scheduler.h>
#include <SettingsBackend.h>
#include <SettingsStore.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <cstdio>

namespace {

void writeQmlErrors(const QList<QQmlError>& errors) {
    for (const QQmlError& error : errors) {
        std::fprintf(stderr, "Tavrin: %s\n", error.toString().toUtf8().constData());
    }
}

}  // namespace

QmlLibraryController::QmlLibraryController(AppEnvironment& environment, Clipboard& clipboard,
                                           Scheduler& scheduler, TaskRunner& taskRunner,
                                           Dialogs dialogs, Desktop desktop, QObject* parent)
    : QObject(parent),
      m_env(&environment),
      m_clipboard(clipboard),
      m_scheduler(scheduler),
      m_taskRunner(taskRunner),
      m_dialogs(dialogs),
      m_desktop(std::move(desktop)) {}

QmlLibraryController::~QmlLibraryController() {
    // The environment still holds its stores while its controllers go: a pending edit is
    // written now.
    settle();
    // A task left in the scheduler would call back into this object after its destruction;
    // settle() has already saved what it was waiting to save.
    if (m_frameSaveTask != 0) m_scheduler.cancel(m_frameSaveTask);
    if (m_window) {
        // Hiding emits visibleChanged, whose handler calls the editor. Connections and filter are
        // removed first, so none of this object's handlers run during the teardown.
        m_window->disconnect(this);
        m_window->removeEventFilter(this);
        m_window->hide();
    }
    // The views go before the models they read, the engine before the window's items, and
    // each model before the ones it refers to.
    m_window.reset();
    m_engine.reset();
    // Open prompts answer their callers with none while those are still there.
    delete m_windowDialogs;
    delete m_fileDialogs;
    delete m_sidebar;
    delete m_transfer;
    delete m_preview;
    delete m_editor;
    delete m_actions;
    delete m_itemList;
    delete m_listDivider;
    delete m_sidebarDivider;
    delete m_state;
}

// The order follows the references: a model is made after those passed to its constructor,
// beginning with the shared m_state. Parenting alone would delete them only in the base class
// destructor, so a model added here that refers to another also needs its place in the
// destructor's list.
void QmlLibraryController::buildModels() {
    AppEnvironment& env = *m_env;
    m_texts = new LibraryTexts(env, this);
    m_icons = new IconTable(this);
    m_state = new LibraryState(this);
    m_itemList = new LibraryItemList(env, *m_state, this);
    m_actions = new LibraryItemActions(env, *m_state, m_clipboard, this);
    m_editor = new LibraryEditorModel(env, *m_state, m_scheduler, this);
    m_preview = new LibraryEditorPreview(*m_editor, env, this);
    m_windowDialogs = new LibraryWindowDialogs(this);
    m_fileDialogs = new WidgetFileDialogs(this);
    // Dialogs supplied by the caller take precedence. Otherwise m_windowDialogs serves as both
    // passphrase prompt and alert presenter, and m_fileDialogs picks files. They are chosen before
    // the transfer model is built, since it receives them as references.
    PassphrasePrompt& prompt = m_dialogs.passphrase ? *m_dialogs.passphrase : *m_windowDialogs;
    FileDialogs& files = m_dialogs.files ? *m_dialogs.files : *m_fileDialogs;
    AlertPresenter& alerts = m_dialogs.alerts ? *m_dialogs.alerts : *m_windowDialogs;
    m_transfer = new BoardTransfer(env, *m_state, prompt, files, alerts, m_taskRunner, this);
    m_sidebar = new LibrarySidebarModel(env, *m_state, *m_transfer, this);
    // Lets the sidebar have the editor's unsaved text written without knowing the editor. The
    // guarded pointer makes the callback do nothing once the editor is deleted.
    m_sidebar->setFlushPendingEdit([editor = QPointer<LibraryEditorModel>(m_editor)] {
        if (editor) editor->flushPendingSave();
    });
    m_sidebarDivider = new LibraryDivider(env.settings(), LibraryDivider::Pane::sidebar, this);
    m_listDivider = new LibraryDivider(env.settings(), LibraryDivider::Pane::list, this);

    // A hidden window reads nothing: every copy bumps the token, and the titled clips alone
    // are a walk through the whole history. show() reads the lists afresh anyway.
    connect(&env, &AppEnvironment::refreshTokenChanged, this, [this] {
        if (m_window && m_window->isVisible()) reload();
    });
    // The title is a plain string set by show(), so a language change has to set it again.
    connect(&env, &AppEnvironment::appLanguageChanged, this, [this] {
        if (m_window) m_window->setTitle(m_texts->t(QStringLiteral("Bibliothek")));
    });
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // Saves at quit without depending on when, or whether, this object is destroyed.
        connect(app, &QCoreApplication::aboutToQuit, this, &QmlLibraryController::settle);
    }
}

void QmlLibraryController::buildWindow() {
    m_engine = std::make_unique<QQmlEngine>();
    // Board items show copied content: nothing it names may be fetched. The factory keeps no
    // state and lives as long as the program.
    static LocalOnlyNetworkAccessFactory networkAccess;
    m_engine->setNetworkAccessManagerFactory(&networkAccess);
    // The engine takes ownership of both providers. They are added before the component is
    // created, so that the first picture requests already find them.
    m_engine->addImageProvider(IconTable::kProviderName, new IconImageProvider);
    m_engine->addImageProvider(LibraryEditorPreview::kImageProviderName,
                               m_preview->makeImageProvider());
    OverlayCardTypes::registerTypes();

    QQmlComponent component(m_engine.get(), kWindowUrl);
    // A component that is not ready at once leaves m_window null, and show() then returns without
    // a window. As m_built is set by then, later calls do not try again.
    if (!component.isReady()) {
        writeQmlErrors(component.errors());
        return;
    }
    // Initial properties are set before the bindings are first evaluated, so the views never see a
    // missing model. The names have to match the properties declared by the QML root.
    QObject* object = component.createWithInitialProperties({
        {QStringLiteral("state"), QVariant::fromValue<QObject*>(m_state)},
        {QStringLiteral("sidebar"), QVariant::fromValue<QObject*>(m_sidebar)},
        {QStringLiteral("itemList"), QVariant::fromValue<QObject*>(m_itemList)},
        {QStringLiteral("actions"), QVariant::fromValue<QObject*>(m_actions)},
        {QStringLiteral("editor"), QVariant::fromValue<QObject*>(m_editor)},
        {QStringLiteral("preview"), QVariant::fromValue<QObject*>(m_preview)},
        {QStringLiteral("transfer"), QVariant::fromValue<QObject*>(m_transfer)},
        {QStringLiteral("dialogs"), QVariant::fromValue<QObject*>(m_windowDialogs)},
        {QStringLiteral("sidebarDivider"), QVariant::fromValue<QObject*>(m_sidebarDivider)},
        {QStringLiteral("listDivider"), QVariant::fromValue<QObject*>(m_listDivider)},
        {QStringLiteral("texts"), QVariant::fromValue<QObject*>(m_texts)},
        {QStringLiteral("icons"), QVariant::fromValue<QObject*>(m_icons)},
    });
    auto* window = qobject_cast<QQuickWindow*>(object);
    // Covers both a failed creation, where the delete does nothing, and a root object that is not
    // a window.
    if (window == nullptr) {
        writeQmlErrors(component.errors());
        delete object;
        return;
    }
    // m_window owns the window; without this the JavaScript garbage collector could claim it as
    // well.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    m_window.reset(window);
    m_window->setMinimumSize(LibraryWindowPlacement::kMinimumSize);
    m_fileDialogs->setWindow(m_window.get());
    placeWindow();

    // Placing the window must not be saved as a move by the user: m_placing masks it, and the
    // handlers are connected only after the first placement. Changes to a hidden window are
    // ignored too.
    const auto moved = [this] {
        if (!m_placing && m_window->isVisible()) scheduleFrameSave();
    };
    connect(window, &QWindow::xChanged, this, moved);
    connect(window, &QWindow::yChanged, this, moved);
    connect(window, &QWindow::widthChanged, this, moved);
    connect(window, &QWindow::heightChanged, this, moved);
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (m_editor) m_editor->setShown(visible);
    });
    // Closing (its button, the window manager, close()): seen before the window goes.
    window->installEventFilter(this);
}

void QmlLibraryController::placeWindow() {
    m_placing = true;
    SettingsBackend& settings = m_env->settings().defaults();
    const QString key(LibraryWindowPlacement::kFrameKey);
    // A missing key is told apart from a stored text here, but a missing key, an unreadable text
    // and a frame off every screen all lead to the centred initial size.
    const std::optional<QString> stored =
        settings.hasStoredValue(key) ? std::optional(settings.stringValue(key)) : std::nullopt;
    const QList<QRect> areas = screens();
    if (const std::optional<QRect> frame = LibraryWindowPlacement::restoredFrame(stored, areas)) {
        m_window->setGeometry(*frame);
    } else {
        QScreen* primary = QGuiApplication::primaryScreen();
        // Screen areas supplied through m_desktop replace the real ones entirely: the first of
        // them stands in for the primary screen. The empty rectangle is used when there is no area
        // at all.
        const QRect area = !m_desktop.screens && primary ? primary->availableGeometry()
                           : areas.isEmpty()            ? QRect()
                                                        : areas.first();
        m_window->setGeometry(
            LibraryWindowPlacement::centredFrame(LibraryWindowPlacement::kInitialSize, area));
    }
    m_placing = false;
}

QList<QRect> QmlLibraryController::screens() const {
    if (m_desktop.screens) return m_desktop.screens();
    QList<QRect> areas;
    // The available geometry leaves out space reserved by the desktop, such as panels, so frames
    // are tested and centred within the usable part.
    for (QScreen* screen : QGuiApplication::screens()) areas.append(screen->availableGeometry());
    return areas;
}

void QmlLibraryController::show() {
    if (!m_env) return;
    if (!m_built) {
        // Set before building, so that the models and their connections are made only once,
        // whatever buildWindow() achieves.
        m_built = true;
        buildModels();
        buildWindow();
    }
    if (!m_window) return;
    m_window->setTitle(m_texts->t(QStringLiteral("Bibliothek")));
    // Read before the window is shown, so that it appears with current lists and not those from
    // its last closing.
    reload();
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

void QmlLibraryController::reload() {
    if (!m_env || !m_state || !m_window) return;
    ++m_reloadCount;
    m_state->reload(*m_env);
}

QQuickItem* QmlLibraryController::rootItem() const {
    if (!m_window) return nullptr;
    // Relies on the QML window exposing its top item in a property named "root"; without one the
    // conversion gives null.
    return m_window->property("root").value<QQuickItem*>();
}

void QmlLibraryController::scheduleFrameSave() {
    // Each change restarts the delay, so a drag that sends many positions writes the frame once,
    // after the last of them. Zero stands for no pending task, so the scheduler's ids are taken to
    // be non-zero.
    if (m_frameSaveTask != 0) m_scheduler.cancel(m_frameSaveTask);
    m_frameSaveTask = m_scheduler.schedule(
        std::chrono::milliseconds(kFrameSaveDelayMilliseconds), [this] {
            // Cleared first, because this task has run and its id must not be cancelled later.
            m_frameSaveTask = 0;
            saveFrame();
        });
}

void QmlLibraryController::saveFrame() {
    // A delayed save that fires after closing ends here; eventFilter() has already written the
    // frame.
    if (!m_env || !m_window || !m_window->isVisible()) return;
    m_env->settings().defaults().setValue(
        QString(LibraryWindowPlacement::kFrameKey),
        LibraryWindowPlacement::frameText(m_window->geometry()));
}

bool QmlLibraryController::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the close event before the window handles it, so the window is still visible
    // and saveFrame() does write. The open prompt is answered with none, and the event is then
    // passed on so that closing continues.
    if (watched == m_window.get() && event->type() == QEvent::Close) {
        saveFrame();
        if (m_windowDialogs) m_windowDialogs->cancelAll();
        if (m_editor) m_editor->flushPendingSave();
    }
    return QObject::eventFilter(watched, event);
}

void QmlLibraryController::settle() {
    // Runs at quit and again in the destructor, so both steps have to bear repetition: a second
    // saveFrame() writes the current frame again or skips a hidden window.
    if (m_editor) m_editor->flushPendingSave();
    saveFrame();
}
