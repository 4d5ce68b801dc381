/*
 * Copies the offered formats once at construction, in the order of the content's types, and
 * answers Qt's queries from that copy. Data on demand stays unmade here; retrieveData() asks for
 * it.
 */
#include "ClipboardMimeData.h"

ClipboardMimeData::ClipboardMimeData(const Clipboard::Content& content) {
    // A type listed with neither data nor a way to make it is left out, so readers are not offered
    // it.
    for (const QString& type : content.types) {
        if (const auto bytes = content.data.constFind(type); bytes != content.data.cend()) {
            m_content.setData(type, *bytes);
        } else if (const auto later = content.onDemand.constFind(type);
                   later != content.onDemand.cend()) {
            m_content.types.append(type);
            m_content.onDemand.insert(type, *later);
        }
    }
    const QString utf8Type = QString::fromLatin1(Clipboard::kPlainTextUtf8Type);
    const QString plainType = QString::fromLatin1(Clipboard::kPlainTextType);
    if (m_content.hasDataFor(utf8Type) && !m_content.hasType(plainType)) {
        m_content.types.append(plainType);
        if (const auto bytes = m_content.data.constFind(utf8Type); bytes != m_content.data.cend()) {
            m_content.data.insert(plainType, *bytes);
        } else {
            // Still on demand: the plain type gets the same maker as the UTF-8 type, so the text
            // is not made here.
            m_content.onDemand.insert(plainType, m_content.onDemand.value(utf8Type));
        }
    }
}

QStringList ClipboardMimeData::formats() const {
    return m_content.types;
}

bool ClipboardMimeData::hasFormat(const QString& mimeType) const {
    return m_content.hasType(mimeType);
}

QVariant ClipboardMimeData::retrieveData(const QString& mimeType, QMetaType /*type*/) const {
    const std::optional<QByteArray> bytes = m_content.dataFor(mimeType);
    // An invalid QVariant tells Qt that there is nothing in this format.
    if (!bytes) {
        return {};
    }
    return *bytes;
}
