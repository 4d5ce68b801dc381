/*
 * Keeps a tray icon, its menu and the program's messages in step with the environment. Environment
 * signals lead either to a rebuild of the menu rows, gathered into one per event loop turn, or to
 * a new icon, which may bounce. m_rows describes what the menu displays and m_state what its
 * commands act on; both are renewed by rebuildMenu(). Chosen entries and shortcut keys end in the
 * same m_actions.perform(). Without a tray the same menu hangs on a button in a small window, and
 * messages use windows in place of balloons.
 */
#include "TrayController.h"

#include <AppEnvironment.h>
#include <HotKeys.h>
#include <IconImageProvider.h>
#include <IconTable.h>
#include <NoticeWindow.h>
#include <PasteStackController.h>
#include <SettingsStore.h>
#include <TrayIconPainter.h>
#include <UpdateChecker.h>

#include <AppLanguage.h>

#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QHash>
#include <QDesktopServices>
#include <QLabel>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <cstdio>

namespace {

// How long a balloon waits for the tray host to give the icon its place: 5 s in steps of 100 ms.
constexpr int kBalloonPlaceStep = 100;
constexpr int kBalloonPlaceTries = 50;

// How far the icon rises in the frames of one bounce, as a share of its size.
constexpr std::array<qreal, 6> kBounceLifts = {0.10, 0.16, 0.10, 0.0, 0.05, 0.0};

// Keys are the German texts themselves, decoded as UTF-8 so that umlauts and dashes match.
QString localizedText(const char* key, AppLanguage language) {
    return localized(QString::fromUtf8(key), language);
}

}  // namespace

TrayController::TrayController(AppEnvironment& environment, WindowSystem& windowSystem,
                               HotKeys* hotKeys, Callbacks callbacks, QObject* parent)
    : QObject(parent), m_environment(environment), m_hotKeys(hotKeys),
      m_callbacks(std::move(callbacks)),
      m_actions(environment, windowSystem,
                MenuActions::Callbacks{m_callbacks.openSettings, [this] { checkForUpdates(); },
                                       m_callbacks.quit,
                                       [this](const QString& text) { showMessage(text, true); }}),
      m_iconState(environment.pasteStack().isActive(), environment.captureMode(),
                  environment.captureBump()),
      m_menu(std::make_unique<QMenu>()), m_trayIcon(new QSystemTrayIcon(this)),
      m_bounceTimer(new QTimer(this)) {
    m_bounceTimer->setInterval(kBounceFrameMilliseconds);
    connect(m_bounceTimer, &QTimer::timeout, this, &TrayController::showBounceFrame);

    // A closed menu does not follow the refresh token, so it catches up here, just before it
    // appears.
    connect(m_menu.get(), &QMenu::aboutToShow, this, &TrayController::rebuildMenu);
    // On the application object the filter sees the events of every window on this thread, which
    // is why eventFilter() sorts out all but key presses to windows.
    QCoreApplication::instance()->installEventFilter(this);
    m_trayIcon->setContextMenu(m_menu.get());
    m_trayIcon->setToolTip(QStringLiteral("Tavrin"));
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &TrayController::iconActivated);
    if (m_hotKeys != nullptr) {
        connect(m_hotKeys, &HotKeys::shortcutChanged, this, &TrayController::scheduleRebuild);
    }

    // Every stored copy changes the token: the clips and boards it stands for are read for an
    // open menu only (a closed one reads them as it opens), so a copy costs the main thread no
    // read of the database, which may wait for the capture writer's write.
    connect(&environment, &AppEnvironment::refreshTokenChanged, this, [this] {
        if (m_menu->isVisible()) scheduleRebuild();
    });
    // These changes rebuild the menu even while it is closed, unlike the refresh token above.
    for (auto signal : {&AppEnvironment::captureModeChanged,
                        &AppEnvironment::accessibilityGrantedChanged,
                        &AppEnvironment::activeContextGroupIDChanged,
                        &AppEnvironment::pasteStackChanged, &AppEnvironment::appLanguageChanged,
                        &AppEnvironment::historySaveFailingChanged}) {
        connect(&environment, signal, this, &TrayController::scheduleRebuild);
    }
    for (auto signal : {&AppEnvironment::captureBumpChanged, &AppEnvironment::captureModeChanged,
                        &AppEnvironment::pasteStackChanged,
                        &AppEnvironment::historySaveFailingChanged}) {
        connect(&environment, signal, this, &TrayController::updateIcon);
    }
    // Queued: start() may announce before the event loop runs and the icon sits in the tray.
    connect(
        &environment, &AppEnvironment::userNotice, this,
        [this](const QString& text) { showNotice(text, true); }, Qt::QueuedConnection);
    connect(&environment, &AppEnvironment::historySaveFailingChanged, this,
            &TrayController::tellHistorySaveFailure);
    // Fills m_state as well, which eventFilter() passes on even if the menu was never opened.
    rebuildMenu();
    // The warning is part of the icon, so it has to be set before the first one is drawn.
    m_iconState.setWarning(environment.historySaveFailing());
    showIcon(m_iconState.symbol(), 0);
}

