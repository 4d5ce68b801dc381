/*
 * Keeps one entry per shortcut name, holding its combination, handlers, grab state and last
 * refusal, and moves grabs to match. The constructor fills the entries from the settings; grabbing
 * waits until a key-down or key-up handler arrives, when addHandler() calls updateGrab().
 * Recording through setShortcut() reports a refused new combination by throwing, while
 * updateGrab() keeps the reason for problem(). The derived class supplies grab() and ungrab() and
 * feeds presses into deliver(), which finds the grabbed name and runs its handlers.
 */
#include "HotKeys.h"

#include "SettingsBackend.h"

#include <AppLanguage.h>

#include <QSignalBlocker>

#include <stdexcept>

namespace {

// The sentence is localized while it still holds %1, and the combination is filled in afterwards,
// so the text to translate does not vary with the shortcut.
QString errorDescription(HotKeys::Error::Case errorCase, const KeyCombination& combination) {
    const QString quoted = QStringLiteral("„%1“").arg(combination.displayText());
    switch (errorCase) {
    case HotKeys::Error::Case::taken:
        return localized(QStringLiteral("Das Tastenkürzel %1 ist bereits vergeben.")).arg(quoted);
    case HotKeys::Error::Case::unsupportedKey:
        return localized(QStringLiteral("Die Taste des Tastenkürzels %1 gibt es auf dieser "
                                        "Tastatur nicht."))
            .arg(quoted);
    case HotKeys::Error::Case::noDisplay:
        return localized(
            QStringLiteral("Globale Tastenkürzel sind ohne X11-Sitzung nicht verfügbar."));
    }
    return {};
}

}  // namespace

HotKeys::Error::Error(Case errorCase, const KeyCombination& combination)
    : TavrinError(errorDescription(errorCase, combination)),
      m_case(errorCase),
      m_combination(combination) {}

// Creates the entry of every known name; none is added or erased later, so entry() can treat a
// missing one as an unknown name and its references stay valid. Nothing is grabbed here: no
// handlers exist yet, and grab() belongs to a derived class not yet constructed.
HotKeys::HotKeys(SettingsBackend* settings) : m_settings(settings) {
    for (const QString& name : names()) {
        m_entries[name].shortcut = loadShortcut(name);
    }
}

// Gives nothing back: the derived part with its ungrab() is already gone, so releaseAllGrabs() has
// to run in the derived destructor.
HotKeys::~HotKeys() = default;

QList<QString> HotKeys::names() {
    return {HotKeyNames::togglePanel, HotKeyNames::pastePlainLast, HotKeyNames::openPalette,
            HotKeyNames::voicePaste, HotKeyNames::voiceDictation};
}

