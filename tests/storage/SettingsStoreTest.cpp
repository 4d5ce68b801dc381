/*
 * Exercises typed settings on top of a key-value backend. Fixture tests start with a fresh fake
 * backend and put raw values into it, well formed or not, then read them through the store, or
 * call a setter and look at what the backend holds. The common rule is that a value of the wrong
 * type or shape reads as the default, as empty or as none. The readers leave such a value stored;
 * a setter or a counted use replaces it. One test uses the JSON file backend instead and opens the
 * same path twice, as two runs would.
 */
#include "FakeSettingsBackend.h"
#include "DateTimeText.h"
#include "SettingsStore.h"
#include "linux/JsonFileSettingsBackend.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    // Declared before the store, which is built on it: members are made in this order and
    // destroyed in reverse, so the backend is there for the store's whole life.
    FakeSettingsBackend backend;
    SettingsStore store{backend};
};

// Each call draws a new random id, so two calls with the same name give unequal collections and a
// test has to keep the value it stored to compare with. The app name is left unset so that a round
// trip also covers an absent optional.
SmartCollection collection(const QString& name) {
    return SmartCollection{QUuid::createUuid(), name, QStringLiteral("q"), QStringLiteral("url"),
                           std::nullopt, QStringLiteral("today"), true};
}

}  // namespace

TEST_F(SettingsStoreTest, FreshDomainReadsTheRegisteredDefaults) {
    // Twelve are the six single values checked next, the five flags and the list of excluded
    // bundles. A default added to the registration fails here until this test covers it.
    EXPECT_EQ(SettingsStore::registeredDefaults().size(), 12);
    EXPECT_EQ(backend.integerValue("retentionDays"), 30);
    EXPECT_EQ(backend.integerValue("maxItems"), 1000);
    EXPECT_EQ(backend.stringValue("captureMode"), QStringLiteral("ein"));
    EXPECT_EQ(backend.value("forgetInterval"), QVariant(3600.0));
    EXPECT_EQ(backend.value("displayFontSize"), QVariant(14.0));
    EXPECT_EQ(backend.stringValue("appLanguage"), QStringLiteral("de"));
    for (const char* flag : {"otpAutoDelete", "passwordAutoDelete", "financeAutoDelete", "restoreClipboard",
                             "dictationUsesFnShift"}) {
        EXPECT_EQ(backend.value(flag), QVariant(true)) << flag;
    }
    // The type is checked on the raw value, because an empty result from the getter does not show
    // by itself that a list is registered.
    EXPECT_EQ(backend.value("excludedBundleIDs").typeId(), QMetaType::QVariantList);
    EXPECT_TRUE(store.excludedBundleIDs().isEmpty());
    // A default can be read without counting as stored, so asking for a setting the user never
    // touched leaves no trace of it in the backend.
    EXPECT_FALSE(backend.hasStoredValue("retentionDays"));

    // The typed getters agree with the registered values.
    EXPECT_EQ(store.retentionDays(), 30);
    EXPECT_EQ(store.maxItems(), 1000);
    EXPECT_EQ(store.captureModeRaw(), QStringLiteral("ein"));
    EXPECT_EQ(store.forgetInterval(), 3600.0);
    EXPECT_EQ(store.displayFontSize(), 14.0);
    EXPECT_EQ(store.appLanguageRaw(), QStringLiteral("de"));
    EXPECT_TRUE(store.otpAutoDelete() && store.passwordAutoDelete() && store.financeAutoDelete()
                && store.restoreClipboard() && store.dictationUsesFnShift());
}

TEST_F(SettingsStoreTest, UnregisteredKeysReadFalseAndZero) {
    // Nothing is registered for these keys and the backend answers with an invalid QVariant, so
    // the false and the zero below come from the getters.
    for (const char* key : {"deleteAfterPaste", "didShowOnboarding", "didOpenPanel", "didTryPaste",
                            "salutationAutoInsert", "expiringSecretsCount", "blockedSensitiveCount", "blockedExcludedAppCount"}) {
        EXPECT_FALSE(backend.value(key).isValid()) << key;
    }
    EXPECT_FALSE(store.deleteAfterPaste() || store.didShowOnboarding() || store.didOpenPanel() || store.didTryPaste()
                 || store.salutationAutoInsert());
    EXPECT_EQ(store.expiringSecretsCount() + store.blockedSensitiveCount() + store.blockedExcludedAppCount(), 0);
    store.setSalutationAutoInsert(true);
    EXPECT_EQ(backend.value("salutationAutoInsert"), QVariant(true));
    // Counting starts from a key that is not there: the first call makes it 1, the second 2.
    store.incrementBlockedSensitiveCount();
    store.incrementBlockedSensitiveCount();
    EXPECT_EQ(backend.integerValue("blockedSensitiveCount"), 2);
}