TrayController::~TrayController() {
    // The icon is a child object and is deleted after the members, so it would outlive the menu it
    // points to.
    m_trayIcon->setContextMenu(nullptr);
}

void TrayController::show() {
    // Asked anew on every call, so a later show() can find a tray that was absent before.
    m_usesTray = QSystemTrayIcon::isSystemTrayAvailable();
    if (m_usesTray) {
        m_trayIcon->show();
        return;
    }
    // Built once and kept. The button borrows the menu the tray would have used, so rebuilds reach
    // it without further work.
    if (!m_fallbackWindow) {
        m_fallbackWindow = std::make_unique<QWidget>();
        m_fallbackWindow->setWindowTitle(QStringLiteral("Tavrin"));
        m_fallbackWindow->setWindowIcon(iconFor(m_iconState.symbol(), 0));
        auto* layout = new QVBoxLayout(m_fallbackWindow.get());
        m_fallbackNote = new QLabel;
        m_fallbackNote->setWordWrap(true);
        layout->addWidget(m_fallbackNote);
        m_fallbackButton = new QPushButton;
        m_fallbackButton->setMenu(m_menu.get());
        layout->addWidget(m_fallbackButton);
        translateFallbackWindow();
        connect(&m_environment, &AppEnvironment::appLanguageChanged, this,
                &TrayController::translateFallbackWindow);
    }
    m_fallbackWindow->show();
}

// Needs the label and the button, so it is called and connected only after show() has made them.
void TrayController::translateFallbackWindow() {
    const AppLanguage language = m_environment.appLanguage();
    m_fallbackNote->setText(
        localizedText("Kein Infobereich gefunden – das Menü von Tavrin ist hier.", language));
    m_fallbackButton->setText(localizedText("Menü", language));
}

void TrayController::iconActivated(QSystemTrayIcon::ActivationReason reason) {
    // The right click (Context) opens the context menu through the tray itself; a double click
    // comes after a first click that already opened the menu.
    if (reason != QSystemTrayIcon::Trigger || m_menu->isVisible()) {
        return;
    }
    // popup() returns at once and leaves the event loop running, so updates still reach the open
    // menu.
    m_menu->popup(QCursor::pos());
}

// Gathers a burst of signals: three changes in one turn of the event loop start one timer and
// cause one rebuild.
void TrayController::scheduleRebuild() {
    if (m_rebuildPending) {
        return;
    }
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        // The menu may have opened in the meantime and rebuilt itself, which clears the flag and
        // leaves nothing to do here.
        if (m_rebuildPending) {
            rebuildMenu();
        }
    });
}