std::optional<KeyCombination> HotKeys::defaultShortcut(const QString& name) {
    // Ctrl+Shift+V is the terminal's paste, so the panel takes Ctrl+Alt+V.
    if (name == HotKeyNames::togglePanel) {
        return KeyCombination(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    }
    if (name == HotKeyNames::voicePaste) {
        return KeyCombination(Qt::Key_V, Qt::AltModifier | Qt::ShiftModifier);
    }
    if (!names().contains(name)) {
        throw std::invalid_argument("unknown hot-key name");
    }
    return std::nullopt;
}

QString HotKeys::settingsKey(const QString& name) {
    if (!names().contains(name)) {
        throw std::invalid_argument("unknown hot-key name");
    }
    // The check above also rules out an empty name, which at(0) needs. "openPalette" becomes
    // "hotKeyOpenPalette".
    return QStringLiteral("hotKey") + name.at(0).toUpper() + name.mid(1);
}

std::optional<KeyCombination> HotKeys::shortcut(const QString& name) const {
    return entry(name).shortcut;
}

QString HotKeys::displayText(const QString& name, std::optional<AppLanguage> language) const {
    const std::optional<KeyCombination> combination = shortcut(name);
    return combination ? combination->displayText(language) : QString();
}

void HotKeys::onKeyDown(const QString& name, Handler handler) {
    addHandler(name, Event::keyDown, std::move(handler));
}

void HotKeys::onKeyUp(const QString& name, Handler handler) {
    addHandler(name, Event::keyUp, std::move(handler));
}

void HotKeys::onEscapeWhileHeld(const QString& name, Handler handler) {
    addHandler(name, Event::escape, std::move(handler));
}

void HotKeys::removeHandlers(const QString& name) {
    Entry& e = entry(name);
    e.keyDownHandlers.clear();
    e.keyUpHandlers.clear();
    e.escapeHandlers.clear();
    // The assigned shortcut stays, so a key handler added later grabs it again through
    // updateGrab().
    releaseGrab(e);
    e.problem.reset();
}

void HotKeys::setShortcut(const QString& name, std::optional<KeyCombination> combination) {
    Entry& e = entry(name);
    if (combination && !combination->isValid()) {
        throw std::invalid_argument("invalid key combination");
    }
    // Looks at the program's own names first, including those without handlers or a grab, so that
    // two names cannot be given one combination even while neither is active.
    if (combination && nameHolding(*combination, name)) {
        throw Error(Error::Case::taken, *combination);
    }
    const bool hasHandlers = !e.keyDownHandlers.isEmpty() || !e.keyUpHandlers.isEmpty();
    // Assigning the same combination still writes it, which turns a default into a recorded value,
    // and retries a grab refused earlier. A renewed refusal lands in problem() instead of being
    // thrown, and no signal is sent.
    if (combination == e.shortcut) {
        storeShortcut(name, combination);
        updateGrab(name);
        return;
    }
    if (hasHandlers && combination) {
        // The new combination first: when it cannot be had, the old one stays as it was.
        const GrabResult result = grab(*combination);
        switch (result) {
        case GrabResult::grabbed:
            break;
        case GrabResult::taken:
            throw Error(Error::Case::taken, *combination);
        case GrabResult::unsupportedKey:
            throw Error(Error::Case::unsupportedKey, *combination);
        case GrabResult::noDisplay:
            throw Error(Error::Case::noDisplay, *combination);
        }
        // Must run while e.shortcut is still the old combination, because releaseGrab() ungrabs
        // whatever is assigned. It also clears the flag, so grabbed is set after it. Going from
        // Ctrl+Alt+V to Ctrl+Alt+P grabs P, ungrabs V, then assigns P.
        releaseGrab(e);
        e.grabbed = true;
    } else {
        // Reached when the shortcut is being removed or no key handler exists; the new one, if
        // any, is grabbed once a handler is added.
        releaseGrab(e);
    }
    e.shortcut = combination;
    e.problem.reset();
    storeShortcut(name, combination);
    emit shortcutChanged(name);
}

void HotKeys::resetToDefault(const QString& name) {
    // Signals are held back until the stored value is gone too, so that a listener sees the
    // whole change.
    const std::optional<KeyCombination> before = shortcut(name);
    {
        const QSignalBlocker quiet(this);
        // Stores the default as if it had been recorded, hence the removal below. If another name
        // has taken the default meanwhile, this throws before the removal and the recorded
        // shortcut stays.
        setShortcut(name, defaultShortcut(name));
    }
    if (m_settings) {
        m_settings->remove(settingsKey(name));
    }
    if (shortcut(name) != before) {
        emit shortcutChanged(name);
    }
}

bool HotKeys::isActive(const QString& name) const {
    return entry(name).grabbed;
}

std::optional<HotKeys::Error> HotKeys::problem(const QString& name) const {
    const Entry& e = entry(name);
    if (!e.problem || !e.shortcut) {
        return std::nullopt;
    }
    return Error(*e.problem, *e.shortcut);
}

void HotKeys::deliver(const KeyCombination& combination, Event event) {
    for (const auto& [name, e] : m_entries) {
        // An entry without a shortcut never matches, since an empty optional differs from any
        // combination.
        if (!e.grabbed || e.shortcut != combination) {
            continue;
        }
        // A copy: a handler may change the handlers of its name.
        const QList<Handler> handlers = event == Event::keyDown ? e.keyDownHandlers
                                        : event == Event::keyUp ? e.keyUpHandlers
                                                                : e.escapeHandlers;
        for (const Handler& handler : handlers) {
            handler();
        }
        // Stops at the first match: a handler may have moved the combination to another name,
        // which would otherwise fire for the same event.
        return;
    }
}

void HotKeys::releaseAllGrabs() {
    for (auto& [name, e] : m_entries) {
        releaseGrab(e);
    }
}

HotKeys::Entry& HotKeys::entry(const QString& name) {
    const auto it = m_entries.find(name);
    // Looks up with find() because operator[] would silently create an entry for a misspelt name.
    if (it == m_entries.end()) {
        throw std::invalid_argument("unknown hot-key name");
    }
    return it->second;
}

const HotKeys::Entry& HotKeys::entry(const QString& name) const {
    const auto it = m_entries.find(name);
    if (it == m_entries.end()) {
        throw std::invalid_argument("unknown hot-key name");
    }
    return it->second;
}

std::optional<KeyCombination> HotKeys::loadShortcut(const QString& name) const {
    const QString key = settingsKey(name);
    // Absence is tested separately from emptiness: a missing value means the default, an empty one
    // a shortcut the user removed.
    if (!m_settings || !m_settings->hasStoredValue(key)) {
        return defaultShortcut(name);
    }
    const QString text = m_settings->stringValue(key);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // A value that does not read (edited by hand, older format) falls back to the default
    // rather than leaving the name without a shortcut.
    if (std::optional<KeyCombination> combination = KeyCombination::fromString(text)) {
        return combination;
    }
    return defaultShortcut(name);
}

void HotKeys::storeShortcut(const QString& name,
                            const std::optional<KeyCombination>& combination) {
    if (m_settings) {
        // No shortcut is written as empty text rather than removed, or loadShortcut() would bring
        // the default back at the next start.
        m_settings->setValue(settingsKey(name), combination ? combination->toString() : QString());
    }
}

void HotKeys::addHandler(const QString& name, Event event, Handler handler) {
    Entry& e = entry(name);
    (event == Event::keyDown ? e.keyDownHandlers
     : event == Event::keyUp ? e.keyUpHandlers
                             : e.escapeHandlers)
        .append(std::move(handler));
    updateGrab(name);
}

// Never throws for a refused grab but records the reason in the entry. Escape handlers do not
// count as a reason to grab. Calling it again is harmless when grabbed and a retry when not.
void HotKeys::updateGrab(const QString& name) {
    Entry& e = entry(name);
    const bool hasHandlers = !e.keyDownHandlers.isEmpty() || !e.keyUpHandlers.isEmpty();
    if (e.grabbed || !hasHandlers || !e.shortcut) {
        return;
    }
    // Settings may load one combination for two names, which setShortcut() would refuse. Each then
    // finds the other here, so neither is grabbed.
    if (nameHolding(*e.shortcut, name)) {
        e.problem = Error::Case::taken;
        return;
    }
    switch (grab(*e.shortcut)) {
    case GrabResult::grabbed:
        e.grabbed = true;
        e.problem.reset();
        break;
    case GrabResult::taken:
        e.problem = Error::Case::taken;
        break;
    case GrabResult::unsupportedKey:
        e.problem = Error::Case::unsupportedKey;
        break;
    case GrabResult::noDisplay:
        e.problem = Error::Case::noDisplay;
        break;
    }
}

void HotKeys::renewGrabs() {
    std::map<QString, std::pair<bool, std::optional<Error::Case>>> before;
    for (auto& [name, e] : m_entries) {
        // Taken before releaseGrab() clears the flag. All grabs are given back before the first is
        // renewed.
        before[name] = {e.grabbed, e.problem};
        releaseGrab(e);
    }
    for (const auto& [name, state] : before) {
        updateGrab(name);
        const Entry& e = entry(name);
        // A name whose key vanished goes from grabbed without a problem to not grabbed with
        // unsupportedKey, and is signalled. Names without key handlers or a shortcut compare equal
        // and stay silent.
        if (e.grabbed != state.first || e.problem != state.second) {
            emit shortcutChanged(name);
        }
    }
}

// Relies on e.shortcut still being the combination that was grabbed, so callers change it only
// afterwards. Repeated calls do nothing more; the shortcut and the problem are left alone.
void HotKeys::releaseGrab(Entry& e) {
    if (e.grabbed && e.shortcut) {
        ungrab(*e.shortcut);
    }
    e.grabbed = false;
}

std::optional<QString> HotKeys::nameHolding(const KeyCombination& combination,
                                            const QString& except) const {
    for (const auto& [name, e] : m_entries) {
        // Compares assigned shortcuts whether grabbed or not; `except` keeps a name from
        // conflicting with itself.
        if (name != except && e.shortcut == combination) {
            return name;
        }
    }
    return std::nullopt;
}
