#pragma once

#include "Clipboard.h"

#include <deque>
#include <memory>
#include <utility>

// A clipboard in memory. Every write, by the program or by a simulated other program, rises the
// change count by 1, as the real clipboard's change signal does, and then notifies the change
// handlers (unless the test has notices dropped).
//
// Its PRIMARY selection is another such clipboard, there from creation unless the test takes it
// away.
class FakeClipboard : public Clipboard {
public:
    FakeClipboard();
    ~FakeClipboard() override;

    qint64 changeCount() const override { return m_changeCount; }
    Content read() const override;
    // Answers at once (before returning) with the bounded copy of the content, numbered by the
    // changes so far, unless reads are held: then the content as it was at the call is answered
    // at deliverHeldReads(), or the content at that time at deliverHeldReadsOfTheCurrentCopy().
    void readBounded(const FormatLimits& limits, ReadHandler onRead) override;
    // Keeps only the formats that have data or data on demand, as the real clipboard offers
    // them; data on demand is made only when a reader asks for it (Content::dataFor()). A write
    // that leaves nothing gives the clipboard up (abandon handlers run).
    void write(const Content& content) override;
    Clipboard* primarySelection() override;

    // The PRIMARY selection, for the test to fill and inspect (there even when taken away).
    FakeClipboard& primary() { return *m_primary; }
    // Whether primarySelection() offers PRIMARY; true at creation.
    void setHasPrimarySelection(bool has) { m_hasPrimary = has; }

    // Another program copies `content` (formats without data stay listed, as unreadable ones).
    // Each copy is an ownership of its own, which bounded reads name; the one-argument form is
    // a program that never copied before.
    void copyFromOtherProgram(const Content& content);
    // The same, by the program numbered `program` (the window of an X11 owner): a program that
    // copies again, or a new one that gets an earlier one's window.
    void copyFromOtherProgram(const Content& content, quint64 program);
    // The owner of the content exits: the clipboard empties (a change), and the abandon
    // handlers hear of it after the change handlers, with the ownership that ended.
    void ownerExits();
    // The ownership of the content now: none while the clipboard is empty.
    std::optional<Ownership> ownership() const { return m_ownership; }

    // Drops the change notices from now on (the change count still rises), as a desktop that
    // loses them would.
    void setDroppingChangeNotices(bool dropping) { m_droppingNotices = dropping; }

    // Holds the answers of readBounded() back, as a slow owner does.
    void setHoldingReads(bool holding) { m_holdingReads = holding; }
    // Answers the held reads in order.
    void deliverHeldReads();
    // Answers the held reads in order, each with the content as it is now, as a reader does that
    // gets to reads only after later changes.
    void deliverHeldReadsOfTheCurrentCopy();

    // How often read() or readBounded(), and write() were called.
    int readCount() const { return m_readCount; }
    int writeCount() const { return m_writeCount; }
    // The content as it is now, without counting a read.
    const Content& current() const { return m_content; }

private:
    struct WithoutPrimary {};
    explicit FakeClipboard(WithoutPrimary) {}
    // Raises the change count and sends the notice.
    void countChange();

    // The owner number of this program's writes.
    static constexpr quint64 kThisProgram = 0;

    Content m_content;
    std::optional<Ownership> m_ownership;
    // The number of the last new program that copied, beyond any the test named.
    quint64 m_lastOtherProgram = 1'000'000;
    std::unique_ptr<FakeClipboard> m_primary;
    bool m_hasPrimary = false;
    qint64 m_changeCount = 0;
    mutable int m_readCount = 0;
    int m_writeCount = 0;
    bool m_holdingReads = false;
    bool m_droppingNotices = false;
    struct HeldRead {
        Content content;  // as it was when the read was asked for
        FormatLimits limits;
        ReadHandler onRead;
    };
    // The content now as a bounded read with `limits` gives it.
    Content boundedRead(const FormatLimits& limits) const;

    std::deque<HeldRead> m_heldReads;
};
