#include "ItemContentSealing.h"

QString ItemContentSealing::openText(const ContentCipher& cipher, const QByteArray& box) {
    return decodeText(cipher.open(box));
}

QString ItemContentSealing::decodeText(QByteArrayView bytes) {
    // Valid UTF-8 (nearly always) takes Qt's vectorised decoder, which gives the same text as
    // the repairing one, except that it drops a leading byte order mark: a text that starts
    // with U+FEFF must come back with it. List and search reads open thousands of texts.
    const bool fastPathGivesSameText = bytes.isValidUtf8() && !bytes.startsWith("\xEF\xBB\xBF");
    return fastPathGivesSameText ? QString::fromUtf8(bytes) : decodeUtf8WithRepair(bytes);
}
