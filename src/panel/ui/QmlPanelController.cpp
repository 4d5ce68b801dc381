/*
 * Owns the panel's window, its QML scene, the model behind it and the quick look, and takes them
 * between hidden and shown. Construction builds the model and a hidden window, then a timer starts
 * an unseen warm-up draw, which a show cuts short. A show notes the paste target before taking the
 * focus, places the window and signals the environment, on which the model resets itself. A hide
 * saves a changed frame, locks the boards and closes the secondary windows. Paste and quick look
 * requests come back from the model through the neighbours' handlers.
 */
#include "QmlPanelController.h"

#include "LocalOnlyNetworkAccessFactory.h"
#include "OverlayCardTypes.h"
#include "PanelImageProvider.h"
#include "PanelTexts.h"
#include "PanelWindowNeighbours.h"

#include <IconImageProvider.h>
#include <IconTable.h>

#include <DetachedOverlayPanel.h>
#include <FloatingPanel.h>
#include <QmlImportPreload.h>
#include <QuickLookPanel.h>

#include <AppEnvironment.h>
#include <CaptureMode.h>
#include <ClipStore.h>
#include <PanelModel.h>
#include <PanelPreview.h>
#include <PanelRowFormatter.h>
#include <PasteService.h>
#include <Scheduler.h>
#include <TextPieceStream.h>

#include <SettingsBackend.h>
#include <SettingsStore.h>

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QTimer>
#include <cstdio>

namespace {

void writeQmlErrors(const QQmlComponent& component) {
    for (const QQmlError& error : component.errors()) {
        std::fprintf(stderr, "Tavrin: %s\n", error.toString().toUtf8().constData());
    }
}

// Gives no value for a key that has none stored, which initialSize() answers with the default size
// and savedOrigin() with none, so that the panel is centred.
std::optional<QString> storedText(SettingsBackend& settings, const QString& key) {
    if (!settings.hasStoredValue(key)) {
        return std::nullopt;
    }
    return settings.stringValue(key);
}

}  // namespace

QmlPanelController::QmlPanelController(AppEnvironment& environment, WindowSystem& windowSystem,
                                       Scheduler& scheduler, TaskRunner& taskRunner,
                                       Desktop desktop, QObject* parent)
    : QObject(parent),
      m_env(&environment),
      m_windowSystem(windowSystem),
      m_scheduler(scheduler),
      m_desktop(std::move(desktop)) {
    // Built before the model, which takes it by reference. The handlers lead the model's requests
    // back into this object.
    m_neighbours = std::make_unique<PanelWindowNeighbours>(
        [this](const ClipItem& clip, bool plain, PanelNeighbours::PasteDone done) {
            paste(clip, plain, std::move(done));
        },
        [this](const ClipItem& clip, bool plain, PanelNeighbours::PasteDone done) {
            pasteKeepingOpen(clip, plain, std::move(done));
        },
        [this](const ClipItem& clip) { toggleQuickLook(clip); },
        [this] { return QPointF(mousePosition()); });
    m_model = std::make_unique<PanelModel>(environment, *m_neighbours, scheduler, taskRunner,
                                           m_desktop.clock);
    m_formatter = new PanelRowFormatter(m_desktop.clock, this);
    m_icons = new IconTable(this);
    m_texts = new PanelTexts(environment, this);
    connect(&environment, &AppEnvironment::captureModeChanged, this,
            &QmlPanelController::captureModeChanged);
    connect(&environment, &AppEnvironment::displayFontSizeChanged, this,
            &QmlPanelController::displayFontSizeChanged);
    if (m_desktop.compositor) {
        connect(m_desktop.compositor.data(), &CompositorWatch::compositingChanged, this,
                [this](bool compositing) {
                    // The card was given `rounded` as an initial value, not as a binding, so a
                    // later change has to be pushed to it.
                    if (m_quickLookCard) {
                        m_quickLookCard->setProperty("rounded", compositing);
                    }
                    if (m_overlayRoot) {
                        m_overlayRoot->setProperty("compositing", compositing);
                    }
                    emit compositingChanged();
                });
    }
    if (m_desktop.colorScheme) {
        connect(m_desktop.colorScheme.data(), &ColorSchemeSource::schemeChanged, this,
                &QmlPanelController::colorSchemeChanged);
    }
    connect(m_model.get(), &PanelModel::overlayChanged, this,
            &QmlPanelController::syncDetachedOverlay);

    // The size is settled here; the place of a show is worked out in showPanel(), from the screens
    // and the mouse of that moment.
    buildWindow(PanelPlacement::initialSize(
        storedText(environment.settings().defaults(), PanelPlacement::kSavedSizeKey)));
    // Off the launch path, and after what is already waiting: queued once the time is up, so
    // that a hot key read in the same turn of the event loop shows the panel first (a show
    // makes the warm-up needless).
    QTimer::singleShot(kWarmUpDelayMilliseconds, this, [this] {
        QMetaObject::invokeMethod(this, &QmlPanelController::warmUp, Qt::QueuedConnection);
    });
}

