// libsecret first: GLib's D-Bus headers use `signals` as a field name, which Qt defines as a macro.
#include <libsecret/secret.h>

#include "LibsecretSecretStore.h"

#include <memory>

namespace {

// These two names are used both in the schema and in the attribute tables, so the two must agree.
// Stored items are found by them, and a renamed attribute would no longer match items already in a
// keyring.
constexpr const char* kServiceAttribute = "service";
constexpr const char* kAccountAttribute = "account";

// The deleters here need no null check, since std::unique_ptr calls its deleter only for a
// non-null pointer.
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
// Frees the list nodes and drops the reference held on each item. GLib represents an empty list as
// a null pointer, so an ItemListPtr tests false exactly when nothing was found.
struct ItemListFree {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};

using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using ServicePtr = std::unique_ptr<SecretService, GObjectUnref>;
using CollectionPtr = std::unique_ptr<SecretCollection, GObjectUnref>;
using ItemPtr = std::unique_ptr<SecretItem, GObjectUnref>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;
using ItemListPtr = std::unique_ptr<GList, ItemListFree>;

// Maps a GLib error to a store status. `error` must not be null and stays owned by the caller; its
// message is copied into the status, so the error may be freed afterwards. Errors outside the two
// tested cases, other SECRET_ERROR codes among them, keep kInternalComponent.
SecretStoreStatus failureFrom(const GError* error, const char* operation) {
    std::int32_t code = SecretStatus::kInternalComponent;
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) {
        code = SecretStatus::kInteractionNotAllowed;
    } else if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR) {
        code = SecretStatus::kNotAvailable;
    }
    // Both arguments go into one arg() call, so a "%1" inside the error message is kept as text
    // and not replaced.
    return SecretStoreStatus::failure(
        code, QStringLiteral("%1: %2").arg(QLatin1String(operation),
                                          QString::fromUtf8(error->message)));
}

SecretStoreStatus lockedFailure(const char* operation) {
    return SecretStoreStatus::failure(
        SecretStatus::kInteractionNotAllowed,
        QStringLiteral("%1: the keyring is locked").arg(QLatin1String(operation)));
}

// Builds the table a search or a new item uses. With a null `account` the table holds the service
// alone, which then matches the items of every account of that service.
AttributesPtr makeAttributes(const QString& service, const QString* account) {
    AttributesPtr attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    // The table frees its keys and values with g_free, so each must be its own g_strdup copy. The
    // copy is also needed because the toUtf8() temporary is gone after this statement.
    g_hash_table_insert(attributes.get(), g_strdup(kServiceAttribute),
                        g_strdup(service.toUtf8().constData()));
    if (account) {
        g_hash_table_insert(attributes.get(), g_strdup(kAccountAttribute),
                            g_strdup(account->toUtf8().constData()));
    }
    return attributes;
}

// Connects to the Secret Service without opening a session or loading collections yet. Fails
// fast when there is no session bus.
SecretStoreStatus connect(ServicePtr& service, const char* operation) {
    // GLib requires the error pointer to be null before a call that may set it. It is filled as a
    // raw pointer and then handed to an ErrorPtr, which frees it on every return path.
    GError* rawError = nullptr;
    service.reset(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &rawError));
    ErrorPtr error(rawError);
    if (!service) {
        if (error) {
            SecretStoreStatus status = failureFrom(error.get(), operation);
            // Whatever the error's domain, failing to reach the service counts as not available.
            // Without this line a domain that failureFrom does not know would be reported as
            // kInternalComponent; the message is kept.
            status.code = SecretStatus::kNotAvailable;
            return status;
        }
        return SecretStoreStatus::failure(
            SecretStatus::kNotAvailable,
            QStringLiteral("%1: no secret service").arg(QLatin1String(operation)));
    }
    return SecretStoreStatus::success();
}

}  // namespace

