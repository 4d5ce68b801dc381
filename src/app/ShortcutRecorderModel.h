#pragma once

#include <KeyCombination.h>

#include <QObject>
#include <QString>
#include <optional>

class HotKeys;

// The state behind one shortcut recorder of the settings window: a click starts recording, the
// next key press that makes a usable global shortcut becomes the shortcut of the hot-key name,
// Escape cancels, Backspace or Delete removes the shortcut.
//
// A usable shortcut holds Ctrl, Alt or Super (Shift may come with them), or is a function key
// (F1…F35, with or without modifiers): a letter alone or with Shift only would be taken from
// every program's typing. Presses that make no shortcut are swallowed while recording, so the
// window does not act on them; recording goes on.
//
// The shortcut is assigned through HotKeys::setShortcut, which stores it; shortcutText follows
// every change of the name's shortcut, also one made elsewhere. When the desktop or
// another name refuses it, the refusal's description becomes errorText and the previous
// shortcut stays. Texts of the shortcut are in the Linux wording, with the key names of the
// interface language ("Strg+Alt+V", "Ctrl+Alt+V"): the owner calls languageDidChange() after a
// switch.
//
// Main thread only. `hotKeys` is not owned and must outlive the model.
class ShortcutRecorderModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool recording READ isRecording NOTIFY recordingChanged)
    Q_PROPERTY(QString shortcutText READ shortcutText NOTIFY shortcutChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    // `name` is one of HotKeys::names(); throws std::invalid_argument otherwise.
    ShortcutRecorderModel(HotKeys& hotKeys, const QString& name, QObject* parent = nullptr);

    QString name() const { return m_name; }
    bool isRecording() const { return m_recording; }
    // The assigned shortcut ("Ctrl+Alt+V"); empty when the name has none.
    QString shortcutText() const;
    // Why the last recorded shortcut was refused, or why the assigned one is not active;
    // empty when neither.
    QString errorText() const;

    Q_INVOKABLE void startRecording();
    // Stops recording and leaves the shortcut as it is.
    Q_INVOKABLE void cancelRecording();
    // One key press while recording, with Qt's key code and keyboard modifiers. True when the
    // press belongs to the recorder (the view accepts the event); always false when not
    // recording.
    Q_INVOKABLE bool keyPressed(int key, int modifiers);
    // Removes the shortcut; the name then never fires. Stops recording.
    Q_INVOKABLE void clear();
    // Announces shortcutText and errorText again, for views to read them in the new language.
    void languageDidChange();

signals:
    void recordingChanged();
    void shortcutChanged();
    void errorTextChanged();

private:
    void setRecording(bool recording);
    // Assigns `combination` (none: no shortcut); a refusal is kept for errorText.
    void assign(const std::optional<KeyCombination>& combination);

    HotKeys& m_hotKeys;
    QString m_name;
    bool m_recording = false;
    QString m_refusal;
};