QmlPanelController::~QmlPanelController() {
    *m_alive = false;
    endSigningHold();
    finishWarmUp();
    closeQuickLook();
    closeOverlayPanel(false);
    // Held weakly: a window that has already gone reads as null, and deleting null does nothing.
    for (const QPointer<DetachedOverlayPanel>& closing : m_closingOverlayWindows) {
        delete closing.data();
    }
    if (m_window) {
        // Unhooked before hide(), so that the loss of focus it brings does not ask an object under
        // destruction to close or cancel.
        m_window->removeEventFilter(this);
        m_window->onCancel = nullptr;
        m_window->onEscape = nullptr;
        m_window->shouldCloseOnResign = nullptr;
        m_window->hide();
    }
    // The views go before the model they read, and the engine before the window's items.
    delete m_root.data();
    m_window.reset();
    m_engine.reset();
}

// The types are registered before the preload of the root view begins, as buildWindow() does
// before loading the same URL. The caller owns the preload it gets.
std::unique_ptr<QmlImportPreload> QmlPanelController::preloadViews() {
    OverlayCardTypes::registerTypes();
    return std::make_unique<QmlImportPreload>(kRootUrl);
}

QStringList QmlPanelController::fontFamilies() {
    return {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans Condensed"),
            QStringLiteral("DejaVu Sans Mono")};
}

// Loads the root view into a new, hidden FloatingPanel. When the view cannot be loaded or created,
// the errors go to stderr and m_window stays empty, a state the other methods test for. The window
// is handed to m_window as the last step, so a build that stops early leaves no half-prepared
// window behind.
void QmlPanelController::buildWindow(QSize size) {
    m_engine = std::make_unique<QQmlEngine>();
    // The views show copied content: nothing it names may be fetched. The factory keeps no
    // state and lives as long as the program.
    static LocalOnlyNetworkAccessFactory networkAccess;
    // Set before anything is loaded, since the engine takes its network managers from the factory
    // it has when it first needs one.
    m_engine->setNetworkAccessManagerFactory(&networkAccess);
    // The engine takes ownership of both providers. The second is given the model, so the engine
    // has to be gone before the model is; the destructor resets it by hand.
    m_engine->addImageProvider(IconTable::kProviderName, new IconImageProvider);
    m_engine->addImageProvider(PanelImageProvider::kProviderName,
                               new PanelImageProvider(*m_model));

    OverlayCardTypes::registerTypes();
    QQmlComponent component(m_engine.get(), kRootUrl);
    if (!component.isReady()) {
        writeQmlErrors(component);
        return;
    }
    auto window = std::make_unique<FloatingPanel>();
    window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setColor(Qt::transparent);
    window->setTitle(QStringLiteral("Tavrin"));
    window->resize(size);
    window->setMinimumSize(PanelPlacement::kMinimumSize);

    // Created in two steps: the initial properties and the parent item are set between
    // beginCreate() and completeCreate(), so the bindings find them at their first evaluation.
    QObject* object = component.beginCreate(m_engine->rootContext());
    auto* root = qobject_cast<QQuickItem*>(object);
    if (root == nullptr) {
        writeQmlErrors(component);
        // Either null, after a failed creation, or a root that is no QQuickItem.
        delete object;
        return;
    }
    component.setInitialProperties(root, {
        {QStringLiteral("panel"), QVariant::fromValue(m_model.get())},
        {QStringLiteral("formatter"), QVariant::fromValue(m_formatter)},
        {QStringLiteral("icons"), QVariant::fromValue(m_icons)},
        {QStringLiteral("texts"), QVariant::fromValue(m_texts)},
        {QStringLiteral("controller"), QVariant::fromValue(static_cast<QObject*>(this))},
    });
    root->setParentItem(window->contentItem());
    component.completeCreate();
    // Errors at this point are reported, but the window is kept.
    if (!component.errors().isEmpty()) {
        writeQmlErrors(component);
    }
    // setParentItem() puts the root into the scene without giving it an owner. With CppOwnership
    // the QML engine's garbage collector leaves it alone, and the destructor deletes it through
    // m_root.
    QQmlEngine::setObjectOwnership(root, QQmlEngine::CppOwnership);
    m_root = root;

    window->onCancel = [this, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.expired()) {
            hidePanel();
        }
    };
    window->onEscape = [this] { handleEscape(); };
    window->shouldCloseOnResign = [this] { return shouldClosePanelOnResign(); };
    window->installEventFilter(this);
    // Ctrl may have been pressed or let go while another window had the keyboard, and no key event
    // told of it here.
    connect(window.get(), &QWindow::activeChanged, this, [this] {
        if (m_window && m_window->isActive()) followHeldModifiers();
    });
    // Queued: a render thread may swap the frame.
    m_firstFrame = connect(
        window.get(), &QQuickWindow::frameSwapped, this,
        [this] {
            // Drops its own connection, so that later frames do not announce the first one again.
            disconnect(m_firstFrame);
            m_hasDrawn = true;
            emit hasDrawnChanged();
        },
        Qt::QueuedConnection);
    m_window = std::move(window);
}

