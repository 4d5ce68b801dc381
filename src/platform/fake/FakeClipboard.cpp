#include "FakeClipboard.h"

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

void FakeClipboard::readBounded(const FormatLimits& limits, ReadHandler onRead) {
    ++m_readCount;
    Content bounded = boundedCopy(m_content, limits);
    if (m_holdingReads) {
        m_heldReads.emplace_back(std::move(bounded), std::move(onRead));
        return;
    }
    onRead(std::move(bounded));
}

void FakeClipboard::deliverHeldReads() {
    while (!m_heldReads.empty()) {
        auto [content, onRead] = std::move(m_heldReads.front());
        m_heldReads.pop_front();
        onRead(std::move(content));
    }
}

void FakeClipboard::write(const Content& content) {
    ++m_writeCount;
    Content offered;
    for (const QString& type : content.types) {
        if (const auto bytes = content.dataFor(type)) {
            offered.setData(type, *bytes);
        }
    }
    m_content = offered;
    countChange();
    if (m_content.isEmpty()) {
        notifyAbandoned();
    }
}

void FakeClipboard::copyFromOtherProgram(const Content& content) {
    m_content = content;
    countChange();
}

void FakeClipboard::ownerExits() {
    m_content = Content{};
    countChange();
    notifyAbandoned();
}

void FakeClipboard::countChange() {
    ++m_changeCount;
    if (!m_droppingNotices) {
        notifyChanged();
    }
}
