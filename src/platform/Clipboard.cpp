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

Clipboard::Content Clipboard::boundedCopy(const Content& content, const FormatLimits& limits) {
    Content bounded;
    bounded.types = content.types;
    for (const QString& type : content.types) {
        const auto bytes = content.data.constFind(type);
        const auto limit = limits.constFind(type);
        if (bytes == content.data.cend() || limit == limits.cend()) {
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