// Draws the panel once, almost wholly off screen, so that its views exist before the first real
// show. It ends in finishWarmUp(), called by a drawn frame, by the timeout or by a show, whichever
// comes first. It counts as done as well when there is no window or no suitable screen corner, and
// is not tried again.
void QmlPanelController::warmUp() {
    if (m_warmUpDone || m_warmingUp) {
        return;
    }
    if (!m_window) {
        m_warmUpDone = true;
        return;
    }
    // The rows of the first show are (mostly) these, shown as a show shows them: their views,
    // the selection's preview and the focused search field are made now and kept.
    m_model->rehearseShow();
    // On a lone screen of 1920 by 1080 at (0, 0) this is (1919, 1079): the panel's top-left pixel
    // lies on the screen's last one.
    const std::optional<QPoint> origin = PanelPlacement::warmUpOrigin(m_window->size(), screens());
    if (!origin) {
        m_warmUpDone = true;
        return;
    }
    m_warmingUp = true;
    // Kept for finishWarmUp() to put back; with the flags set below the panel could take neither
    // focus nor input.
    m_flagsBeforeWarmUp = m_window->flags();
    // Unmanaged, so that no window manager moves it onto the screen or gives it the keyboard.
    // The one pixel on the screen is the panel's corner (transparent where a compositor runs).
    m_window->setFlags(m_flagsBeforeWarmUp | Qt::X11BypassWindowManagerHint |
                       Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
    m_window->setPosition(*origin);
    const auto endWithNextFrame = [this] {
        // Lets go of the connection to hasDrawnChanged before the handle is reused, since
        // finishWarmUp() disconnects just the one stored in it.
        disconnect(m_warmUpFrame);
        m_warmUpFrame = connect(m_window.get(), &QQuickWindow::frameSwapped, this,
                                &QmlPanelController::finishWarmUp, Qt::QueuedConnection);
    };
    if (m_hasDrawn) {
        endWithNextFrame();
    } else {
        // The window's first frame has the views make what that frame does without (the
        // preview, the overlay cards, the scroll bar); the warm-up ends with a frame drawn after
        // that, so that those are drawn once too before the first show.
        m_warmUpFrame = connect(this, &QmlPanelController::hasDrawnChanged, this, endWithNextFrame);
    }
    // Ends the warm-up even when no frame is ever swapped. If it has ended by then, the test of
    // m_warmingUp turns this call into a no-op.
    QTimer::singleShot(kWarmUpTimeoutMilliseconds, this, &QmlPanelController::finishWarmUp);
    m_window->show();
}

void QmlPanelController::finishWarmUp() {
    if (!m_warmingUp) {
        return;
    }
    m_warmingUp = false;
    m_warmUpDone = true;
    disconnect(m_warmUpFrame);
    if (m_window) {
        // Hidden before the flags change, so that the window is not seen with its ordinary flags
        // at the warm-up's place.
        m_window->hide();
        m_window->setFlags(m_flagsBeforeWarmUp);
    }
}

// Reached from the show's frame, from a hide and from the destructor; a repeated call finds
// nothing left to release.
void QmlPanelController::endSigningHold() {
    disconnect(m_signingHoldFrame);
    m_signingHold.reset();
}

FloatingPanel* QmlPanelController::window() const {
    return m_window.get();
}

bool QmlPanelController::isPanelVisible() const {
    return m_isVisible;
}

// Ends a running warm-up first, which hides the window and gives it back its normal flags. Only
// then is the window placed, shown and activated, and the environment told.
void QmlPanelController::showPanel() {
    finishWarmUp();
    // Set even if no warm-up ever began, so that one still waiting on its timer does not move a
    // panel already in use.
    m_warmUpDone = true;
    if (m_env && m_window) {
        // Right after the start, the signing of the search index would take every core while
        // this show makes and draws its rows: it waits for the show's frame.
        m_signingHold = m_env->store().holdSigning();
        // Still connected when this show comes before the last one's frame; overwriting the handle
        // would leave that connection with nothing to drop it by.
        disconnect(m_signingHoldFrame);
        m_signingHoldFrame = connect(m_window.get(), &QQuickWindow::frameSwapped, this,
                                     &QmlPanelController::endSigningHold, Qt::QueuedConnection);
    }
    // Taken before the panel appears, which becomes the active window itself.
    m_pasteTarget = m_windowSystem.frontmostWindow();

    if (m_window) {
        const QSize size = m_window->size();
        // The saved place is tried first, then the centre of the screen under the mouse or of the
        // primary one. With no such screen the window keeps the position it has.
        std::optional<QPoint> origin;
        if (m_env) {
            origin = PanelPlacement::savedOrigin(
                storedText(m_env->settings().defaults(), PanelPlacement::kSavedOriginKey), size,
                screens());
        }
        if (!origin) {
            origin = PanelPlacement::centredOrigin(mousePosition(), size, screens(),
                                                   primaryScreen());
        }
        if (origin) {
            m_window->setPosition(*origin);
        }
        // Read back from the window after placing it: hidePanel() compares against these to tell
        // whether the user changed the frame. forgetUserMove() makes wasMovedByUser() speak of
        // this show alone.
        m_originAtShow = m_window->position();
        m_sizeAtShow = m_window->size();
        m_window->forgetUserMove();
        m_window->show();
        m_window->requestActivate();
    }
    // Set before the signals below, so that their receivers already find the panel visible.
    m_isVisible = true;
    if (m_env) {
        m_env->markPanelOpened();
        // The model resets itself on this (search, filters, selection of the first row).
        emit m_env->panelDidShow();
    }
    // Comes after panelDidShow, on which the model resets itself, so that the focus is set on the
    // fresh state.
    m_model->setSearchFocused(true);
    emit didShow();
}

// May be called while the panel is already hidden: the frame is then not saved, but the boards are
// still locked and the secondary windows closed.
void QmlPanelController::hidePanel() {
    if (m_window && m_env && m_isVisible) {
        SettingsBackend& settings = m_env->settings().defaults();
        // Only a move of the user's is kept. The position Qt reports may be stale or, under a
        // reparenting window manager, briefly the window's place inside its frame; the place
        // on the screen is asked of the display server.
        if (m_window->wasMovedByUser()) {
            const QPoint origin = m_window->mapToGlobal(QPoint(0, 0));
            // Shown at (100, 100) and dragged to (140, 120), the panel stores "{140, 120}".
            // Dragged back to where it started, it stores nothing, and a panel placed by centring
            // goes on being centred.
            if (origin != m_originAtShow) {
                settings.setValue(PanelPlacement::kSavedOriginKey,
                                  PanelPlacement::pointText(origin));
            }
        }
        // An unchanged size is not written, so a panel at the default size does not turn that
        // default into a saved value.
        if (m_window->size() != m_sizeAtShow) {
            settings.setValue(PanelPlacement::kSavedSizeKey,
                              PanelPlacement::sizeText(m_window->size()));
        }
    }
    // Unlocking lasts for one showing: a hide takes it back. The test spares setting a list that
    // is already empty.
    if (m_env && !m_env->unlockedBoardIDs().isEmpty()) {
        m_env->setUnlockedBoardIDs({});
    }
    // Cleared before the quick look is closed, because closeQuickLook() gives the focus back to a
    // panel that still counts as visible, and this one is about to go.
    m_isVisible = false;
    endSigningHold();
    if (m_env) {
        // The model, connected to it, stops its ages and drops unlock answers still to come.
        emit m_env->panelDidHide();
    } else {
        // With the environment gone there is no signal to reach the model, so it is told directly.
        m_model->panelDidHide();
    }
    closeQuickLook();
    // The overlay itself stays as it is: the next show resets it.
    closeOverlayPanel(false);
    if (m_window) {
        m_window->hide();
    }
}

// Hides the panel before the paste begins, so that it no longer holds the keyboard the target
// needs. The callback captures `done` and not this object, so it can run after the controller has
// gone.
void QmlPanelController::paste(const ClipItem& clip, bool asPlainText,
                               PanelNeighbours::PasteDone done) {
    const std::optional<WindowSystem::WindowHandle> target = m_pasteTarget;
    hidePanel();
    if (!m_env) {
        if (done) done(PasteOutcome::failed);
        return;
    }
    m_env->pasteService().paste(clip, asPlainText, target,
                                [done = std::move(done)](PasteOutcome outcome) {
                                    if (done) done(outcome);
                                });
}

// Pastes into the window that was in front at the last show while the panel stays up.
// m_isPastingWithPanelOpen keeps shouldClosePanelOnResign() at false while the focus is away. A
// paste that did not succeed clears it at once, a successful one after the delay, when the panel
// asks for the focus again.
void QmlPanelController::pasteKeepingOpen(const ClipItem& clip, bool asPlainText,
                                          PanelNeighbours::PasteDone done) {
    if (!m_env) {
        if (done) done(PasteOutcome::failed);
        return;
    }
    m_isPastingWithPanelOpen = true;
    std::weak_ptr<bool> alive = m_alive;
    m_env->pasteService().paste(
        clip, asPlainText, m_pasteTarget,
        [this, alive, done = std::move(done)](PasteOutcome outcome) {
            // The paste may finish after this object has gone: the outcome is still passed on, but
            // no member is touched.
            if (alive.expired()) {
                if (done) done(outcome);
                return;
            }
            // The target may have had the keyboard meanwhile, so a change of Ctrl could have gone
            // unseen here.
            followHeldModifiers();
            if (outcome != PasteOutcome::pasted) {
                m_isPastingWithPanelOpen = false;
            } else {
                if (m_env) m_env->markPasteTried();
                m_scheduler.schedule(
                    std::chrono::milliseconds(kKeepOpenRefocusMilliseconds), [this, alive] {
                        if (alive.expired()) return;
                        // If the panel was hidden during the delay, the focus stays where it is;
                        // the flag is cleared either way.
                        if (m_isVisible && m_window) {
                            m_window->requestActivate();
                        }
                        m_isPastingWithPanelOpen = false;
                    });
            }
            if (done) done(outcome);
        });
}

void QmlPanelController::followHeldModifiers() {
    // queryKeyboardModifiers() asks the window system for the present state; keyboardModifiers()
    // would give that of the last event this program received, which is out of date after another
    // window had the keyboard.
    const Qt::KeyboardModifiers held = m_desktop.keyboardModifiers
                                           ? m_desktop.keyboardModifiers()
                                           : QGuiApplication::queryKeyboardModifiers();
    m_model->setCommandHeld(held.testFlag(Qt::ControlModifier));
}

// Asked when the panel loses the focus; true hides it. The cases answered with false are those
// where the focus leaves although the panel is still in use: an open quick look, an active
// overlay, a pending authentication and a paste that keeps the panel open.
bool QmlPanelController::shouldClosePanelOnResign() const {
    if (isQuickLookVisible()) {
        return false;
    }
    if (m_env && m_env->panelOverlayActive()) {
        return false;
    }
    // The authentication dialog has the keyboard while the owner is asked.
    if (m_model->isAwaitingOwnerAuth()) {
        return false;
    }
    return !m_isPastingWithPanelOpen && m_isVisible;
}

// Closes one layer for each key press, the topmost first. With an overlay open during a rename,
// the first press goes to the overlay and leaves the rename alone.
void QmlPanelController::handleEscape() {
    if (m_model->hasOverlay()) {
        m_model->closeOverlay();
    } else if (m_model->renamingCollectionActive()) {
        m_model->cancelCollectionRename();
    } else {
        hidePanel();
    }
}

// Closes a visible quick look whatever clip is asked for, else builds a new one. It is loaded with
// the panel's engine, so the same image providers and the same network restriction apply to it.
void QmlPanelController::toggleQuickLook(const ClipItem& clip) {
    if (isQuickLookVisible()) {
        closeQuickLook();
        return;
    }
    // A quick look that was hidden without being closed is still held in m_quickLook; it is
    // dropped before its replacement is built.
    closeQuickLook();
    if (!m_engine) {
        return;
    }
    QQmlComponent component(m_engine.get(), kQuickLookUrl);
    if (!component.isReady()) {
        writeQmlErrors(component);
        return;
    }
    const QRect area = availableAreaOfPanel();
    // The fallback area of 1200 by 800 gives 660 by 560. An area of 1920 by 1040 would give 1056
    // by 728 and is held to the maximum of 860 by 680.
    const QSize size = PanelPlacement::quickLookSize(area);
    auto window = std::make_unique<QuickLookPanel>();
    window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setColor(Qt::transparent);
    window->resize(size);
    QObject* object = component.beginCreate(m_engine->rootContext());
    auto* card = qobject_cast<QQuickItem*>(object);
    if (card == nullptr) {
        writeQmlErrors(component);
        delete object;
        return;
    }
    const std::optional<DisplayItem> selected = m_model->selectedItem();
    const QString rowID = selected ? selected->id : QString();
    component.setInitialProperties(card, {
        {QStringLiteral("rounded"), isCompositing()},
        {QStringLiteral("presentation"),
         QVariant::fromValue(m_model->preview()->quickLookPresentation(clip, rowID))},
        {QStringLiteral("icons"), QVariant::fromValue(m_icons)},
        {QStringLiteral("texts"), QVariant::fromValue(m_texts)},
        {QStringLiteral("preview"), QVariant::fromValue(m_model->preview())},
    });
    card->setParentItem(window->contentItem());
    component.completeCreate();
    // Makes the window the card's owner as well as its place on screen, so the card is deleted
    // along with it.
    card->setParent(window.get());
    m_quickLookCard = card;
    // Centred over the panel where there is one, else over the free area itself.
    const QRect anchor = m_window ? m_window->geometry() : area;
    window->setPosition(PanelPlacement::centredWithin(anchor, size, area));
    window->onClose = [this, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.expired()) closeQuickLook();
    };
    // Stored before it is shown and activated, so that isQuickLookVisible() already holds when the
    // panel loses the focus to it; otherwise shouldClosePanelOnResign() could have the panel
    // hidden.
    m_quickLook = std::move(window);
    m_quickLook->show();
    m_quickLook->requestActivate();
}

