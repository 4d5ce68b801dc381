#pragma once

#include "SyntheticInput.h"

#include <QList>
#include <functional>

// Synthetic input that only records: the test sets whether it is trusted and whether sending
// works, and reads which paste keystrokes were sent.
class FakeSyntheticInput : public SyntheticInput {
public:
    bool isTrusted() const override { return m_trusted; }
    // Records the keystroke and runs the observer when trusted and sending works; otherwise
    // false.
    bool postPasteKeystroke(PasteKeystroke keystroke) override;

    void setTrusted(bool trusted) { m_trusted = trusted; }
    // Makes postPasteKeystroke() fail although trusted (the display went away).
    void setSendingFails(bool fails) { m_sendingFails = fails; }
    // Runs at every keystroke sent, e.g. to read what the target would paste.
    void setOnPasteKeystroke(std::function<void()> observer) {
        m_onKeystroke = std::move(observer);
    }

    // Every keystroke sent, in order.
    const QList<PasteKeystroke>& keystrokes() const { return m_keystrokes; }
    int pasteKeystrokeCount() const { return int(m_keystrokes.size()); }

private:
    bool m_trusted = true;
    bool m_sendingFails = false;
    QList<PasteKeystroke> m_keystrokes;
    std::function<void()> m_onKeystroke;
};
