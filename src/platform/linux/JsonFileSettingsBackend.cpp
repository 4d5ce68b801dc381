/*
 * Keeps settings in memory and mirrors them to one JSON file. The constructor loads the file; if
 * it is damaged, what can be read is kept, the file is moved aside and a new one is written. After
 * that, reads are answered from memory, and each effective change rewrites the whole file under
 * the mutex. Values pass through encodeValue() on the way out and decodeValue() on the way in,
 * which tag each value with its type. Defaults are held apart and do not reach the file.
 */
#include "JsonFileSettingsBackend.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Json = nlohmann::json;

// A file that states another version is put aside and none of its values are taken.
constexpr int kFormatVersion = 1;
// Deeper nesting than this is treated as a damaged file rather than recursed into.
constexpr int kMaxDepth = 64;

void diagnostic(const QString& line) {
    std::fprintf(stderr, "Tavrin: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The tag keeps apart what JSON alone would mix up, such as bytes and text: true becomes {"type":
// "bool", "value": true}.
Json typed(const char* type, Json value) {
    return Json{{"type", type}, {"value", std::move(value)}};
}

// None when the type is not supported or the nesting is too deep. One element that cannot be
// encoded fails the whole container, so no list or map is stored with gaps.
std::optional<Json> encodeValue(const QVariant& v, int depth = 0) {
    if (depth > kMaxDepth) return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return typed("bool", v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return typed("int", static_cast<std::int64_t>(v.toLongLong()));
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        // Integers are read back as qint64, so a larger unsigned value is refused rather than
        // turned negative.
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return typed("int", static_cast<std::int64_t>(u));
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // JSON has no notation for infinity or NaN.
        if (!std::isfinite(d)) return std::nullopt;
        return typed("double", d);
    }
    case QMetaType::QString:
        return typed("string", v.toString().toStdString());
    case QMetaType::QByteArray:
        return typed("data", v.toByteArray().toBase64().toStdString());
    // Shares the "array" tag with QVariantList, so a string list comes back as a QVariantList of
    // strings.
    case QMetaType::QStringList: {
        Json array = Json::array();
        for (const QString& s : v.toStringList()) array.push_back(typed("string", s.toStdString()));
        return typed("array", std::move(array));
    }
    case QMetaType::QVariantList: {
        Json array = Json::array();
        for (const QVariant& element : v.toList()) {
            auto encoded = encodeValue(element, depth + 1);
            if (!encoded) return std::nullopt;
            array.push_back(std::move(*encoded));
        }
        return typed("array", std::move(array));
    }
    // Both kinds are stored as "dict" and come back as a QVariantMap.
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        Json object = Json::object();
        const QVariantMap map = v.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            auto encoded = encodeValue(it.value(), depth + 1);
            if (!encoded) return std::nullopt;
            object[it.key().toStdString()] = std::move(*encoded);
        }
        return typed("dict", std::move(object));
    }
    default:
        return std::nullopt;
    }
}

QString fromStd(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The reverse of encodeValue(), and strict: exactly the two members, and a value whose JSON kind
// fits the tag. Anything else gives none, also when it sits deep inside a list or map.
std::optional<QVariant> decodeValue(const Json& j, int depth = 0) {
    if (depth > kMaxDepth || !j.is_object() || j.size() != 2) return std::nullopt;
    const auto typeIt = j.find("type");
    const auto valueIt = j.find("value");
    if (typeIt == j.end() || valueIt == j.end() || !typeIt->is_string()) return std::nullopt;
    const std::string& type = typeIt->get_ref<const std::string&>();
    const Json& value = *valueIt;
    if (type == "bool") {
        if (!value.is_boolean()) return std::nullopt;
        return QVariant(value.get<bool>());
    }
    if (type == "int") {
        // Has to come before the signed case: is_number_integer() is true for unsigned numbers
        // too, and one above the qint64 range would change its value in the cast.
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
            return QVariant(static_cast<qint64>(u));
        }
        if (!value.is_number_integer()) return std::nullopt;
        return QVariant(static_cast<qint64>(value.get<std::int64_t>()));
    }
    if (type == "double") {
        // An integer is accepted as well, so a 3 in place of 3.0 still reads as a double.
        if (!value.is_number()) return std::nullopt;
        return QVariant(value.get<double>());
    }
    if (type == "string") {
        if (!value.is_string()) return std::nullopt;
        return QVariant(fromStd(value.get_ref<const std::string&>()));
    }
    if (type == "data") {
        if (!value.is_string()) return std::nullopt;
        const auto& text = value.get_ref<const std::string&>();
        // By default Qt skips characters that are not Base64; aborting makes damaged data count as
        // unreadable instead of decoding to other bytes.
        auto decoded = QByteArray::fromBase64Encoding(
            QByteArray(text.data(), static_cast<qsizetype>(text.size())),
            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return std::nullopt;
        return QVariant(*decoded);
    }
    if (type == "array") {
        if (!value.is_array()) return std::nullopt;
        QVariantList list;
        list.reserve(static_cast<qsizetype>(value.size()));
        for (const Json& element : value) {
            auto decoded = decodeValue(element, depth + 1);
            if (!decoded) return std::nullopt;
            list.append(*decoded);
        }
        return QVariant(list);
    }
    if (type == "dict") {
        if (!value.is_object()) return std::nullopt;
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it) {
            auto decoded = decodeValue(it.value(), depth + 1);
            if (!decoded) return std::nullopt;
            map.insert(fromStd(it.key()), *decoded);
        }
        return QVariant(map);
    }
    return std::nullopt;
}