// The schema items are made with. Searches use it with SECRET_SCHEMA_DONT_MATCH_NAME: a keyring
// loaded locked from disk knows its items' attributes only as hashes, and gnome-keyring then
// does not match the schema name libsecret adds to a search, so a locked item would look
// absent.
static SecretSchema makeSchema(const char* name, SecretSchemaFlags flags = SECRET_SCHEMA_NONE) {
    // `name` is borrowed, not copied, so the string must outlive the schema. Callers pass
    // m_schemaName's data, which lives as long as the store.
    SecretSchema schema{};
    schema.name = name;
    schema.flags = flags;
    schema.attributes[0] = {kServiceAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {kAccountAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
    // libsecret reads the attribute array up to the first null name, so this entry ends the list.
    schema.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
}

// Every item matching `attributes`, locked ones included, secrets not loaded.
static SecretStoreStatus searchItems(SecretService* service, const SecretSchema& schema,
                                     GHashTable* attributes, ItemListPtr& items,
                                     const char* operation) {
    // Only the name and the flag are taken over for searching, so service and account alone decide
    // what matches. Items are still created with the caller's own schema.
    const SecretSchema searchSchema = makeSchema(schema.name, SECRET_SCHEMA_DONT_MATCH_NAME);
    GError* rawError = nullptr;
    // SECRET_SEARCH_ALL asks for all matches instead of one, which deleteMatching relies on. The
    // unlock and load-secrets flags are left out, so the search raises no unlock prompt and read
    // loads the secret itself.
    items.reset(secret_service_search_sync(service, &searchSchema, attributes, SECRET_SEARCH_ALL,
                                           nullptr, &rawError));
    ErrorPtr error(rawError);
    if (error) {
        items.reset();
        return failureFrom(error.get(), operation);
    }
    return SecretStoreStatus::success();
}

// Fails as locked when the default keyring exists and is locked; no default keyring, or one
// that cannot be looked up, is not this check's business.
static SecretStoreStatus checkDefaultCollectionUnlocked(SecretService* service,
                                                        const char* operation) {
    // The error is collected only so that it gets freed. A failed lookup leaves `collection` null
    // and ends in success.
    GError* rawError = nullptr;
    CollectionPtr collection(secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &rawError));
    ErrorPtr error(rawError);
    if (collection && secret_collection_get_locked(collection.get())) {
        return lockedFailure(operation);
    }
    return SecretStoreStatus::success();
}

LibsecretSecretStore::LibsecretSecretStore(const QString& bundleIdentifier)
    : m_schemaName(bundleIdentifier.toUtf8() + ".Secret") {}

LibsecretSecretStore::~LibsecretSecretStore() = default;

// Connects, searches, then loads and decodes the first item. Callers must look at both parts of
// the result: success without a value means no such item, while a failure status never carries a
// value.
SecretReadResult LibsecretSecretStore::read(const QString& service, const QString& account) {
    constexpr const char* kOperation = "secret read";
    const SecretSchema schema = makeSchema(m_schemaName.constData());
    ServicePtr secretService;
    if (SecretStoreStatus status = connect(secretService, kOperation); !status.ok()) {
        return {status, std::nullopt};
    }
    const AttributesPtr attributes = makeAttributes(service, &account);
    ItemListPtr items;
    if (SecretStoreStatus status =
            searchItems(secretService.get(), schema, attributes.get(), items, kOperation);
        !status.ok()) {
        return {status, std::nullopt};
    }
    if (!items) {
        // Another Secret Service may hide the items of a locked keyring altogether: while the
        // default keyring, where this store adds its items, is locked, nothing found is no
        // proof that nothing is there.
        if (SecretStoreStatus status = checkDefaultCollectionUnlocked(secretService.get(), kOperation);
            !status.ok()) {
            return {status, std::nullopt};
        }
        return {SecretStoreStatus::success(), std::nullopt};
    }
    // Several items for one (service, account) are only possible when something else wrote
    // them; the first unlocked one answers, as the keychain's "match limit one" would.
    auto* item = static_cast<SecretItem*>(items->data);
    // Tested before loading, so that a locked item gives kInteractionNotAllowed at once.
    if (secret_item_get_locked(item)) {
        return {lockedFailure(kOperation), std::nullopt};
    }
    GError* rawError = nullptr;
    // The search brought attributes only. This call fetches the secret into the item, where
    // secret_item_get_secret then finds it.
    if (!secret_item_load_secret_sync(item, nullptr, &rawError)) {
        ErrorPtr error(rawError);
        return {error ? failureFrom(error.get(), kOperation)
                      : SecretStoreStatus::failure(SecretStatus::kInternalComponent,
                                                   QStringLiteral("secret read: no value")),
                std::nullopt};
    }
    // The getter returns a new reference, which ValuePtr releases.
    ValuePtr value(secret_item_get_secret(item));
    if (!value) {
        return {SecretStoreStatus::failure(SecretStatus::kInternalComponent,
                                           QStringLiteral("secret read: no value")),
                std::nullopt};
    }
    gsize length = 0;
    // `text` belongs to `value`, so the bytes are copied while `value` is alive, and by length
    // instead of up to a terminating zero.
    const gchar* text = secret_value_get(value.get(), &length);
    const QByteArray encoded(text, static_cast<qsizetype>(length));
    // By default Qt skips characters that are not base64 and would return altered bytes. With this
    // option "TWFu" gives "Man", but "TW*u" is an error. Empty text decodes to an empty value,
    // which differs from no value.
    auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return {SecretStoreStatus::failure(SecretStatus::kDecode,
                                           QStringLiteral("secret read: stored text is not base64")),
                std::nullopt};
    }
    return {SecretStoreStatus::success(), std::move(*decoded)};
}