// Does the least work that brings the menu up to date: nothing when the rows are equal, new texts
// and marks when only the contents differ, and a full refill when the layout changed.
void TrayController::rebuildMenu() {
    m_rebuildPending = false;
    // Renewed even when the rows turn out equal, so that commands act on current data.
    m_state = MenuState::read(m_environment, m_hotKeys);
    std::vector<MenuRow> rows = MenuModel::build(m_state);
    if (m_menuBuilt && rows == m_rows) {
        return;
    }
    if (m_menuBuilt && sameLayout(rows, m_rows)) {
        // updateRows() compares with the old rows, so m_rows is replaced only afterwards.
        updateRows(*m_menu, rows, m_rows);
        m_rows = std::move(rows);
        return;
    }
    m_rows = std::move(rows);
    m_menuBuilt = true;

    m_menu->clear();
    // Each picker's options form one exclusive group; a section title or submenu starts a new one.
    std::function<void(QMenu&, const std::vector<MenuRow>&, const RowPath&)> fill =
        [&](QMenu& menu, const std::vector<MenuRow>& entries, const RowPath& above) {
            QActionGroup* group = nullptr;
            for (std::size_t index = 0; index < entries.size(); ++index) {
                const MenuRow& row = entries[index];
                // The path holds one index per level: the third entry of the submenu in row 5 has
                // the path {5, 2}. Separators and titles count too, because every row adds exactly
                // one action; updateRows() relies on the same pairing.
                RowPath path = above;
                path.push_back(index);
                switch (row.kind) {
                case MenuRow::Kind::separator:
                    menu.addSeparator();
                    group = nullptr;
                    continue;
                case MenuRow::Kind::section:
                    menu.addSection(row.text);
                    group = nullptr;
                    continue;
                case MenuRow::Kind::text: {
                    QAction* action = menu.addAction(row.text);
                    action->setEnabled(false);
                    continue;
                }
                case MenuRow::Kind::submenu: {
                    QMenu* submenu = menu.addMenu(row.text);
                    fill(*submenu, row.children, path);
                    group = nullptr;
                    continue;
                }
                case MenuRow::Kind::action:
                    break;
                }
                QAction* action = menu.addAction(actionText(row));
                if (!row.symbol.isEmpty()) action->setIcon(menuSymbol(row.symbol));
                if (row.checkable) {
                    // The first checkable row after a break opens a group and the following ones
                    // join it. A separator between two pickers therefore keeps a choice in one
                    // from unchecking the other.
                    if (group == nullptr) {
                        group = new QActionGroup(&menu);
                        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
                    }
                    action->setCheckable(true);
                    action->setChecked(row.checked);
                    group->addAction(action);
                } else {
                    group = nullptr;
                }
                // The row is looked up when chosen: an update in place may have given this
                // entry another clip since.
                connect(action, &QAction::triggered, this, [this, path] {
                    if (const MenuRow* chosen = rowAt(path)) {
                        // Copied, because a rebuild set off by the command would replace m_rows
                        // and leave the pointer dangling.
                        const MenuRow row = *chosen;
                        m_actions.perform(row, m_state);
                    }
                });
            }
        };
    fill(*m_menu, m_rows, {});
}

QString TrayController::actionText(const MenuRow& row) {
    // The shortcut is shown after a tab, in the menu's shortcut column, word for word as the row
    // gives it ("Super+H" would read "Meta+H" as a key sequence). Shown only: eventFilter()
    // answers the keys, in the menu and the program's windows.
    return row.shortcut.isEmpty() ? row.text : row.text + QLatin1Char('\t') + row.shortcut;
}

// True when the built actions can be reused: same number of rows, same kinds, same checkable
// entries and icons in the same places, at every depth. Texts, shortcuts, marks and commands may
// differ. A clip replaced by another passes; one clip more does not.
bool TrayController::sameLayout(const std::vector<MenuRow>& rows,
                                const std::vector<MenuRow>& built) {
    if (rows.size() != built.size()) {
        return false;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MenuRow& row = rows[i];
        const MenuRow& other = built[i];
        if (row.kind != other.kind || row.checkable != other.checkable ||
            row.symbol.isEmpty() != other.symbol.isEmpty() ||
            !sameLayout(row.children, other.children)) {
            return false;
        }
    }
    return true;
}

