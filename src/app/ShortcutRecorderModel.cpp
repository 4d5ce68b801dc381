/*
 * Turns key presses into a shortcut for one hot-key name. While recording, keyPressed() sorts each
 * press into cancel, remove, swallow or assign; removing and assigning both go through assign() to
 * HotKeys, whose shortcutChanged signal is passed on for this name only. The error text has two
 * sources, a refusal kept here and the problem HotKeys reports, so startRecording() and assign()
 * compare it before and after and signal only a difference.
 */
#include "ShortcutRecorderModel.h"

#include <HotKeys.h>

#include <stdexcept>

namespace {

// Qt numbers F1 to F35 without gaps, so a range test is enough.
bool isFunctionKey(int key) {
    return key >= Qt::Key_F1 && key <= Qt::Key_F35;
}

}  // namespace

ShortcutRecorderModel::ShortcutRecorderModel(HotKeys& hotKeys, const QString& name,
                                             QObject* parent)
    : QObject(parent), m_hotKeys(hotKeys), m_name(name) {
    if (!HotKeys::names().contains(name)) {
        throw std::invalid_argument("unknown hot-key name");
    }
    // Whoever assigns the shortcut, this recorder or another part of the program.
    connect(&m_hotKeys, &HotKeys::shortcutChanged, this, [this](const QString& changed) {
        if (changed == m_name) {
            emit shortcutChanged();
        }
    });
}

QString ShortcutRecorderModel::shortcutText() const {
    return m_hotKeys.displayText(m_name);
}

void ShortcutRecorderModel::languageDidChange() {
    emit shortcutChanged();
    emit errorTextChanged();
}

QString ShortcutRecorderModel::errorText() const {
    // A kept refusal hides the assigned shortcut's own problem until a new attempt or a successful
    // assignment clears it.
    if (!m_refusal.isEmpty()) {
        return m_refusal;
    }
    const std::optional<HotKeys::Error> problem = m_hotKeys.problem(m_name);
    return problem ? problem->description() : QString();
}

void ShortcutRecorderModel::startRecording() {
    // A new attempt: the last refusal no longer applies.
    const QString errorBefore = errorText();
    m_refusal.clear();
    setRecording(true);
    if (errorText() != errorBefore) {
        emit errorTextChanged();
    }
}

void ShortcutRecorderModel::cancelRecording() {
    setRecording(false);
}

bool ShortcutRecorderModel::keyPressed(int key, int modifiers) {
    if (!m_recording) {
        return false;
    }
    // Bits outside the mask are dropped, so they cannot defeat the comparisons with NoModifier
    // below.
    const Qt::KeyboardModifiers held =
        Qt::KeyboardModifiers(modifiers) & KeyCombination::kModifierMask;
    if (key == 0 || key == Qt::Key_unknown ||
        KeyCombination::isModifierKey(static_cast<Qt::Key>(key))) {
        // Modifiers come first; the shortcut is made by the key pressed with them.
        return true;
    }
    // Only the bare key cancels: Ctrl+Escape passes on to the checks below like any other
    // combination.
    if (held == Qt::NoModifier && key == Qt::Key_Escape) {
        setRecording(false);
        return true;
    }
    if (held == Qt::NoModifier && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        setRecording(false);
        assign(std::nullopt);
        return true;
    }
    // Shift+Tab arrives as its own key.
    Qt::Key recordedKey = static_cast<Qt::Key>(key);
    Qt::KeyboardModifiers recordedModifiers = held;
    // Ctrl+Shift+Tab, arriving as Backtab, is recorded as Tab with Ctrl and Shift; Shift+Tab alone
    // becomes Tab with Shift and is swallowed below.
    if (recordedKey == Qt::Key_Backtab) {
        recordedKey = Qt::Key_Tab;
        recordedModifiers |= Qt::ShiftModifier;
    }
    const bool hasCommandModifier =
        (recordedModifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) !=
        Qt::NoModifier;
    const KeyCombination combination(recordedKey, recordedModifiers);
    if (!(hasCommandModifier || isFunctionKey(recordedKey)) || !combination.isValid()) {
        return true;
    }
    setRecording(false);
    assign(combination);
    return true;
}

void ShortcutRecorderModel::clear() {
    setRecording(false);
    assign(std::nullopt);
}

void ShortcutRecorderModel::setRecording(bool recording) {
    if (m_recording == recording) {
        return;
    }
    m_recording = recording;
    emit recordingChanged();
}

void ShortcutRecorderModel::assign(const std::optional<KeyCombination>& combination) {
    // A new shortcut is announced through HotKeys::shortcutChanged.
    const QString errorBefore = errorText();
    try {
        // A refusal throws past the clear(), so the earlier refusal is dropped only once HotKeys
        // has accepted.
        m_hotKeys.setShortcut(m_name, combination);
        m_refusal.clear();
    } catch (const HotKeys::Error& error) {
        m_refusal = error.description();
    }
    if (errorText() != errorBefore) {
        emit errorTextChanged();
    }
}
