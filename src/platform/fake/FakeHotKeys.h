#pragma once

#include "HotKeys.h"

#include <QList>

// Hot keys whose presses the test makes. Combinations can be marked as held by another
// program, so grabbing them fails as on a desktop where they are taken.
class FakeHotKeys : public HotKeys {
public:
    explicit FakeHotKeys(SettingsBackend* settings = nullptr) : HotKeys(settings) {}
    ~FakeHotKeys() override;

    // Presses or releases the shortcut now assigned to `name`; reaches the handlers only
    // while the name is active. False when nothing was delivered.
    bool press(const QString& name);
    bool release(const QString& name);
    // Escape pressed while the shortcut of `name` is held.
    bool pressEscapeWhileHeld(const QString& name);
    // Presses and releases the combination as the keyboard would.
    void pressCombination(const KeyCombination& combination);
    void releaseCombination(const KeyCombination& combination);

    // Later grabs of `combination` fail as taken (or succeed again).
    void setTakenByOtherProgram(const KeyCombination& combination, bool taken = true);
    // Every grab fails with `result` (noDisplay, unsupportedKey) until cleared.
    void setGrabFailure(std::optional<GrabResult> result) { m_grabFailure = result; }
    using HotKeys::GrabResult;

    const QList<KeyCombination>& grabbedCombinations() const { return m_grabbed; }

protected:
    GrabResult grab(const KeyCombination& combination) override;
    void ungrab(const KeyCombination& combination) override;

private:
    bool deliverFor(const QString& name, Event event);

    QList<KeyCombination> m_grabbed;
    QList<KeyCombination> m_takenByOthers;
    std::optional<GrabResult> m_grabFailure;
};