// Builds the document as far as it reads: a truncated or otherwise broken text leaves what came
// before the break, and the members of "values" whose text closed before it are noted as
// whole. Nesting deeper than kMaxDepth counts as a break.
class SalvagingReader : public nlohmann::json_sax<Json> {
public:
    Json root;
    // Plain members such as "a": 5 are not noted here; they are no tagged values, so decodeValue()
    // would refuse them anyway.
    std::set<std::string> wholeValues;

    // The parser goes on while a callback returns true and stops at the first false, which makes
    // sax_parse() report failure.
    bool null() override { return add(Json(nullptr)); }
    bool boolean(bool value) override { return add(Json(value)); }
    bool number_integer(number_integer_t value) override { return add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return add(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return add(Json(value)); }
    bool string(string_t& value) override { return add(Json(std::move(value))); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    // The name arrives before its value and waits in m_key until place() uses it.
    bool key(string_t& name) override {
        m_key = std::move(name);
        return true;
    }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    // Stops without throwing; what was built up to here stays in root.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    // The pointer leads into the tree under root. It stays valid because new values go into the
    // innermost open container, so no array that holds an open one grows meanwhile.
    struct Open {
        Json* container;
        std::string key;  // its name in the parent object
    };

    // Puts the value where the parser stands: as root, under m_key in an object, or at the end of
    // an array. The returned pointer lets open() continue inside it; `name` is left empty except
    // in an object.
    Json* place(Json value, std::string* name) {
        if (m_open.empty()) {
            root = std::move(value);
            return &root;
        }
        Json& parent = *m_open.back().container;
        if (parent.is_object()) {
            *name = m_key;
            Json& slot = parent[m_key];
            slot = std::move(value);
            return &slot;
        }
        parent.push_back(std::move(value));
        return &parent.back();
    }
    bool add(Json value) {
        std::string name;
        place(std::move(value), &name);
        return true;
    }
    bool open(Json empty) {
        if (m_open.size() > static_cast<std::size_t>(kMaxDepth) + 2) return false;
        std::string name;
        Json* container = place(std::move(empty), &name);
        m_open.push_back({container, std::move(name)});
        return true;
    }
    // For {"values": {"a": {...}}} the stack is root, "values", "a" when the object of "a" closes,
    // so "a" is noted as whole.
    bool close() {
        // Depth 3 is a member of root["values"].
        if (m_open.size() == 3 && m_open[1].key == "values") wholeValues.insert(m_open[2].key);
        m_open.pop_back();
        return true;
    }

    std::vector<Open> m_open;
    std::string m_key;
};

// Creates `path` and any missing parent folders with mode 0700; an existing `path` is
// narrowed to 0700 (the folder is the program's own).
bool ensurePrivateDirectory(const QString& path) {
    QStringList missing;
    QString current = QDir::cleanPath(path);
    while (!QFileInfo::exists(current)) {
        // Prepending puts parents first, as mkdir makes one level at a time: with .config and
        // .config/Tavrin both missing, .config is created first.
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        // The topmost folder is its own parent; without this the loop would not end there.
        if (parent == current) break;
        current = parent;
    }
    for (const QString& dir : missing) {
        // A failed mkdir is accepted when the folder exists by now, for instance because another
        // program has just made it.
        if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && !QFileInfo(dir).isDir()) {
            return false;
        }
    }
    if (!QFileInfo(path).isDir()) return false;
    ::chmod(QFile::encodeName(path).constData(), 0700);
    return true;
}

}  // namespace

JsonFileSettingsBackend::JsonFileSettingsBackend(QString filePath) : m_filePath(std::move(filePath)) {
    // A relative path would change its meaning with the working directory.
    if (!QDir::isAbsolutePath(m_filePath)) {
        throw std::invalid_argument("settings file path must be absolute");
    }
    load();
}

