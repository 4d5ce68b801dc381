#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <variant>

// One SQLite value: NULL, 64-bit integer, double, UTF-8 text or blob. Bound to statements as a
// positional argument and returned in rows.
//
// Conversions into a value follow the stored forms of the database: bool becomes 0/1, a
// QDateTime becomes the UTC text of DateTimeText (an invalid QDateTime becomes NULL; a time
// outside the years 1...9999, which that text cannot hold, throws DatabaseError with
// SQLITE_RANGE), an empty std::optional becomes NULL. A `const char*` is text, never a blob.
//
// The typed reads (`toInt64`, `toText`, ...) are strict: a value of another storage class
// (or NULL) throws DatabaseError (SQLITE_MISMATCH), so a wrong column type shows up as an error
// instead of a silent 0 or empty text. The `optional...` reads return none for NULL.
class SqlValue {
public:
    enum class Type { null, integer, real, text, blob };

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(bool value) : m_data(qint64(value ? 1 : 0)) {}
    SqlValue(int value) : m_data(qint64(value)) {}
    SqlValue(long value) : m_data(qint64(value)) {}
    SqlValue(long long value) : m_data(qint64(value)) {}
    SqlValue(double value) : m_data(value) {}
    SqlValue(const char* text) : m_data(QString::fromUtf8(text)) {}
    // Any other pointer would silently become a bool.
    SqlValue(const void*) = delete;
    SqlValue(const QString& text) : m_data(text) {}
    SqlValue(const QByteArray& blob) : m_data(Blob{blob}) {}
    SqlValue(const QDateTime& time);
    template <typename T>
    SqlValue(const std::optional<T>& value) {
        if (value) *this = SqlValue(*value);
    }

    Type type() const;
    bool isNull() const { return type() == Type::null; }

    qint64 toInt64() const;
    double toDouble() const;     // integer or real
    bool toBool() const;         // integer: non-zero is true
    QString toText() const;
    QByteArray toBlob() const;
    QDateTime toDateTime() const;  // text in a DateTimeText form; UTC

    std::optional<qint64> optionalInt64() const;
    std::optional<double> optionalDouble() const;
    std::optional<bool> optionalBool() const;
    std::optional<QString> optionalText() const;
    std::optional<QByteArray> optionalBlob() const;
    std::optional<QDateTime> optionalDateTime() const;

    // Short form for messages and test output, e.g. NULL, 42, 'abc', x'0102'.
    QString debugText() const;

    bool operator==(const SqlValue& other) const = default;

private:
    struct Blob {
        QByteArray bytes;
        bool operator==(const Blob&) const = default;
    };
    [[noreturn]] void throwMismatch(const char* wanted) const;

    std::variant<std::monostate, qint64, double, QString, Blob> m_data;
};
