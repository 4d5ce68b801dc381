/*
 * Turns lists of saved searches into a JSON array and back, and proposes a name for a new one.
 * Encoding and decoding handle the list as a whole: a single element that fails yields none for
 * all of them. Kind, app and date filter travel as optional raw texts that are not interpreted
 * here, so an unknown value survives a round trip.
 */
#include "SmartCollection.h"

#include "AppLanguage.h"

#include <QStringList>

#include <cctype>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

std::string toStd(const QString& text) {
    // The size is passed along here and in fromStd, so a text containing a NUL character is not
    // cut short.
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

QString fromStd(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The 36-character hyphenated form, hexadecimal digits in either case; no braces.
std::optional<QUuid> parseUuid(const std::string& text) {
    // The form is checked by hand because QUuid::fromString also accepts braces and reports
    // failure only as a null UUID.
    if (text.size() != 36) return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        // The cast to unsigned char below is needed: isxdigit is undefined for negative values,
        // which a non-ASCII byte can give as a plain char.
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return std::nullopt;
        } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(QLatin1StringView(text.data(), static_cast<qsizetype>(text.size())));
}

// A required text member; none when missing or not a text.
std::optional<QString> requiredText(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return fromStd(it->get_ref<const std::string&>());
}

// An optional text member: missing or null gives an engaged outer optional holding none; a
// value of another type gives none (undecodable).
std::optional<std::optional<QString>> optionalText(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) return std::optional<QString>();
    if (!it->is_string()) return std::nullopt;
    return std::optional<QString>(fromStd(it->get_ref<const std::string&>()));
}

std::optional<SmartCollection> decodeOne(const Json& object) {
    if (!object.is_object()) return std::nullopt;
    const auto idIt = object.find("id");
    if (idIt == object.end() || !idIt->is_string()) return std::nullopt;
    const auto id = parseUuid(idIt->get_ref<const std::string&>());
    const auto name = requiredText(object, "name");
    const auto query = requiredText(object, "query");
    const auto kindRaw = optionalText(object, "kindRaw");
    const auto appName = optionalText(object, "appName");
    const auto dateRaw = optionalText(object, "dateRaw");
    const auto historyIt = object.find("historyOnly");
    // For the three optional texts this tests the outer optional: "kindRaw": 5 rejects the
    // element, while null or a missing member passes.
    if (!id || !name || !query || !kindRaw || !appName || !dateRaw || historyIt == object.end()
        || !historyIt->is_boolean()) {
        return std::nullopt;
    }
    // The values are matched by position, and name and query have the same type, so reordering the
    // struct's members could swap them without an error.
    return SmartCollection{*id, *name, *query, *kindRaw, *appName, *dateRaw, historyIt->get<bool>()};
}

}  // namespace

QString SmartCollection::suggestedName(const QString& query, std::optional<ClipItemKind> kind,
                                       const std::optional<QString>& appName,
                                       std::optional<DateFilter> dateFilter) {
    // The parts keep a fixed order and unset ones leave no gap: the query "rechnung" with only an
    // app "Editor" gives "rechnung · Editor".
    QStringList parts;
    if (!query.isEmpty()) parts.append(query);
    if (kind) parts.append(ClipItemKinds::label(*kind));
    if (appName) parts.append(*appName);
    if (dateFilter) parts.append(DateFilters::label(*dateFilter));
    if (parts.isEmpty()) return localized(QStringLiteral("Neue Sammlung"));
    return parts.join(QStringLiteral(" \u00B7 "));
}

std::optional<QByteArray> SmartCollection::encodeList(const QList<SmartCollection>& collections) {
    Json array = Json::array();
    for (const SmartCollection& c : collections) {
        Json object = Json::object();
        object["id"] = toStd(c.id.toString(QUuid::WithoutBraces).toUpper());
        object["name"] = toStd(c.name);
        object["query"] = toStd(c.query);
        // Unset texts are left out rather than written as null; decoding treats both alike.
        if (c.kindRaw) object["kindRaw"] = toStd(*c.kindRaw);
        if (c.appName) object["appName"] = toStd(*c.appName);
        if (c.dateRaw) object["dateRaw"] = toStd(*c.dateRaw);
        object["historyOnly"] = c.historyOnly;
        array.push_back(std::move(object));
    }
    try {
        // dump throws when a text is not valid UTF-8; the caller then gets none instead of an
        // exception. An empty list encodes as "[]".
        const std::string text = array.dump();
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<QList<SmartCollection>> SmartCollection::decodeList(const QByteArray& data) {
    // With exceptions off, malformed or empty input gives a discarded value, which is not an
    // array, so the next check catches it as well.
    const Json array = Json::parse(data.constData(), data.constData() + data.size(), nullptr,
                                   /*allow_exceptions=*/false);
    if (!array.is_array()) return std::nullopt;
    QList<SmartCollection> result;
    result.reserve(static_cast<qsizetype>(array.size()));
    for (const Json& element : array) {
        auto collection = decodeOne(element);
        if (!collection) return std::nullopt;
        result.append(std::move(*collection));
    }
    return result;
}
