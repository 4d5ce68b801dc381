#pragma once

#include "Clipboard.h"

#include <memory>

// A clipboard in memory. Every write, by the program or by a simulated other program, rises the
// change count by 1, as the real clipboard's change signal does.
//
// Its PRIMARY selection is another such clipboard, there from creation unless the test takes it
// away.
class FakeClipboard : public Clipboard {
public:
    FakeClipboard();
    ~FakeClipboard() override;

    qint64 changeCount() const override { return m_changeCount; }
    Content read() const override;
    // Keeps only the formats that have data, as the real clipboard offers them.
    void write(const Content& content) override;
    Clipboard* primarySelection() override;

    // The PRIMARY selection, for the test to fill and inspect (there even when taken away).
    FakeClipboard& primary() { return *m_primary; }
    // Whether primarySelection() offers PRIMARY; true at creation.
    void setHasPrimarySelection(bool has) { m_hasPrimary = has; }

    // Another program copies `content` (formats without data stay listed, as unreadable ones).
    void copyFromOtherProgram(const Content& content);
    // The owner of the content exits: the clipboard empties.
    void ownerExits();

    // How often read() and write() were called.
    int readCount() const { return m_readCount; }
    int writeCount() const { return m_writeCount; }
    // The content as it is now, without counting a read.
    const Content& current() const { return m_content; }

private:
    struct WithoutPrimary {};
    explicit FakeClipboard(WithoutPrimary) {}

    Content m_content;
    std::unique_ptr<FakeClipboard> m_primary;
    bool m_hasPrimary = false;
    qint64 m_changeCount = 0;
    mutable int m_readCount = 0;
    int m_writeCount = 0;
};
