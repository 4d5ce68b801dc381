/*
 * Simulates a clipboard in memory, with its owner, change count and optional primary selection.
 * Writes, foreign copies and an owner's exit replace the content, then go through countChange(),
 * which notifies listeners. Bounded reads are answered at once or queued until the test delivers
 * them.
 */
#include "FakeClipboard.h"

// The tagged constructor stops the recursion: the primary selection gets none of its own.
FakeClipboard::FakeClipboard()
    : m_primary(new FakeClipboard(WithoutPrimary{})), m_hasPrimary(true) {}

FakeClipboard::~FakeClipboard() = default;

Clipboard* FakeClipboard::primarySelection() {
    return m_hasPrimary ? m_primary.get() : nullptr;
}

Clipboard::Content FakeClipboard::read() const {
    ++m_readCount;
    return m_content;
}

Clipboard::Content FakeClipboard::boundedRead(const FormatLimits& limits) const {
    Content bounded = boundedCopy(m_content, limits);
    bounded.copyNumber = static_cast<quint64>(m_changeCount);
    bounded.ownership = m_ownership;
    return bounded;
}

void FakeClipboard::readBounded(const FormatLimits& limits, ReadHandler onRead) {
    ++m_readCount;
    if (m_holdingReads) {
        // The content is captured now, so a later copy does not alter it; the limits are kept for
        // reading afresh at delivery.
        m_heldReads.push_back(HeldRead{boundedRead(limits), limits, std::move(onRead)});
        return;
    }
    onRead(boundedRead(limits));
}

void FakeClipboard::deliverHeldReads() {
    while (!m_heldReads.empty()) {
        HeldRead held = std::move(m_heldReads.front());
        // Removed before its handler runs, since that handler may queue another read, which this
        // loop then delivers too.
        m_heldReads.pop_front();
        held.onRead(std::move(held.content));
    }
}

void FakeClipboard::deliverHeldReadsOfTheCurrentCopy() {
    while (!m_heldReads.empty()) {
        HeldRead held = std::move(m_heldReads.front());
        m_heldReads.pop_front();
        // Drops the captured content and reads what the clipboard holds at delivery.
        held.onRead(boundedRead(held.limits));
    }
}

void FakeClipboard::write(const Content& content) {
    ++m_writeCount;
    Content offered;
    for (const QString& type : content.types) {
        // Ready bytes win over an on-demand maker; a type with neither is not offered.
        if (const auto bytes = content.data.constFind(type); bytes != content.data.cend()) {
            offered.setData(type, *bytes);
        } else if (const auto later = content.onDemand.constFind(type);
                   later != content.onDemand.cend()) {
            offered.types.append(type);
            offered.onDemand.insert(type, *later);  // made only when a reader asks
        }
    }
    m_content = offered;
    if (m_content.isEmpty()) {
        // Ownership is cleared before listeners hear of the change, and the abandonment is
        // reported last.
        const std::optional<Ownership> ended = std::exchange(m_ownership, std::nullopt);
        countChange();
        notifyAbandoned(ended);
        return;
    }
    // countChange() has yet to run, hence the + 1: at count 4 the ownership records 5, the
    // copyNumber later reads carry.
    m_ownership = Ownership{kThisProgram, static_cast<quint64>(m_changeCount + 1)};
    countChange();
}

void FakeClipboard::copyFromOtherProgram(const Content& content) {
    // A fresh number makes each such copy come from a different program.
    copyFromOtherProgram(content, ++m_lastOtherProgram);
}

void FakeClipboard::copyFromOtherProgram(const Content& content, quint64 program) {
    m_content = content;
    m_ownership = Ownership{program, static_cast<quint64>(m_changeCount + 1)};
    countChange();
}

void FakeClipboard::ownerExits() {
    m_content = Content{};
    const std::optional<Ownership> ended = std::exchange(m_ownership, std::nullopt);
    countChange();
    notifyAbandoned(ended);
}

void FakeClipboard::countChange() {
    // The count rises even while notices are dropped.
    ++m_changeCount;
    if (!m_droppingNotices) {
        notifyChanged();
    }
}
