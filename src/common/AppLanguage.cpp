#include "AppLanguage.h"
#include "LocalizedCount.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QTranslator>
#include <algorithm>
#include <limits>
#include <memory>

namespace {

const QString kDefaultTable = QStringLiteral("Localizable");
const QString kDefaultFolder = QStringLiteral(":/i18n");

// Each language's table is loaded once per folder and kept; a change of "appLanguage" is
// still seen by the next call because the setting is read every time. The German table holds
// only the singular and plural forms of counted texts (the keys themselves are German).
struct LoadedTable {
    bool loaded = false;
    std::shared_ptr<const QTranslator> translator;
};

struct TranslationCache {
    QMutex mutex;
    QString folder = kDefaultFolder;
    LoadedTable german;
    LoadedTable english;
};

TranslationCache& cache() {
    static TranslationCache instance;
    return instance;
}

// The installed setting reader; copied out under the lock and called outside it.
struct SettingReader {
    QMutex mutex;
    std::shared_ptr<const std::function<QString()>> read;
};

SettingReader& settingReader() {
    static SettingReader instance;
    return instance;
}

std::shared_ptr<const QTranslator> translatorFor(AppLanguage language) {
    TranslationCache& c = cache();
    QMutexLocker lock(&c.mutex);
    LoadedTable& table = language == AppLanguage::english ? c.english : c.german;
    if (!table.loaded) {
        table.loaded = true;
        auto translator = std::make_shared<QTranslator>();
        const QString path = QDir(c.folder).filePath(
            QStringLiteral("tavrin_%1.qm").arg(AppLanguages::rawValue(language)));
        if (QFileInfo::exists(path) && translator->load(path)) {
            table.translator = std::move(translator);
        } else {
            table.translator.reset();
        }
    }
    return table.translator;
}

// `count` < 0 asks for the text without a count.
QString lookUp(const QString& key, AppLanguage language, const QString& table, int count) {
    const auto translator = translatorFor(language);
    if (!translator) return key;
    const QByteArray context = (table.isEmpty() ? kDefaultTable : table).toUtf8();
    const QByteArray source = key.toUtf8();
    QString translated = translator->translate(context.constData(), source.constData(), nullptr, count);
    // A text without forms has only the one, which a count past the first form does not find.
    if (translated.isEmpty() && count >= 0) {
        translated = translator->translate(context.constData(), source.constData());
    }
    return translated.isEmpty() ? key : translated;
}

}  // namespace

namespace AppLanguages {

std::optional<AppLanguage> fromRawValue(QStringView raw) {
    if (raw == QLatin1String("de")) return AppLanguage::german;
    if (raw == QLatin1String("en")) return AppLanguage::english;
    return std::nullopt;
}

QString rawValue(AppLanguage language) {
    return language == AppLanguage::english ? QStringLiteral("en") : QStringLiteral("de");
}

QString localeIdentifier(AppLanguage language) {
    return rawValue(language);
}

QLocale locale(AppLanguage language) {
    return QLocale(localeIdentifier(language));
}

AppLanguage current() {
    std::shared_ptr<const std::function<QString()>> read;
    {
        SettingReader& reader = settingReader();
        QMutexLocker lock(&reader.mutex);
        read = reader.read;
    }
    if (!read) return AppLanguage::german;
    return (*read)() == QLatin1String("en") ? AppLanguage::english : AppLanguage::german;
}

void setSettingReader(std::function<QString()> reader) {
    auto installed = reader ? std::make_shared<const std::function<QString()>>(std::move(reader))
                            : nullptr;
    SettingReader& slot = settingReader();
    QMutexLocker lock(&slot.mutex);
    slot.read = std::move(installed);
}

void setTranslationFolder(const QString& folder) {
    TranslationCache& c = cache();
    QMutexLocker lock(&c.mutex);
    c.folder = folder.isEmpty() ? kDefaultFolder : folder;
    c.german = LoadedTable{};
    c.english = LoadedTable{};
}

}  // namespace AppLanguages

QString localized(const QString& key, std::optional<AppLanguage> language, const QString& table) {
    const AppLanguage effective = language.value_or(AppLanguages::current());
    if (effective == AppLanguage::german) return key;
    return lookUp(key, effective, table, -1);
}

QString localizedCount(const QString& key, qint64 count, std::optional<AppLanguage> language,
                       const QString& table) {
    const AppLanguage effective = language.value_or(AppLanguages::current());
    // Only the form is chosen here: every count beyond int's range takes the same form as a
    // large one.
    const int form = static_cast<int>(std::clamp<qint64>(count < 0 ? -count : count, 0,
                                                         std::numeric_limits<int>::max()));
    return lookUp(key, effective, table, form);
}