void QmlPanelController::closeQuickLook() {
    if (!m_quickLook) {
        return;
    }
    // Moved out of the member first: a call that arrives while the window is hiding finds no quick
    // look and returns. Clearing onClose keeps the hide from reporting a close already under way.
    std::unique_ptr<QuickLookPanel> window = std::move(m_quickLook);
    window->onClose = nullptr;
    window->hide();
    window.reset();
    if (m_isVisible && m_window) {
        m_window->requestActivate();
    }
}

bool QmlPanelController::isQuickLookVisible() const {
    return m_quickLook && m_quickLook->isVisible();
}

bool QmlPanelController::showsPreview(double areaWidth) const {
    return PanelPlacement::showsPreview(areaWidth);
}

// In an area of 700, a fraction of 0.7 asks for 490 and gets 400, which leaves the preview its
// 300. An area of 600 has no preview, and the list takes all of it.
double QmlPanelController::listWidth(double areaWidth, double listFraction) const {
    return PanelPlacement::listWidth(areaWidth, listFraction);
}

QString QmlPanelController::captureModeRaw() const {
    return m_env ? CaptureModes::rawValue(m_env->captureMode()) : QString();
}

// Without a compositor watch the answer is true, so the quick look is rounded by default.
bool QmlPanelController::isCompositing() const {
    return m_desktop.compositor.isNull() || m_desktop.compositor->isCompositing();
}