// Expects rows for which sameLayout() returned true: action i belongs to row i, and built[i] is
// the row it was last set from. Submenus are updated the same way, and only values that differ are
// written.
void TrayController::updateRows(QMenu& menu, const std::vector<MenuRow>& rows,
                                const std::vector<MenuRow>& built) {
    const QList<QAction*> actions = menu.actions();
    for (std::size_t i = 0; i < rows.size() && i < std::size_t(actions.size()); ++i) {
        const MenuRow& row = rows[i];
        QAction* action = actions[qsizetype(i)];
        switch (row.kind) {
        case MenuRow::Kind::separator:
            continue;
        case MenuRow::Kind::section:
        case MenuRow::Kind::text:
            if (action->text() != row.text) action->setText(row.text);
            continue;
        case MenuRow::Kind::submenu:
            if (action->text() != row.text) action->setText(row.text);
            if (action->menu() != nullptr) {
                updateRows(*action->menu(), row.children, built[i].children);
            }
            continue;
        case MenuRow::Kind::action:
            break;
        }
        const QString text = actionText(row);
        if (action->text() != text) action->setText(text);
        if (row.symbol != built[i].symbol) action->setIcon(menuSymbol(row.symbol));
        // setChecked() emits toggled but not triggered, so updating the mark does not perform the
        // entry's command.
        if (row.checkable && action->isChecked() != row.checked) action->setChecked(row.checked);
    }
}

// Follows the indices down from the top rows: {5, 2} takes row 5, then child 2 of it. Gives null
// for an empty path or when an index no longer exists, and the caller then does nothing. The
// pointer is valid until m_rows changes.
const MenuRow* TrayController::rowAt(const RowPath& path) const {
    const std::vector<MenuRow>* rows = &m_rows;
    const MenuRow* row = nullptr;
    for (const std::size_t index : path) {
        if (index >= rows->size()) {
            return nullptr;
        }
        row = &(*rows)[index];
        rows = &row->children;
    }
    return row;
}

bool TrayController::eventFilter(QObject* watched, QEvent* event) {
    // Key presses reach a window before its items and widgets; a popup menu is a window too.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType()) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const MenuCommand command = MenuModel::commandForKey(key->keyCombination());
    // A key without a command passes on with false. A repeat of a command key is swallowed with
    // true, so holding the key down performs the command once and the repeats do not end up in a
    // text field.
    if (command == MenuCommand::none || key->isAutoRepeat()) {
        return command != MenuCommand::none;
    }
    m_menu->close();
    // Only the command is filled in; there is no menu row behind a key press, so the other fields
    // keep their defaults.
    MenuRow row;
    row.command = command;
    m_actions.perform(row, m_state);
    return true;
}

// The id joins the icon's file and the text colour without its "#", for instance "ff202020" for
// "#ff202020". With the colour in the id, a palette change leads to newly drawn icons instead of
// stale ones. An unknown symbol gets the fallback's file.
QIcon TrayController::menuSymbol(const QString& symbol) {
    const QColor color = QApplication::palette().color(QPalette::WindowText);
    const QString id = IconTable::fileFor(IconTable::hasSymbol(symbol) ? symbol
                                                                      : IconTable::kFallbackSymbol) +
                       QLatin1Char('/') + color.name(QColor::HexArgb).mid(1);
    // Drawn from its SVG once per symbol and colour: the menu is updated on every copy.
    static QHash<QString, QIcon> drawn;
    if (const auto found = drawn.constFind(id); found != drawn.constEnd()) {
        return *found;
    }
    IconImageProvider icons;
    QIcon icon;
    for (const int size : {16, 32}) {
        icon.addPixmap(QPixmap::fromImage(icons.requestImage(id, nullptr, QSize(size, size))));
    }
    drawn.insert(id, icon);
    return icon;
}