TEST_F(SettingsStoreTest, WrongTypeReadsTheDefault) {
    // The getters must not convert. QVariant would turn "viele" into 0, which for the retention
    // means keeping for ever, and the integer 1 into the text "1", which is not the default
    // capture mode.
    backend.setValue("retentionDays", QStringLiteral("viele"));
    backend.setValue("restoreClipboard", QStringLiteral("ja"));
    backend.setValue("captureMode", QVariant::fromValue<qint64>(1));
    EXPECT_EQ(store.retentionDays(), 30);
    EXPECT_TRUE(store.restoreClipboard());
    EXPECT_EQ(store.captureModeRaw(), QStringLiteral("ein"));
}

// The retention hold stands until the user sets a retention value; no other setting lifts it.
TEST_F(SettingsStoreTest, RetentionHoldIsLiftedOnlyBySettingTheRetention) {
    // What counts as a usable number: an integer and a finite double do. The text "0" and the flag
    // false do not, though both could be converted to 0, and neither does NaN despite being a
    // double.
    const struct {
        const char* name;
        QVariant stored;
        bool mistyped;
    } cases[] = {
        {"integer", QVariant::fromValue<qint64>(0), false},
        {"double", 7.0, false},
        {"text", QStringLiteral("0"), true},
        {"flag", false, true},
        {"list", QVariantList{0}, true},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), true},
    };
    for (const char* key : {"retentionDays", "maxItems"}) {
        for (const auto& c : cases) {
            // Cleared for each case so that one key alone is set: a mistyped value under either of
            // the two has to be noticed without the other. The check that follows shows that an
            // absent value is not a mistyped one.
            backend.removeAll();
            EXPECT_FALSE(store.hasMistypedRetention());
            backend.setValue(key, c.stored);
            EXPECT_EQ(store.hasMistypedRetention(), c.mistyped) << key << ": " << c.name;
        }
    }

    // The last case left NaN under maxItems; the hold is tried from an empty backend.
    backend.removeAll();
    EXPECT_FALSE(store.isRetentionOnHold());
    store.holdRetention();
    store.setCaptureModeRaw(QStringLiteral("aus"));
    store.setForgetInterval(60);
    store.setExcludedBundleIDs({QStringLiteral("Gedit")});
    EXPECT_TRUE(store.isRetentionOnHold());
    // Either limit lifts the hold, and 0 is a value like any other here. The hold is therefore
    // taken again before the second setter is tried.
    store.setMaxItems(0);
    EXPECT_FALSE(store.isRetentionOnHold());
    store.holdRetention();
    store.setRetentionDays(0);
    EXPECT_FALSE(store.isRetentionOnHold());
}

