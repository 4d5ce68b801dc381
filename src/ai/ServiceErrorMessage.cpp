/*
 * Finds the message in a JSON error and prepares it for display. fromBody() searches a whole body
 * and leaves the "error" value to fromErrorValue(), which also serves events inside a stream.
 * Neither flattens or shortens the text, so oneLine() is a separate step before it is shown.
 */
#include "ServiceErrorMessage.h"

#include <TextHelpers.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <initializer_list>

namespace {

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

// Joiners stay: they hold emoji and some scripts' letters together.
bool isDroppedFormatCharacter(QChar c) {
    return c.category() == QChar::Other_Format && c != QChar(0x200C) && c != QChar(0x200D);
}

}  // namespace

QString ServiceErrorMessage::fromBody(QByteArrayView body) {
    // Decoded and encoded again: Qt's JSON reader refuses a document with one invalid byte.
    const QByteArray valid = QString::fromUtf8(body).toUtf8();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(valid, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return {};
    }
    // An empty array has no entry 0: Qt then gives an undefined value and from it an empty object,
    // so "[]" ends in the empty text.
    const QJsonObject object = document.isArray() ? document.array().at(0).toObject()
                                                  : document.object();
    if (const QString message = fromErrorValue(object.value(QLatin1String("error")));
        !isBlank(message)) {
        return message;
    }
    for (const char* key : {"message", "detail"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isString() && !isBlank(value.toString())) {
            return value.toString();
        }
    }
    return {};
}

QString ServiceErrorMessage::fromErrorValue(const QJsonValue& error) {
    if (error.isString()) {
        return error.toString();
    }
    // Needs no checks: a non-object turns into an empty object, and a missing or non-text message
    // into an empty string.
    return error.toObject().value(QLatin1String("message")).toString();
}

QString ServiceErrorMessage::oneLine(const QString& text) {
    QString line;
    line.reserve(text.size());
    bool spaceDue = false;
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            // The space is only noted here and written before the next kept character, so " a \n b
            // " becomes "a b" with nothing at the ends.
            spaceDue = !line.isEmpty();
            continue;
        }
        if (isDroppedFormatCharacter(c)) {
            continue;
        }
        if (spaceDue) {
            line += QLatin1Char(' ');
            spaceDue = false;
        }
        line += c;
    }
    if (!TextHelpers::hasMoreCharactersThan(line, kMaxCharacters)) {
        return line;
    }
    // One place is kept for the ellipsis: of 250 characters 199 stay. Trimming avoids a space
    // before it.
    return TextHelpers::prefixCharacters(line, kMaxCharacters - 1).trimmed() + QChar(0x2026);
}