namespace {

// Names everything that changes the picture. iconFor() uses it to find drawn icons and showIcon()
// to recognise the one on display, so anything new that affects the drawing has to go in here.
QString iconKey(TrayIconState::Symbol symbol, qreal lift, bool warning, const QColor& color) {
    return QStringLiteral("%1/%2/%3/%4")
        .arg(int(symbol))
        .arg(lift)
        .arg(warning)
        .arg(color.rgba());
}

}  // namespace

QIcon TrayController::iconFor(TrayIconState::Symbol symbol, qreal lift) const {
    const QColor color = QApplication::palette().color(QPalette::WindowText);
    // A bounce shows the same few frames on every copy: each is drawn once.
    const QString key = iconKey(symbol, lift, m_iconState.warning(), color);
    if (const auto found = m_icons.constFind(key); found != m_icons.constEnd()) {
        return *found;
    }
    QIcon icon;
    // The lift is a share of the size, so each size rises in proportion: 0.10 gives 2.4 at 24 and
    // 4.8 at 48.
    for (const int size : {16, 22, 24, 32, 48}) {
        icon.addPixmap(QPixmap::fromImage(TrayIconPainter::iconImage(
            symbol, size, color, lift * size, m_iconState.warning())));
    }
    m_icons.insert(key, icon);
    return icon;
}

void TrayController::showIcon(TrayIconState::Symbol symbol, qreal lift) {
    const QString key = iconKey(symbol, lift, m_iconState.warning(),
                                QApplication::palette().color(QPalette::WindowText));
    // Saves the tray a needless change. The last bounce frame has lift 0.0, so the resting icon
    // that follows it has the same key and is not set again.
    if (key == m_shownIcon) {
        return;
    }
    m_trayIcon->setIcon(iconFor(symbol, lift));
    m_shownIcon = key;
}

void TrayController::updateIcon() {
    const bool bounce = m_iconState.update(m_environment.pasteStack().isActive(),
                                           m_environment.captureMode(),
                                           m_environment.captureBump());
    // Done before an icon is shown, because both the drawing and its key read the warning from
    // m_iconState. The tooltip is touched only when the warning flips.
    if (m_environment.historySaveFailing() != m_iconState.warning()) {
        m_iconState.setWarning(m_environment.historySaveFailing());
        m_trayIcon->setToolTip(
            m_iconState.warning()
                ? localizedText("Tavrin – Verlauf kann nicht gespeichert werden",
                                m_environment.appLanguage())
                : QStringLiteral("Tavrin"));
    }
    if (bounce) {
        // A copy during a bounce starts the movement over from the first frame.
        m_bounceFrame = 0;
        m_bounceTimer->start();
        // The first frame appears now; the timer would bring it one interval late.
        showBounceFrame();
        return;
    }
    // While a bounce runs, the next frame picks up the new symbol by itself, so only an icon at
    // rest is changed here.
    if (m_bounceFrame < 0) {
        showIcon(m_iconState.symbol(), 0);
    }
}

// Shows the frame m_bounceFrame points to and moves on. Starting at 0, six calls show the lifts
// 0.10, 0.16, 0.10, 0.0, 0.05 and 0.0; the seventh finds 6, stops the timer and sets -1, which
// stands for no bounce.
void TrayController::showBounceFrame() {
    if (m_bounceFrame < 0 || m_bounceFrame >= static_cast<int>(kBounceLifts.size())) {
        m_bounceTimer->stop();
        m_bounceFrame = -1;
        showIcon(m_iconState.symbol(), 0);
        return;
    }
    showIcon(m_iconState.symbol(), kBounceLifts[m_bounceFrame]);
    ++m_bounceFrame;
}