// Durations are read into a range that keeps "now plus the duration" (and "now minus it") a
// time the database can store and read back.
TEST_F(SettingsStoreTest, DurationsAreClampedWhenRead) {
    const double maxForget = SettingsStore::kMaxForgetInterval;
    // Finite values are clamped to the range from 0 to the maximum: -30 reads as 0 and 1e308 as
    // the maximum. Infinity is not taken for a very large number but reads as the default, as NaN
    // does. Whole numbers are accepted as well as doubles.
    const struct {
        const char* name;
        QVariant stored;
        double read;
    } forgetCases[] = {
        {"an option", 28800.0, 28800.0},
        {"a whole number", QVariant::fromValue<qint64>(90), 90.0},
        {"a quarter of a million years", 2.5e11, maxForget},
        {"the largest double", 1e308, maxForget},
        {"infinity", std::numeric_limits<double>::infinity(), SettingsStore::kDefaultForgetInterval},
        {"not a number", std::numeric_limits<double>::quiet_NaN(),
         SettingsStore::kDefaultForgetInterval},
        {"negative", -30.0, 0.0},
        {"a huge integer", QVariant::fromValue<qint64>(std::numeric_limits<qint64>::max()), maxForget},
    };
    for (const auto& c : forgetCases) {
        backend.setValue("forgetInterval", c.stored);
        EXPECT_EQ(store.forgetInterval(), c.read) << c.name;
    }

    // A negative number of days becomes 0, no limit, and not a short period that would delete
    // clips: -7 reads as 0. Too large values stop at the maximum. For 1e308 the bound has to apply
    // before the conversion to an integer, since C++ leaves converting a double outside the
    // integer's range undefined.
    const struct {
        const char* name;
        QVariant stored;
        qint64 read;
    } retentionCases[] = {
        {"a month", QVariant::fromValue<qint64>(30), 30},
        {"keep for ever", QVariant::fromValue<qint64>(0), 0},
        {"negative means no limit", QVariant::fromValue<qint64>(-7), 0},
        {"a million years", QVariant::fromValue<qint64>(365'000'000), SettingsStore::kMaxRetentionDays},
        {"the largest integer", QVariant::fromValue<qint64>(std::numeric_limits<qint64>::max()),
         SettingsStore::kMaxRetentionDays},
        {"the largest double", 1e308, SettingsStore::kMaxRetentionDays},
        {"a double of days", 7.0, 7},
    };
    for (const auto& c : retentionCases) {
        backend.setValue("retentionDays", c.stored);
        EXPECT_EQ(store.retentionDays(), c.read) << c.name;
    }

    // The two maxima are only right if the times they lead to can be stored, so both are applied
    // to the real current time. Raising either constant too far fails here.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_TRUE(DateTimeText::isStorable(now.addSecs(qint64(maxForget))));
    EXPECT_TRUE(DateTimeText::isStorable(now.addDays(-SettingsStore::kMaxRetentionDays)));
}

TEST_F(SettingsStoreTest, SalutationForms) {
    EXPECT_EQ(store.salutationForms().templates, SalutationForms::defaults());

    const QByteArray garbage("\x01not json");
    // Three kinds of unusable value follow: bytes that are not JSON, JSON without "templates", and
    // a value of the wrong type. Each gives the full defaults.
    backend.setValue("salutationForms", garbage);
    EXPECT_EQ(store.salutationForms().templates, SalutationForms::defaults());
    backend.setValue("salutationForms", QByteArray(R"({"other":{}})"));
    EXPECT_EQ(store.salutationForms().templates, SalutationForms::defaults());
    // Falling back to the defaults does not overwrite what is stored; the bytes are still there
    // after the read.
    EXPECT_EQ(backend.value("salutationForms"), QVariant(QByteArray(R"({"other":{}})")));
    backend.setValue("salutationForms", QStringLiteral(R"({"templates":{}})"));  // text, not data
    EXPECT_EQ(store.salutationForms().templates, SalutationForms::defaults());

    // A set with a single form has to come back as that single form, not filled up with the
    // defaults for the others.
    const SalutationForms own({{QStringLiteral("german.formal.male"), QStringLiteral("Grüezi {nachname}")}});
    EXPECT_TRUE(store.setSalutationForms(own));
    EXPECT_EQ(backend.value("salutationForms").typeId(), QMetaType::QByteArray);
    EXPECT_EQ(store.salutationForms(), own);
}

TEST_F(SettingsStoreTest, SmartCollections) {
    EXPECT_TRUE(store.smartCollections().isEmpty());
    const QList<SmartCollection> list{collection("a"), collection("b")};
    EXPECT_TRUE(store.setSmartCollections(list));
    EXPECT_EQ(store.smartCollections(), list);

    // One record without "historyOnly" makes the whole stored array unreadable.
    const QByteArray partial = R"([{"id":"6F1C2B9E-0A4D-4C3E-9B1A-2F3E4D5C6B7A","name":"a","query":"","historyOnly":true},)"
                               R"({"id":"7F1C2B9E-0A4D-4C3E-9B1A-2F3E4D5C6B7A","name":"b","query":""}])";
    backend.setValue("smartCollections", partial);
    EXPECT_TRUE(store.smartCollections().isEmpty());
    // The empty result is not written back. The stored bytes still hold the first record, which is
    // complete, and a rewrite on reading would lose it.
    EXPECT_EQ(backend.value("smartCollections"), QVariant(partial));

    // Clearing the list stores an empty JSON array under the key; the key itself is not removed.
    EXPECT_TRUE(store.setSmartCollections({}));
    EXPECT_EQ(backend.value("smartCollections"), QVariant(QByteArray("[]")));
}

