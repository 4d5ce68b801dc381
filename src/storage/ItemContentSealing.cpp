#include "ItemContentSealing.h"

QString ItemContentSealing::openText(const ContentCipher& cipher, const QByteArray& box) {
    const QByteArray bytes = cipher.open(box);
    // Valid UTF-8 (nearly always) takes Qt's vectorised decoder, which gives the same text as
    // the repairing one; list and search reads open thousands of texts.
    return bytes.isValidUtf8() ? QString::fromUtf8(bytes) : decodeUtf8WithRepair(bytes);
}
