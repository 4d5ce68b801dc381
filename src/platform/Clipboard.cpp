/*
 * Implements what clipboards share whatever the desktop: handler bookkeeping, lookup of a format's
 * data and the cut to a reader's limits. Both handler kinds live in one list under one key
 * sequence, and notices pick theirs by kind. A Content holds a format's bytes either ready in
 * `data` or as a shared maker in `onDemand`; dataFor() hides the difference, while boundedCopy()
 * carries makers over without running them.
 */
#include "Clipboard.h"

#include <algorithm>

Clipboard::~Clipboard() = default;

Clipboard* Clipboard::primarySelection() {
    return nullptr;
}

int Clipboard::addChangeHandler(ChangeHandler onChange) {
    // Wrapped to take and drop the ownership, so that both kinds fit the same Handler.
    return addHandler(Notice::change,
                      [onChange = std::move(onChange)](std::optional<Ownership>) { onChange(); });
}

int Clipboard::addAbandonHandler(AbandonHandler onAbandoned) {
    return addHandler(Notice::abandon, std::move(onAbandoned));
}

int Clipboard::addHandler(Notice notice, AbandonHandler handler) {
    // Keys only count up, so the key of a removed handler does not come to name a later one.
    const int key = m_nextHandlerKey++;
    m_handlers.push_back(Handler{key, notice, std::move(handler)});
    return key;
}

void Clipboard::removeChangeHandler(int key) {
    std::erase_if(m_handlers, [key](const Handler& entry) { return entry.key == key; });
}

void Clipboard::removeAbandonHandler(int key) {
    // Enough for both kinds, as a key is unique across the whole list.
    removeChangeHandler(key);
}

void Clipboard::notifyChanged() {
    notify(Notice::change, std::nullopt);
}

void Clipboard::notifyAbandoned(std::optional<Ownership> left) {
    notify(Notice::abandon, left);
}

void Clipboard::notify(Notice notice, std::optional<Ownership> left) {
    // By key, as the list may change under a handler: a removed handler is skipped, one added
    // meanwhile waits for the next notice.
    std::vector<int> keys;
    keys.reserve(m_handlers.size());
    for (const Handler& entry : m_handlers) {
        if (entry.notice == notice) {
            keys.push_back(entry.key);
        }
    }
    for (const int key : keys) {
        const auto found = std::find_if(m_handlers.cbegin(), m_handlers.cend(),
                                        [key](const Handler& entry) { return entry.key == key; });
        if (found != m_handlers.cend()) {
            // A copy: the handler may remove itself while it runs.
            const AbandonHandler handler = found->handler;
            handler(left);
        }
    }
}

std::optional<QString> Clipboard::Content::plainText() const {
    for (const char* type : {kPlainTextUtf8Type, kPlainTextType}) {
        if (const auto bytes = dataFor(QString::fromLatin1(type))) {
            // Stored data that is empty still counts here: it gives an empty string, and
            // "text/plain" is not tried.
            return QString::fromUtf8(*bytes);
        }
    }
    return std::nullopt;
}

std::optional<QString> Clipboard::readPlainText() const {
    return read().plainText();
}

const QByteArray& Clipboard::DataOnDemand::bytes() const {
    if (!m_bytes) {
        // Should this throw, m_bytes stays unset and the maker is kept, so the next call tries
        // again.
        m_bytes = m_make();
        m_make = {};  // what it held (a list of 100,000 paths) is not needed any more
    }
    return *m_bytes;
}

std::optional<QByteArray> Clipboard::Content::dataFor(const QString& type) const {
    const auto found = data.constFind(type);
    if (found != data.constEnd()) {
        return *found;
    }
    const auto later = onDemand.constFind(type);
    if (later == onDemand.constEnd()) {
        return std::nullopt;
    }
    const QByteArray& bytes = later->source->bytes();
    // The size is known only once the data is made. With a limit of 10, 11 bytes give none here,
    // yet stay in the shared source for copies with a higher limit.
    if (bytes.isEmpty() || (later->limit && bytes.size() > *later->limit)) {
        return std::nullopt;
    }
    return bytes;
}

void Clipboard::Content::setData(const QString& type, const QByteArray& bytes) {
    if (!types.contains(type)) {
        types.append(type);
    }
    // A format is in `data` or in `onDemand`, not both; a leftover maker would win over these
    // bytes in boundedCopy().
    onDemand.remove(type);
    data.insert(type, bytes);
}

void Clipboard::Content::setDataOnDemand(const QString& type, std::function<QByteArray()> make) {
    if (!types.contains(type)) {
        types.append(type);
    }
    data.remove(type);
    onDemand.insert(type, OnDemand{std::make_shared<const DataOnDemand>(std::move(make)), {}});
}

std::optional<qint64> Clipboard::limitFor(const FormatLimits& limits, const QString& type) {
    auto limit = limits.constFind(type);
    if (limit == limits.cend()) {
        limit = limits.constFind(QString::fromLatin1(kAnyOtherFormat));
    }
    if (limit == limits.cend()) {
        return std::nullopt;
    }
    return *limit;
}

Clipboard::Content Clipboard::boundedCopy(const Content& content, const FormatLimits& limits) {
    Content bounded;
    bounded.types = content.types;
    bounded.copyNumber = content.copyNumber;
    bounded.ownership = content.ownership;
    for (const QString& type : content.types) {
        const auto bytes = content.data.constFind(type);
        const std::optional<qint64> limit = limitFor(limits, type);
        if (!limit) {
            // The format stays in `types` without data, and is not listed as over the limit.
            continue;
        }
        if (const auto later = content.onDemand.constFind(type); later != content.onDemand.cend()) {
            Content::OnDemand bound = *later;
            // Repeated bounding can only tighten: 50 over an earlier 20 stays 20, and with no
            // earlier limit it is 50.
            bound.limit = std::min(*limit, bound.limit.value_or(*limit));
            bounded.onDemand.insert(type, bound);
            continue;
        }
        if (bytes == content.data.cend()) {
            continue;
        }
        // Data of exactly the limit is kept.
        if (bytes->size() > *limit) {
            bounded.overLimitTypes.append(type);
        } else {
            bounded.data.insert(type, *bytes);
        }
    }
    return bounded;
}