TEST_F(SettingsStoreTest, CustomPlaceholders) {
    EXPECT_TRUE(store.customPlaceholders().isEmpty());
    backend.setValue("customPlaceholders", QVariantMap{{"firma", "Muster AG"}, {"ort", "Bern"}});
    EXPECT_EQ(store.customPlaceholders(), (QMap<QString, QString>{{"firma", "Muster AG"}, {"ort", "Bern"}}));
    // One value that is not text spoils the whole map: 3000 is not turned into "3000", and "firma"
    // is not returned on its own either.
    backend.setValue("customPlaceholders", QVariantMap{{"firma", "Muster AG"}, {"plz", QVariant::fromValue<qint64>(3000)}});
    EXPECT_TRUE(store.customPlaceholders().isEmpty());
    backend.setValue("customPlaceholders", QStringLiteral("firma"));
    EXPECT_TRUE(store.customPlaceholders().isEmpty());
}

TEST_F(SettingsStoreTest, RecordPaletteUse) {
    store.recordPaletteUse("upper");
    EXPECT_EQ(backend.value("paletteUsage"), QVariant(QVariantMap{{"upper", QVariant::fromValue<qint64>(1)}}));
    store.recordPaletteUse("upper");
    store.recordPaletteUse("lower");
    EXPECT_EQ(store.paletteUsage(), (QMap<QString, qint64>{{"upper", 2}, {"lower", 1}}));

    // A malformed map is replaced by a fresh one holding only the counted action.
    backend.setValue("paletteUsage", QVariantMap{{"upper", QVariant::fromValue<qint64>(5)}, {"odd", "x"}});
    // The text under "odd" makes the map malformed, so the 5 of "upper" goes with it and "lower"
    // begins at 1. Unlike the plain readers, this call writes, and so it replaces the bad value.
    store.recordPaletteUse("lower");
    EXPECT_EQ(store.paletteUsage(), (QMap<QString, qint64>{{"lower", 1}}));
    backend.setValue("paletteUsage", QVariantList{"upper"});
    store.recordPaletteUse("upper");
    EXPECT_EQ(store.paletteUsage(), (QMap<QString, qint64>{{"upper", 1}}));
}

