/*
 * Exercises a settings store that keeps typed values in one JSON file. The file is read when a
 * backend is constructed and written on each change, so the tests either write through one backend
 * and read with a second on the same path, or place raw bytes there before constructing one. A
 * file that cannot be read in full is moved aside unchanged, the values that still decode are
 * kept, a reset mark is stored and one line goes to stderr. Every test gets its own temporary
 * folder through the fixture.
 */
#include "linux/JsonFileSettingsBackend.h"

#include "AppLanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The settings file sits two folders below the temporary one. Neither folder exists at the start,
// so the backend has to create them on its first write.
class JsonFileSettings : public ::testing::Test {
protected:
    QString path() const { return QDir(m_dir.path()).filePath(QStringLiteral("config/Tavrin/settings.json")); }
    QString folder() const { return QFileInfo(path()).path(); }

    // A file that cannot be opened reads as empty bytes, the same as an empty file.
    static QByteArray read(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Has to run before the backend is constructed, as loading happens there. The file is closed
    // when the function returns, so the bytes are in place by then. A failed assertion ends this
    // helper only, not the test that called it.
    void writeRaw(const QByteArray& bytes) {
        QDir().mkpath(folder());
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky,
    // so a comparison with 0600 also rules those out.
    static unsigned mode(const QString& file) {
        struct stat st {};
        ::stat(QFile::encodeName(file).constData(), &st);
        return st.st_mode & 07777;
    }
    // Finds the files set aside by their common prefix; what follows the prefix is left open.
    QStringList corruptFiles() const {
        return QDir(folder()).entryList({QStringLiteral("settings.json.corrupt-*")}, QDir::Files);
    }

    QTemporaryDir m_dir;
};

}  // namespace

TEST_F(JsonFileSettings, EveryTypeSurvivesAReload) {
    const QVariantMap nested{{"list", QVariantList{QVariant::fromValue<qint64>(1), "zwei", 3.5, false}},
                             {"map", QVariantMap{{"deep", QByteArray("\x00\xff", 2)}}}};
    struct Case {
        const char* key;
        QVariant value;
    };
    // The values sit where a plain JSON round trip would lose something. 9007199254740993 is 2^53
    // + 1, which a double cannot hold and would turn into ...992. 3600.0 has no fraction and must
    // still come back as a double. The byte arrays are given a length because they contain a zero
    // byte.
    const std::vector<Case> cases = {
        {"bool", true},
        {"false", false},
        {"int", QVariant::fromValue<qint64>(30)},
        {"bigInt", QVariant::fromValue<qint64>(9007199254740993LL)},
        {"negative", QVariant::fromValue<qint64>(-42)},
        {"double", 3600.0},
        {"fraction", 0.1},
        {"string", QStringLiteral("Grüße \"🙂\"\n")},
        {"empty string", QString()},
        {"bytes", QByteArray("\x00\x01binary\xff", 9)},
        {"empty bytes", QByteArray()},
        {"array", QVariantList{"a", "b"}},
        {"empty array", QVariantList()},
        {"dict", QVariantMap{{"a", "x"}, {"b", QVariant::fromValue<qint64>(2)}}},
        {"nested", nested},
    };
    {
        // The writing backend is destroyed at the end of this block, so the values read below can
        // only come from the file.
        JsonFileSettingsBackend backend(path());
        for (const auto& c : cases) backend.setValue(c.key, c.value);
    }
    JsonFileSettingsBackend reloaded(path());
    for (const auto& c : cases) {
        const QVariant v = reloaded.value(c.key);
        // The type is compared separately because QVariant treats numbers of different types as
        // equal: an integer 3600 would pass the value check for 3600.0.
        EXPECT_EQ(v.typeId(), c.value.typeId()) << c.key;
        EXPECT_EQ(v, c.value) << c.key;
    }
    EXPECT_EQ(reloaded.value("bigInt").toLongLong(), 9007199254740993LL);
}

TEST_F(JsonFileSettings, NarrowTypesReadBackAsTheirStoredForm) {
    JsonFileSettingsBackend backend(path());
    // An int is held as a 64-bit integer, the form it has after a reload. Without that conversion
    // on writing, the type of a value would depend on whether the program had been restarted.
    backend.setValue("int", 5);
    backend.setValue("list", QStringList{"b", "a"});
    // Reads before and after a reload agree.
    for (const SettingsBackend* b : {static_cast<const SettingsBackend*>(&backend),
                                     static_cast<const SettingsBackend*>(new JsonFileSettingsBackend(path()))}) {
        EXPECT_EQ(b->value("int").typeId(), QMetaType::LongLong);
        EXPECT_EQ(b->integerValue("int"), 5);
        EXPECT_EQ(b->stringListValue("list"), QStringList({"b", "a"}));
        // Only the second backend comes from new; the first lives on the stack.
        if (b != &backend) delete b;
    }
}

TEST_F(JsonFileSettings, RemovalAndDefaults) {
    JsonFileSettingsBackend backend(path());
    // Defaults answer reads but do not count as stored. The write of another key just below forces
    // the file to be saved, which shows that the default does not slip into it.
    backend.registerDefaults({{"retentionDays", QVariant::fromValue<qint64>(30)}});
    EXPECT_EQ(backend.integerValue("retentionDays"), 30);
    EXPECT_FALSE(backend.hasStoredValue("retentionDays"));
    backend.setValue("other", true);
    EXPECT_FALSE(read(path()).contains("retentionDays"));

    backend.setValue("retentionDays", QVariant::fromValue<qint64>(7));
    EXPECT_EQ(backend.integerValue("retentionDays"), 7);
    backend.remove("retentionDays");
    EXPECT_EQ(backend.integerValue("retentionDays"), 30);
    // Setting an invalid QVariant works as a removal.
    backend.setValue("other", QVariant());
    EXPECT_FALSE(backend.hasStoredValue("other"));
    backend.setValue("x", "y");
    // Clears stored values but not registered defaults, so retentionDays reads 30 again.
    backend.removeAll();
    EXPECT_FALSE(backend.hasStoredValue("x"));
    EXPECT_EQ(backend.integerValue("retentionDays"), 30);
    JsonFileSettingsBackend reloaded(path());
    EXPECT_FALSE(reloaded.hasStoredValue("x"));
    // Defaults belong to the instance they were registered with. The new backend has none and the
    // file holds no value, so the result is invalid rather than 30.
    EXPECT_FALSE(reloaded.value("retentionDays").isValid());
}

TEST_F(JsonFileSettings, UnsupportedTypeIsRefusedAndNotStored) {
    JsonFileSettingsBackend backend(path());
    // A good value goes in first, to show that the refused write below leaves it in place instead
    // of clearing it.
    backend.setValue("when", QVariant(42.0));
    testing::internal::CaptureStderr();
    backend.setValue("when", QDateTime::currentDateTimeUtc());
    // JSON has no notation for NaN, so it is refused although its type is double.
    backend.setValue("nan", std::nan(""));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(backend.value("when"), QVariant(42.0));
    EXPECT_FALSE(backend.hasStoredValue("nan"));
    // Searching backwards from position 0 matches only at the start, so this tests for the prefix.
    EXPECT_EQ(err.rfind("Tavrin: ", 0), 0u) << err;
}

TEST_F(JsonFileSettings, FileIsPrivate) {
    JsonFileSettingsBackend backend(path());
    EXPECT_FALSE(QFileInfo::exists(path()));  // nothing written before the first change
    backend.setValue("secret", QStringLiteral("Platzhalter"));
    EXPECT_EQ(mode(path()), 0600u);
    EXPECT_EQ(mode(folder()), 0700u);
    // An existing, wider folder is narrowed; a widened file is replaced by a private one.
    ::chmod(QFile::encodeName(folder()).constData(), 0755);
    ::chmod(QFile::encodeName(path()).constData(), 0644);
    backend.setValue("secret", QStringLiteral("anders"));
    EXPECT_EQ(mode(path()), 0600u);
    EXPECT_EQ(mode(folder()), 0700u);
}

TEST_F(JsonFileSettings, WritesReplaceTheFileAtomically) {
    JsonFileSettingsBackend backend(path());
    backend.setValue("a", QVariant::fromValue<qint64>(1));
    const QByteArray before = read(path());
    // A hard link keeps pointing at the old file when the new one is renamed into place;
    // an in-place rewrite would change it too.
    const QString link = QDir(m_dir.path()).filePath("old-settings.json");
    // The link is placed outside the settings folder, so it does not appear in the listing at the
    // end of the test.
    ASSERT_EQ(::link(QFile::encodeName(path()).constData(), QFile::encodeName(link).constData()), 0);
    backend.setValue("a", QVariant::fromValue<qint64>(2));
    EXPECT_EQ(read(link), before);
    EXPECT_NE(read(path()), before);
    // Hidden files are listed too, so a temporary file left over from the write would be noticed
    // even with a leading dot.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList({"settings.json"}));
}

TEST_F(JsonFileSettings, CorruptFileIsKeptAsideAndTheResetMarked) {
    struct Case {
        const char* name;
        QByteArray content;
    };
    // Each row fails at a different stage: syntax, no content, an entry without its type, a value
    // that contradicts its type, undecodable base64, and a format version the backend does not
    // know.
    const std::vector<Case> cases = {
        {"not json", "{not json"},
        {"empty file", ""},
        {"untyped value", R"({"version":1,"values":{"a":30}})"},
        {"wrong value for type", R"({"version":1,"values":{"a":{"type":"int","value":"30"}}})"},
        {"bad base64", R"({"version":1,"values":{"a":{"type":"data","value":"***"}}})"},
        {"unknown version", R"({"version":2,"values":{}})"},
    };
    for (const auto& c : cases) {
        // Starts each row from an empty folder; otherwise the files set aside by earlier rows
        // would add to the count of one below.
        QDir(folder()).removeRecursively();
        writeRaw(c.content);
        testing::internal::CaptureStderr();
        JsonFileSettingsBackend backend(path());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(backend.hasStoredValue("a")) << c.name;
        EXPECT_TRUE(backend.wasResetOnLoad()) << c.name;
        EXPECT_TRUE(backend.boolValue(SettingsBackend::kResetMarkKey)) << c.name;
        EXPECT_EQ(err.rfind("Tavrin: ", 0), 0u) << c.name;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name;
        const QStringList aside = corruptFiles();
        ASSERT_EQ(aside.size(), 1) << c.name;
        EXPECT_EQ(read(QDir(folder()).filePath(aside.first())), c.content) << c.name;

        // Saving after the reset must go to a new settings file and leave the damaged original
        // untouched, byte for byte.
        backend.setValue("b", true);
        EXPECT_EQ(read(QDir(folder()).filePath(aside.first())), c.content) << c.name;
        EXPECT_TRUE(JsonFileSettingsBackend(path()).boolValue("b")) << c.name;
    }
}

// Of a damaged file only what no longer reads is lost: the values that still decode with their
// type are taken over, with the reset mark, and written as the new file at once.
TEST_F(JsonFileSettings, DamagedFileGivesUpOnlyWhatNoLongerReads) {
    // The map is sorted by key and the file is expected to follow that order, so cutting the file
    // at a point loses the keys after it. The long text at the end makes sure that a cut 20 bytes
    // past its key still falls inside its entry.
    const QVariantMap original = {
        {"aRetention", QVariant::fromValue<qint64>(0)},
        {"bList", QVariantList{QStringLiteral("x"), QStringLiteral("y")}},
        {"cFlag", true},
        {"zText", QString(200, QLatin1Char('z'))},
    };
    QDir(folder()).removeRecursively();
    {
        JsonFileSettingsBackend healthy(path());
        for (auto it = original.cbegin(); it != original.cend(); ++it) {
            healthy.setValue(it.key(), it.value());
        }
    }
    const QByteArray whole = read(path());
    // The cuts below depend on this order in the file, so it is asserted before they are made.
    ASSERT_LT(whole.indexOf("aRetention"), whole.indexOf("bList"));
    ASSERT_LT(whole.indexOf("cFlag"), whole.indexOf("zText"));

    // What is kept depends on where the damage lies. A cut at "y" gives up bList as a whole,
    // although "x" was complete, and everything after it. A wrong type costs only cFlag, because
    // the JSON around it still parses and zText can be read. Another format version keeps nothing,
    // even though the entries themselves look readable.
    const struct {
        const char* name;
        QByteArray content;
        QStringList kept;
    } cases[] = {
        {"cut inside the last value", whole.first(whole.indexOf("zText") + 20),
         {"aRetention", "bList", "cFlag"}},
        {"cut inside a list", whole.first(whole.indexOf("\"y\"")), {"aRetention"}},
        {"one value of the wrong type",
         QByteArray(whole).replace("\"value\": true", "\"value\": \"yes\""),
         {"aRetention", "bList", "zText"}},
        {"trailing garbage", whole + "}}", {"aRetention", "bList", "cFlag", "zText"}},
        {"nested too deep after the others",
         QByteArray(whole).replace("\n  },\n  \"version\"",
                                   ", \"zzDeep\": " + QByteArray(100, '[') + QByteArray(100, ']') +
                                       "\n  },\n  \"version\""),
         {"aRetention", "bList", "cFlag", "zText"}},
        {"another format version",
         QByteArray(whole).replace("\"version\": 1", "\"version\": 2"), {}},
        {"not json", "{not json", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        writeRaw(c.content);
        testing::internal::CaptureStderr();
        JsonFileSettingsBackend backend(path());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(backend.wasResetOnLoad());
        for (auto it = original.cbegin(); it != original.cend(); ++it) {
            // A key that was not kept must read as an invalid QVariant, not as a zero or an empty
            // value of its type.
            EXPECT_EQ(backend.value(it.key()),
                      c.kept.contains(it.key()) ? it.value() : QVariant())
                << it.key().toStdString();
        }
        EXPECT_TRUE(backend.boolValue(SettingsBackend::kResetMarkKey));
        const QStringList aside = corruptFiles();
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(read(QDir(folder()).filePath(aside.first())), c.content);

        // Already on disk: the next start reads the same values and the mark, whole.
        JsonFileSettingsBackend next(path());
        EXPECT_FALSE(next.wasResetOnLoad());
        EXPECT_TRUE(next.boolValue(SettingsBackend::kResetMarkKey));
        for (const QString& key : c.kept) EXPECT_EQ(next.value(key), original.value(key)) << key.toStdString();
        // Still one file: the second start found the rewritten settings whole and set nothing
        // aside.
        EXPECT_EQ(corruptFiles().size(), 1);
    }
}

// A file far larger than the program ever writes is set aside unread, like a damaged one, so a
// start does not spend its time and memory on it; one at the limit still loads.
TEST_F(JsonFileSettings, FileOverTheSizeLimitIsSetAsideUnread) {
    constexpr qint64 limit = JsonFileSettingsBackend::kMaxFileBytes;
    const QByteArray head = R"({"values": {"retentionDays": {"type": "int", "value": 7}, "pad": {"type": "string", "value": ")";
    const QByteArray tail = "\"}}, \"version\": 1}";
    // The padding fills exactly what head and tail leave of the limit, so the file is valid JSON
    // of the largest size still accepted.
    const QByteArray atLimit = head + QByteArray(limit - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(atLimit.size(), limit);

    {
        SCOPED_TRACE("at the limit");
        writeRaw(atLimit);
        JsonFileSettingsBackend backend(path());
        EXPECT_FALSE(backend.wasResetOnLoad());
        EXPECT_EQ(backend.integerValue("retentionDays"), 7);
        EXPECT_TRUE(corruptFiles().isEmpty());
    }
    {
        SCOPED_TRACE("one byte over the limit, trailing white space that parses");
        // The added space is allowed after a JSON document, so size is the only ground for
        // refusal. That retentionDays is missing below shows that no values are salvaged in this
        // case, unlike with a damaged file.
        const QByteArray overLimit = atLimit + ' ';
        writeRaw(overLimit);
        testing::internal::CaptureStderr();
        JsonFileSettingsBackend backend(path());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(backend.wasResetOnLoad());
        EXPECT_TRUE(backend.boolValue(SettingsBackend::kResetMarkKey));
        EXPECT_FALSE(backend.hasStoredValue("retentionDays"));
        EXPECT_FALSE(backend.hasStoredValue("pad"));
        EXPECT_EQ(err.rfind("Tavrin: ", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        const QStringList aside = corruptFiles();
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(read(QDir(folder()).filePath(aside.first())), overLimit);
        EXPECT_LT(QFileInfo(path()).size(), 1024) << "the new file holds the mark alone";
    }
}

// The two corruptions follow each other directly, so the name given to the second file must differ
// from the first even then; reusing it would overwrite the earlier copy.
TEST_F(JsonFileSettings, SecondCorruptionGetsItsOwnFile) {
    writeRaw("garbage 1");
    testing::internal::CaptureStderr();
    { JsonFileSettingsBackend backend(path()); }
    // Overwrites the fresh file that the first reset left behind.
    writeRaw("garbage 2");
    { JsonFileSettingsBackend backend(path()); }
    // The messages are expected and not examined; fetching them ends the capture.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(corruptFiles().size(), 2);
}

TEST_F(JsonFileSettings, DefaultFilePath) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"/x/config", "/home/u", "/x/config/Tavrin/settings.json"},
        {"relative/config", "/home/u", "/home/u/.config/Tavrin/settings.json"},
        {"", "/home/u", "/home/u/.config/Tavrin/settings.json"},
    };
    for (const auto& c : cases) {
        QProcessEnvironment env;
        // An empty string in the table leaves the variable out of the environment, so that row
        // covers the unset case. A relative XDG_CONFIG_HOME is ignored in favour of .config in the
        // home folder, as the XDG base directory rules ask.
        if (*c.xdg) env.insert("XDG_CONFIG_HOME", c.xdg);
        env.insert("HOME", c.home);
        EXPECT_EQ(JsonFileSettingsBackend::defaultFilePath(env), QString::fromUtf8(c.expected)) << c.xdg;
    }
    // The constructor insists on an absolute path; a relative one would depend on the working
    // directory at start.
    EXPECT_THROW(JsonFileSettingsBackend("relative/settings.json"), std::invalid_argument);
}

TEST_F(JsonFileSettings, StandardSettingsGiveTheInterfaceLanguage) {
    JsonFileSettingsBackend settings(path());
    // Registers a local object as the process-wide standard, so it must be withdrawn before the
    // test ends and the object is destroyed.
    SettingsBackend::setStandard(&settings);
    settings.setValue(QString(AppLanguages::kSettingsKey), QStringLiteral("en"));
    EXPECT_EQ(AppLanguages::current(), AppLanguage::english);
    EXPECT_EQ(localized(QStringLiteral("Heute")), QStringLiteral("Today"));
    // A number under the key is no language code.
    settings.setValue(QString(AppLanguages::kSettingsKey), QVariant::fromValue<qint64>(1));
    EXPECT_EQ(AppLanguages::current(), AppLanguage::german);
    // English is stored once more so that the last check means something: German after the
    // withdrawal then comes from the missing standard settings, not from the unusable number.
    settings.setValue(QString(AppLanguages::kSettingsKey), QStringLiteral("en"));
    SettingsBackend::setStandard(nullptr);
    EXPECT_EQ(AppLanguages::current(), AppLanguage::german);
}