QString QmlPanelController::colorSchemeName() const {
    // Without a colour scheme source the light look is used.
    const bool dark = m_desktop.colorScheme && m_desktop.colorScheme->isDark();
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

double QmlPanelController::backdropTintOpacity() const {
    const bool dark = m_desktop.colorScheme && m_desktop.colorScheme->isDark();
    return dark ? kDarkBackdropTintOpacity : kLightBackdropTintOpacity;
}

double QmlPanelController::displayFontSize() const {
    return m_env ? m_env->displayFontSize() : AppEnvironment::kInitialDisplayFontSize;
}

// Sees the window's key events before the window handles them; returning true ends them here. For
// the Ctrl key itself, press or release decides the badges, because the modifiers of such an event
// may still describe the state before it.
bool QmlPanelController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window.get()) {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Asked for presses and releases alike, before any early return, so that the tracker
            // sees the whole sequence.
            const bool repeated = m_keyRepeats.isRepeat(*key);
            // Ctrl plays the part of Command: the shortcut badges follow it at once.
            m_model->setCommandHeld(key->key() == Qt::Key_Control
                                        ? event->type() == QEvent::KeyPress
                                        : key->modifiers().testFlag(Qt::ControlModifier));
            if (event->type() == QEvent::KeyPress &&
                m_model->handlePlainDeleteKey(key->key(), int(key->modifiers()), repeated,
                                              m_isVisible)) {
                return true;
            }
            // Holding a key down can produce releases between its repeats; those are kept from the
            // model, which is to hear of the key really being let go.
            if (event->type() == QEvent::KeyRelease && !repeated &&
                m_model->handleKeyRelease(key->key())) {
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

QList<PanelPlacement::Screen> QmlPanelController::screens() const {
    if (m_desktop.screens) {
        return m_desktop.screens();
    }
    QList<PanelPlacement::Screen> result;
    for (const QScreen* screen : QGuiApplication::screens()) {
        result.append({screen->geometry(), screen->availableGeometry()});
    }
    return result;
}

// An index into the list screens() returns, so a replacement for one of the two has to match the
// other.
int QmlPanelController::primaryScreen() const {
    if (m_desktop.primaryScreen) {
        return m_desktop.primaryScreen();
    }
    // indexOf() gives -1 when there is no primary screen, the value centredOrigin() takes to mean
    // none.
    return int(QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen()));
}

QPoint QmlPanelController::mousePosition() const {
    return m_desktop.mousePosition ? m_desktop.mousePosition() : QCursor::pos();
}

// The panel belongs to the screen that holds its centre. Between two screens 1920 wide, a panel
// 720 wide at x = 1500 has its centre at 1859 and counts for the left one. With the centre on no
// screen the primary one is taken, and without that the fixed fallback area.
QRect QmlPanelController::availableAreaOfPanel() const {
    const QList<PanelPlacement::Screen> all = screens();
    if (m_window) {
        for (const PanelPlacement::Screen& screen : all) {
            if (screen.frame.contains(m_window->geometry().center())) {
                return screen.available;
            }
        }
    }
    const int primary = primaryScreen();
    if (primary >= 0 && primary < all.size()) {
        return all[primary].available;
    }
    return PanelPlacement::kFallbackArea;
}