// XDG_CONFIG_HOME=/tmp/cfg gives /tmp/cfg/Tavrin/settings.json. An empty or relative value is
// passed over for .config under HOME, and a HOME of that kind for Qt's own idea of the home
// folder.
QString JsonFileSettingsBackend::defaultFilePath(const QProcessEnvironment& environment) {
    QString base = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        QString home = environment.value(QStringLiteral("HOME"));
        if (home.isEmpty() || !QDir::isAbsolutePath(home)) home = QDir::homePath();
        base = QDir(home).filePath(QStringLiteral(".config"));
    }
    return QDir::cleanPath(QDir(base).filePath(QStringLiteral("Tavrin/settings.json")));
}

// Runs from the constructor, before others can hold the object, and so takes no lock. It ends in
// one of three ways: no file, a file taken over whole, or recover().
void JsonFileSettingsBackend::load() {
    QFile file(m_filePath);
    // No file is the normal first start: no values and no reset mark.
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        recover(QStringLiteral("nicht lesbar (%1)").arg(file.errorString()), {});
        return;
    }
    // The size is asked first, and no more than one byte past the limit is read, so a huge file
    // costs neither the time nor the memory to read it.
    QByteArray bytes;
    if (file.size() <= kMaxFileBytes) bytes = file.read(kMaxFileBytes + 1);
    // After a read error the text is not parsed at all, so the load ends in recover() without
    // values.
    const bool readWhole = file.error() == QFileDevice::NoError;
    // The file may have grown after its size was asked; the one extra byte read then shows it to
    // be over the limit.
    const qint64 size = std::max(file.size(), qint64(bytes.size()));
    file.close();
    if (size > kMaxFileBytes) {
        recover(QStringLiteral("zu groß (%1 Bytes, höchstens %2)").arg(size).arg(kMaxFileBytes), {});
        return;
    }

    SalvagingReader reader;
    const bool parsedWhole =
        readWhole && Json::sax_parse(bytes.constData(), bytes.constData() + bytes.size(), &reader);
    const Json& root = reader.root;
    bool whole = parsedWhole && root.is_object();

    // The writer puts "values" before "version", so a file cut short has no version: its
    // values are still this format's. Another version is a format this program does not know.
    const auto version = root.is_object() ? root.find("version") : root.end();
    const bool knownVersion = version != root.end() && version->is_number_integer() &&
                              version->get<std::int64_t>() == kFormatVersion;
    if (!knownVersion) whole = false;
    // A missing version is not foreign: it makes the file count as damaged, but its values are
    // still read.
    const bool foreignVersion = version != root.end() && !knownVersion;

    QVariantMap values;
    const auto stored = root.is_object() ? root.find("values") : root.end();
    if (stored == root.end() || !stored->is_object()) whole = false;
    if (stored != root.end() && stored->is_object() && !foreignVersion) {
        for (auto it = stored->begin(); it != stored->end(); ++it) {
            std::optional<QVariant> decoded;
            // In a broken text, a list cut in the middle would decode as a shorter list, so only
            // members noted as closed are tried. If the text ends inside "b", "a" is kept and "b"
            // is dropped.
            if (parsedWhole || reader.wholeValues.count(it.key()) > 0) decoded = decodeValue(it.value());
            if (!decoded) {
                whole = false;
                continue;
            }
            values.insert(fromStd(it.key()), *decoded);
        }
    }
    // One bad value is enough to get here; the good ones are handed on.
    if (!whole) {
        recover(QStringLiteral("beschädigt"), std::move(values));
        return;
    }
    m_values = std::move(values);
}

// Takes over the readable values, marks the reset, moves the old file aside and writes a new one.
// The order matters: writing before the rename would overwrite the file that is to be kept.
void JsonFileSettingsBackend::recover(const QString& reason, QVariantMap readable) {
    m_resetOnLoad = true;
    // Counted before the mark is added, so the message does not include it.
    const qsizetype kept = readable.size();
    m_values = std::move(readable);
    m_values.insert(kResetMarkKey, true);

    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = m_filePath + QStringLiteral(".corrupt-") + stamp;
    // The stamp is exact to the second, so a second file put aside within it gets "-1", the next
    // "-2".
    for (int n = 1; QFileInfo::exists(target); ++n) {
        target = m_filePath + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    }
    if (!QFile::rename(m_filePath, target)) {
        // The old file is still in place, so writing stays off for the life of this object to keep
        // it; changes then live in memory alone.
        m_writable = false;
        diagnostic(QStringLiteral("Einstellungsdatei %1 %2 und nicht verschiebbar; %3 lesbare Werte "
                                  "übernommen, Einstellungen werden nicht gespeichert")
                       .arg(m_filePath, reason)
                       .arg(kept));
        return;
    }
    diagnostic(QStringLiteral("Einstellungsdatei %1 %2, beiseitegelegt als %3; %4 lesbare Werte "
                              "übernommen")
                   .arg(m_filePath, reason, target)
                   .arg(kept));
    // At once, so that the mark outlives a program that ends before it writes anything.
    writeLocked();
}

