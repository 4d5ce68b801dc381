/*
 * Moves values between C++ types and the five SQLite storage classes, held in one variant. A
 * strict read looks for an alternative it accepts and otherwise ends in throwMismatch, which
 * quotes the value through debugText. An optional read tests for NULL and hands anything else to
 * its strict twin, so a wrong type still throws there. Times are kept as DateTimeText text,
 * checked on the way in and parsed on the way out.
 */
#include "SqlValue.h"

#include "DatabaseError.h"
#include "DateTimeText.h"

#include <sqlite3.h>

SqlValue::SqlValue(const QDateTime& time) {
    // Returning early leaves m_data at std::monostate, which is how NULL is held.
    if (!time.isValid()) return;
    if (!DateTimeText::isStorable(time)) {
        // Its text would neither read back nor compare in order with the stored times.
        throw DatabaseError(SQLITE_RANGE,
                            QStringLiteral("time outside the years 1 to 9999: %1")
                                .arg(time.toUTC().toString(Qt::ISODateWithMs)));
    }
    m_data = DateTimeText::toText(time);
}

SqlValue::Type SqlValue::type() const {
    // The case numbers are positions in the m_data variant, so a change to the order of its
    // alternatives must be made here too.
    switch (m_data.index()) {
    case 1: return Type::integer;
    case 2: return Type::real;
    case 3: return Type::text;
    case 4: return Type::blob;
    default: return Type::null;
    }
}

void SqlValue::throwMismatch(const char* wanted) const {
    // Only the message is cut to 80 characters; debugText still builds the whole text first.
    throw DatabaseError(SQLITE_MISMATCH,
                        QStringLiteral("expected %1, found %2")
                            .arg(QLatin1String(wanted), debugText().left(80)));
}

qint64 SqlValue::toInt64() const {
    if (const auto* v = std::get_if<qint64>(&m_data)) return *v;
    throwMismatch("an integer");
}

double SqlValue::toDouble() const {
    if (const auto* v = std::get_if<double>(&m_data)) return *v;
    // Integers beyond 2^53 may lose their lowest digits in a double.
    if (const auto* v = std::get_if<qint64>(&m_data)) return double(*v);
    throwMismatch("a number");
}

bool SqlValue::toBool() const {
    if (const auto* v = std::get_if<qint64>(&m_data)) return *v != 0;
    throwMismatch("a boolean");
}

QString SqlValue::toText() const {
    if (const auto* v = std::get_if<QString>(&m_data)) return *v;
    throwMismatch("text");
}

QByteArray SqlValue::toBlob() const {
    if (const auto* v = std::get_if<Blob>(&m_data)) return v->bytes;
    throwMismatch("a blob");
}

QDateTime SqlValue::toDateTime() const {
    if (const auto* v = std::get_if<QString>(&m_data)) {
        // Text that is no stored time falls through to the same mismatch error as a wrong storage
        // class.
        if (auto time = DateTimeText::fromText(*v)) return *time;
    }
    throwMismatch("a time");
}

std::optional<qint64> SqlValue::optionalInt64() const {
    if (isNull()) return std::nullopt;
    return toInt64();
}

std::optional<double> SqlValue::optionalDouble() const {
    if (isNull()) return std::nullopt;
    return toDouble();
}

std::optional<bool> SqlValue::optionalBool() const {
    if (isNull()) return std::nullopt;
    return toBool();
}

std::optional<QString> SqlValue::optionalText() const {
    if (isNull()) return std::nullopt;
    return toText();
}

std::optional<QByteArray> SqlValue::optionalBlob() const {
    if (isNull()) return std::nullopt;
    return toBlob();
}

std::optional<QDateTime> SqlValue::optionalDateTime() const {
    if (isNull()) return std::nullopt;
    return toDateTime();
}

QString SqlValue::debugText() const {
    switch (type()) {
    case Type::null: return QStringLiteral("NULL");
    case Type::integer: return QString::number(std::get<qint64>(m_data));
    // 17 significant digits tell any two doubles apart; 0.1 shows as 0.10000000000000001.
    case Type::real: return QString::number(std::get<double>(m_data), 'g', 17);
    case Type::text: {
        QString text = std::get<QString>(m_data);
        // Quotes are doubled as in an SQL literal: it's becomes 'it''s'.
        return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) +
               QLatin1Char('\'');
    }
    case Type::blob:
        return QStringLiteral("x'%1'").arg(
            QString::fromLatin1(std::get<Blob>(m_data).bytes.toHex()));
    }
    return {};
}
