#include "Clipboard.h"

Clipboard::~Clipboard() = default;

Clipboard* Clipboard::primarySelection() {
    return nullptr;
}

std::optional<QByteArray> Clipboard::Content::dataFor(const QString& type) const {
    const auto found = data.constFind(type);
    if (found == data.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

void Clipboard::Content::setData(const QString& type, const QByteArray& bytes) {
    if (!types.contains(type)) {
        types.append(type);
    }
    data.insert(type, bytes);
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
    for (const QString& type : content.types) {
        const auto bytes = content.data.constFind(type);
        const std::optional<qint64> limit = limitFor(limits, type);
        if (bytes == content.data.cend() || !limit) {
            continue;
        }
        if (bytes->size() > *limit) {
            bounded.overLimitTypes.append(type);
        } else {
            bounded.data.insert(type, *bytes);
        }
    }
    return bounded;
}