TEST_F(SettingsStoreTest, SortedArrays) {
    struct Case {
        const char* name;
        QSet<QString> input;
        QStringList expected;
    };
    // A set has no order of its own, so sorting gives equal sets the same stored array.
    // Composition matters for the comparison only: "e" with a combining accent sorts as U+00E9,
    // after "f" (U+0066), yet the expected text is still the decomposed one, and QString equality
    // would notice a changed spelling.
    const std::vector<Case> cases = {
        {"plain", {"b", "a", "c"}, {"a", "b", "c"}},
        {"empty set stores an empty array", {}, {}},
        {"upper case before lower", {"com.b", "Com.a"}, {"Com.a", "com.b"}},
        // U+FF21 sorts before U+1F600 by scalar, though its UTF-16 unit is larger than a surrogate's.
        {"scalar order, not UTF-16 order", {QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xEF\xBC\xA1")},
         {QString::fromUtf8("\xEF\xBC\xA1"), QString::fromUtf8("\xF0\x9F\x98\x80")}},
        // Decomposed "é" compares as the composed one (U+00E9), so it sorts after "f".
        {"canonically composed", {"f", QString::fromUtf8("e\xCC\x81")}, {"f", QString::fromUtf8("e\xCC\x81")}},
    };
    // The backend is not cleared between cases, so each set has to replace the one before: the
    // empty set is stored over "a", "b", "c" and must leave nothing of them.
    for (const auto& c : cases) {
        store.setExcludedBundleIDs(c.input);
        store.setDisabledActionIDs(c.input);
        // Matters most for the empty set, which is to be stored as an empty array and not by
        // removing the key.
        EXPECT_TRUE(backend.hasStoredValue("excludedBundleIDs")) << c.name;
        EXPECT_EQ(store.excludedBundleIDs(), c.expected) << c.name;
        EXPECT_EQ(backend.stringListValue("disabledActionIDs"), c.expected) << c.name;
    }
}

TEST_F(SettingsStoreTest, ActiveContextGroupID) {
    EXPECT_EQ(store.activeContextGroupID(), std::nullopt);
    // This is 2^53 + 1, the smallest positive integer a double cannot hold. An id that passed
    // through a double on the way would come back as 9007199254740992.
    store.setActiveContextGroupID(9007199254740993LL);
    EXPECT_EQ(store.activeContextGroupID(), 9007199254740993LL);
    // Having no active group is expressed by the missing key, not by a stored null or 0.
    store.setActiveContextGroupID(std::nullopt);
    EXPECT_FALSE(backend.hasStoredValue("activeContextGroupID"));
    EXPECT_EQ(store.activeContextGroupID(), std::nullopt);
    // QVariant could convert "12" to 12 and true to 1. Either would make a group active that
    // nobody chose, so both read as none.
    backend.setValue("activeContextGroupID", QStringLiteral("12"));
    EXPECT_EQ(store.activeContextGroupID(), std::nullopt);
    backend.setValue("activeContextGroupID", true);
    EXPECT_EQ(store.activeContextGroupID(), std::nullopt);
}

TEST(SettingsStoreFile, StructuredValuesSurviveARestart) {
    QTemporaryDir dir;
    // The sub-folder does not exist yet in the temporary folder, so the backend has to create it
    // for the values to be found again.
    const QString path = QDir(dir.path()).filePath("Tavrin/settings.json");
    const QList<SmartCollection> collections{collection("a")};
    // An empty template is a value too and must not be dropped on the way through the file. A null
    // and an empty QString compare equal, so the check holds whichever of the two comes back.
    const SalutationForms forms({{QStringLiteral("french.casual.male"), QString()}});
    {
        // The braces end the first run: store and backend are destroyed before the second pair
        // opens the same path, so the second can take the values only from the file.
        JsonFileSettingsBackend backend(path);
        SettingsStore store(backend);
        store.setSmartCollections(collections);
        store.setSalutationForms(forms);
        store.setActiveContextGroupID(-7);
        store.recordPaletteUse("upper");
        store.setExcludedBundleIDs({"b", "a"});
        store.setCustomPlaceholders({{"firma", "Muster AG"}});
    }
    JsonFileSettingsBackend backend(path);
    SettingsStore store(backend);
    EXPECT_EQ(store.smartCollections(), collections);
    EXPECT_EQ(store.salutationForms(), forms);
    EXPECT_EQ(store.activeContextGroupID(), -7);
    EXPECT_EQ(store.paletteUsage(), (QMap<QString, qint64>{{"upper", 1}}));
    EXPECT_EQ(store.excludedBundleIDs(), QStringList({"a", "b"}));
    EXPECT_EQ(store.customPlaceholders(), (QMap<QString, QString>{{"firma", "Muster AG"}}));
    // Saving other settings does not write the registered defaults into the file; the retention
    // still counts as never set.
    EXPECT_FALSE(backend.hasStoredValue("retentionDays"));
}

TEST_F(SettingsStoreTest, JoinSeparatorRaw) {
    // This key is not among the twelve registered defaults, so "newline" comes from the getter
    // while the backend holds nothing.
    EXPECT_EQ(store.joinSeparatorRaw(), "newline");
    EXPECT_FALSE(backend.hasStoredValue("joinSeparator"));
    store.setJoinSeparatorRaw(QStringLiteral("tabs"));
    EXPECT_EQ(store.joinSeparatorRaw(), "tabs");
    // A text that names no separator is returned as stored, never rewritten by reading.
    backend.setValue("joinSeparator", QStringLiteral("pipes"));
    EXPECT_EQ(store.joinSeparatorRaw(), "pipes");
    EXPECT_EQ(backend.value("joinSeparator").toString(), "pipes");
    // An integer is not turned into the text "3"; it reads as the default, unlike an unknown text,
    // which is passed on.
    backend.setValue("joinSeparator", 3);
    EXPECT_EQ(store.joinSeparatorRaw(), "newline");
}

TEST_F(SettingsStoreTest, LastTranslationLanguageRaw) {
    // There is no default language: an absent value reads as none, so a caller can tell it from a
    // language used before.
    EXPECT_EQ(store.lastTranslationLanguageRaw(), std::nullopt);
    store.setLastTranslationLanguageRaw(QStringLiteral("french"));
    EXPECT_EQ(backend.value("lastTranslationLanguage").toString(), "french");
    EXPECT_EQ(store.lastTranslationLanguageRaw(), std::optional<QString>("french"));
    // Any stored text is handed on (the palette decides whether it names a language); a value
    // of another type reads as none.
    backend.setValue("lastTranslationLanguage", QStringLiteral("klingon"));
    EXPECT_EQ(store.lastTranslationLanguageRaw(), std::optional<QString>("klingon"));
    backend.setValue("lastTranslationLanguage", 3);
    EXPECT_EQ(store.lastTranslationLanguageRaw(), std::nullopt);
}