// The caller holds m_mutex, except during the load. A failure is reported but not returned: the
// change stays in memory, and the next write puts out the full set again.
void JsonFileSettingsBackend::writeLocked() {
    if (!m_writable) return;
    Json values = Json::object();
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
        // Every stored value went through encodeValue in setValue, so this cannot fail.
        if (auto encoded = encodeValue(it.value())) values[it.key().toStdString()] = std::move(*encoded);
    }
    // The JSON object sorts its keys, which is what puts "values" ahead of "version" in the text;
    // load() relies on that for files cut short.
    const Json root{{"version", kFormatVersion}, {"values", std::move(values)}};
    // Invalid UTF-8 is replaced, where the default handler would throw.
    const std::string text = root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";

    const QString folder = QFileInfo(m_filePath).path();
    if (!ensurePrivateDirectory(folder)) {
        diagnostic(QStringLiteral("Einstellungen konnten nicht gespeichert werden: Ordner %1 fehlt").arg(folder));
        return;
    }
    // The content goes to a temporary file that takes the place of the old one at commit(), so a
    // failure before that leaves the old settings intact. The permissions are narrowed before any
    // content is written.
    QSaveFile file(m_filePath);
    const bool ok = file.open(QIODevice::WriteOnly)
                    && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                    && file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size())
                    && file.commit();
    if (!ok) {
        diagnostic(QStringLiteral("Einstellungen konnten nicht gespeichert werden: %1: %2")
                       .arg(m_filePath, file.errorString()));
    }
}

// A stored value goes before a default; with neither the result is an invalid QVariant.
QVariant JsonFileSettingsBackend::value(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    if (auto it = m_values.constFind(key); it != m_values.constEnd()) return *it;
    return m_defaults.value(key);
}

// Defaults do not count here, so value() may answer for a key this denies.
bool JsonFileSettingsBackend::hasStoredValue(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

void JsonFileSettingsBackend::setValue(const QString& key, const QVariant& value) {
    if (!value.isValid()) {
        // Called before the lock is taken, since remove() locks m_mutex itself.
        remove(key);
        return;
    }
    const auto encoded = encodeValue(value);
    // The value stored earlier under this key stays as it is.
    if (!encoded) {
        diagnostic(QStringLiteral("Einstellung %1 nicht gespeichert: Typ %2 wird nicht unterstützt")
                       .arg(key, QString::fromLatin1(value.typeName())));
        return;
    }
    // Keep in memory exactly what a reload would give, so reads do not change across restarts.
    const QVariant normalized = *decodeValue(*encoded);
    // By now an int 5 has become a qlonglong 5, and a QStringList a QVariantList.
    QMutexLocker lock(&m_mutex);
    if (auto it = m_values.constFind(key); it != m_values.constEnd()) {
        // Comparing the encoded forms makes an int 5 equal to the stored qlonglong 5, while the
        // tags keep 1 and 1.0 apart. An equal value costs no write.
        if (encodeValue(*it) == encoded) return;
    }
    m_values.insert(key, normalized);
    writeLocked();
}

void JsonFileSettingsBackend::remove(const QString& key) {
    QMutexLocker lock(&m_mutex);
    // Nothing was stored, so the file needs no rewrite.
    if (m_values.remove(key) == 0) return;
    writeLocked();
}

// Speaks of this object's load alone; the mark under kResetMarkKey is what lasts into later runs.
bool JsonFileSettingsBackend::wasResetOnLoad() const {
    QMutexLocker lock(&m_mutex);
    return m_resetOnLoad;
}

// The reset mark goes with the other values, while defaults and the answer of wasResetOnLoad()
// stay.
void JsonFileSettingsBackend::removeAll() {
    QMutexLocker lock(&m_mutex);
    m_values.clear();
    writeLocked();
}

// Adds to the defaults registered before; for a key given twice the later one counts. They are
// kept as handed in, without the conversion setValue() applies.
void JsonFileSettingsBackend::registerDefaults(const QVariantMap& defaults) {
    QMutexLocker lock(&m_mutex);
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        m_defaults.insert(it.key(), it.value());
    }
}