void TrayController::checkForUpdates() {
    // Made on the first request and reused, so the result handler is connected once and one check
    // does not give several messages.
    if (m_updateChecker == nullptr) {
        UpdateChecker::Options options;
        options.openReleasePage = m_callbacks.openReleasePage
                                      ? m_callbacks.openReleasePage
                                      : [](const QUrl& page) { QDesktopServices::openUrl(page); };
        m_updateChecker = new UpdateChecker(m_environment.settings().defaults(),
                                            UpdateChecker::currentVersion(), options, this);
        connect(m_updateChecker, &UpdateChecker::finished, this,
                [this](const UpdateChecker::Result& result) {
                    // Read when the result arrives, so the message follows a language change made
                    // since the request.
                    const AppLanguage language = m_environment.appLanguage();
                    switch (result.kind) {
                    case UpdateChecker::Result::Kind::newerVersion:
                        showMessage(localizedText("Tavrin %1 ist verfügbar.", language)
                                        .arg(result.latestVersion.toString()));
                        return;
                    case UpdateChecker::Result::Kind::upToDate:
                        showMessage(localizedText("Tavrin ist auf dem neuesten Stand.", language));
                        return;
                    case UpdateChecker::Result::Kind::failed:
                        showMessage(result.error ? result.error->description() : QString());
                        // The network layer's own words help with support, not in the message.
                        if (result.error && !result.error->technicalDetail().isEmpty()) {
                            std::fprintf(stderr, "Tavrin: %s (%s)\n",
                                         result.error->description().toUtf8().constData(),
                                         result.error->technicalDetail().toUtf8().constData());
                        }
                        return;
                    }
                });
    }
    m_updateChecker->check();
}

// Tells a failure once and rearms when saving works again, so the next failure is reported anew.
void TrayController::tellHistorySaveFailure() {
    if (!m_environment.historySaveFailing()) {
        m_toldHistorySaveFailure = false;
        return;
    }
    if (m_toldHistorySaveFailure) {
        return;  // once per failure, however often its cause is updated
    }
    m_toldHistorySaveFailure = true;
    showNotice(MenuModel::historySaveFailureMessage(m_environment.historySaveFailure(),
                                                    m_environment.appLanguage()),
               true);
}

// Calls itself through a timer until the icon has a place. From 50 tries, 50 waits of 100 ms make
// 5 s; at 0 the balloon is shown wherever the icon is reported to be. The timer is bound to this
// object, so no attempt runs after its destruction.
void TrayController::showBalloonWhenPlaced(const QString& text, bool warning, int triesLeft) {
    // Before the tray host embeds it, Qt reports the icon at the screen's origin.
    const QRect place = m_trayIcon->geometry();
    if ((place.isEmpty() || place.topLeft() == QPoint(0, 0)) && triesLeft > 0) {
        QTimer::singleShot(kBalloonPlaceStep, this, [this, text, warning, triesLeft] {
            showBalloonWhenPlaced(text, warning, triesLeft - 1);
        });
        return;
    }
    m_trayIcon->showMessage(QStringLiteral("Tavrin"), text,
                            warning ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
}

// Null until the first notice that could not be shown as a balloon.
QWidget* TrayController::noticeWindow() const {
    return m_noticeWindow.get();
}

bool TrayController::showsBalloons() const {
    // show() sets m_usesTray, so a tray that appears later counts only from the next show().
    return m_usesTray && QSystemTrayIcon::supportsMessages();
}

void TrayController::showNotice(const QString& text, bool warning) {
    // Emitted for every notice, whichever way it is then displayed.
    emit messageShown(text);
    if (showsBalloons()) {
        showBalloonWhenPlaced(text, warning, kBalloonPlaceTries);
        return;
    }
    // One window is kept and given each new text; it receives no warning flag, which matters only
    // to balloons.
    if (!m_noticeWindow) {
        m_noticeWindow = std::make_unique<NoticeWindow>();
    }
    m_noticeWindow->showNotice(text);
}

void TrayController::showMessage(const QString& text, bool warning) {
    emit messageShown(text);
    if (showsBalloons()) {
        showBalloonWhenPlaced(text, warning, kBalloonPlaceTries);
        return;
    }
    // Unlike a notice, each message gets its own box, which deletes itself when closed; several
    // can stand side by side.
    auto* box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information,
                                QStringLiteral("Tavrin"), text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // A message box is application-modal by default: while it stood unanswered, the panel
    // opened by its hot key would take no key and no click.
    box->setWindowModality(Qt::NonModal);
    box->show();
}
