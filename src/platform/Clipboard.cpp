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