// Creates an item and never replaces one: an existing match, locked or not, ends in
// kDuplicateItem. To change a value, the caller has to remove the item first.
SecretStoreStatus LibsecretSecretStore::add(const QString& service, const QString& account,
                                            const QByteArray& value) {
    constexpr const char* kOperation = "secret add";
    const SecretSchema schema = makeSchema(m_schemaName.constData());
    ServicePtr secretService;
    if (SecretStoreStatus status = connect(secretService, kOperation); !status.ok()) {
        return status;
    }
    const AttributesPtr attributes = makeAttributes(service, &account);
    ItemListPtr existing;
    if (SecretStoreStatus status =
            searchItems(secretService.get(), schema, attributes.get(), existing, kOperation);
        !status.ok()) {
        return status;
    }
    if (existing) {
        return SecretStoreStatus::failure(SecretStatus::kDuplicateItem,
                                          QStringLiteral("secret add: the item exists already"));
    }

    GError* rawError = nullptr;
    CollectionPtr collection(secret_collection_for_alias_sync(
        secretService.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr,
        &rawError));
    ErrorPtr error(rawError);
    // Unlike in checkDefaultCollectionUnlocked, a failed lookup is final here, since the new item
    // needs this collection.
    if (error) {
        return failureFrom(error.get(), kOperation);
    }
    // Null without an error means that no collection has the default alias.
    if (!collection) {
        return SecretStoreStatus::failure(SecretStatus::kNoDefaultKeychain,
                                          QStringLiteral("secret add: no default keyring"));
    }
    if (secret_collection_get_locked(collection.get())) {
        return lockedFailure(kOperation);
    }

    // Base64 lets arbitrary bytes, zeros included, be stored as "text/plain"; "Man" is stored as
    // "TWFu". read undoes this, so the two must change together.
    const QByteArray encoded = value.toBase64();
    ValuePtr secret(secret_value_new(encoded.constData(), encoded.size(), "text/plain"));
    // The label is the item's readable name, such as "mail bob" for service "mail" and account
    // "bob". Lookups go by the attributes and do not use it.
    const QByteArray label = service.toUtf8() + ' ' + account.toUtf8();
    rawError = nullptr;
    ItemPtr item(secret_item_create_sync(collection.get(), &schema, attributes.get(),
                                         label.constData(), secret.get(), SECRET_ITEM_CREATE_NONE,
                                         nullptr, &rawError));
    // `error` is reused for the second call and takes ownership of whatever it reported.
    error.reset(rawError);
    if (error) {
        return failureFrom(error.get(), kOperation);
    }
    if (!item) {
        return SecretStoreStatus::failure(SecretStatus::kInternalComponent,
                                          QStringLiteral("secret add: no item created"));
    }
    return SecretStoreStatus::success();
}

namespace {

// Deletes each match in turn. No match is a success, so removing twice does no harm. The first
// real failure ends the loop, leaving earlier items deleted and later ones in place; a repeated
// call searches anew and takes up what is left.
SecretStoreStatus deleteMatching(SecretService* service, const SecretSchema& schema,
                                 GHashTable* attributes, const char* operation) {
    ItemListPtr items;
    if (SecretStoreStatus status = searchItems(service, schema, attributes, items, operation);
        !status.ok()) {
        return status;
    }
    // The nodes and items stay owned by `items`, so nothing is released inside the loop.
    for (GList* node = items.get(); node; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        GError* rawError = nullptr;
        if (!secret_item_delete_sync(item, nullptr, &rawError)) {
            ErrorPtr error(rawError);
            if (error && error->domain == SECRET_ERROR &&
                error->code == SECRET_ERROR_NO_SUCH_OBJECT) {
                continue;  // deleted by someone else meanwhile
            }
            return error ? failureFrom(error.get(), operation)
                         : SecretStoreStatus::failure(SecretStatus::kInternalComponent,
                                                      QLatin1String(operation));
        }
    }
    return SecretStoreStatus::success();
}

}  // namespace

// Searches with both attributes, so other accounts of the service are untouched. Should several
// items share the pair, all of them are deleted.
SecretStoreStatus LibsecretSecretStore::remove(const QString& service, const QString& account) {
    constexpr const char* kOperation = "secret remove";
    const SecretSchema schema = makeSchema(m_schemaName.constData());
    ServicePtr secretService;
    if (SecretStoreStatus status = connect(secretService, kOperation); !status.ok()) {
        return status;
    }
    const AttributesPtr attributes = makeAttributes(service, &account);
    return deleteMatching(secretService.get(), schema, attributes.get(), kOperation);
}

SecretStoreStatus LibsecretSecretStore::removeAll(const QString& service) {
    constexpr const char* kOperation = "secret remove all";
    const SecretSchema schema = makeSchema(m_schemaName.constData());
    ServicePtr secretService;
    if (SecretStoreStatus status = connect(secretService, kOperation); !status.ok()) {
        return status;
    }
    // The null account leaves that attribute out of the search, which widens the match to the
    // whole service.
    const AttributesPtr attributes = makeAttributes(service, nullptr);
    return deleteMatching(secretService.get(), schema, attributes.get(), kOperation);
}
