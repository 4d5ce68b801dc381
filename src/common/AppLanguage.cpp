#include "AppLanguage.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QTranslator>
#include <memory>

namespace {

const QString kDefaultTable = QStringLiteral("Localizable");
const QString kDefaultFolder = QStringLiteral(":/i18n");

// The English translator is loaded once per folder and kept; a change of "appLanguage" is
// still seen by the next call because the setting is read every time.
struct TranslationCache {
    QMutex mutex;
    QString folder = kDefaultFolder;
    bool loaded = false;
    std::shared_ptr<const QTranslator> english;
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

std::shared_ptr<const QTranslator> englishTranslator() {
    TranslationCache& c = cache();
    QMutexLocker lock(&c.mutex);
    if (!c.loaded) {
        c.loaded = true;
        auto translator = std::make_shared<QTranslator>();
        const QString path = QDir(c.folder).filePath(QStringLiteral("tavrin_en.qm"));
        if (QFileInfo::exists(path) && translator->load(path)) {
            c.english = std::move(translator);
        } else {
            c.english.reset();
        }
    }
    return c.english;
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
    c.loaded = false;
    c.english.reset();
}

}  // namespace AppLanguages

QString localized(const QString& key, std::optional<AppLanguage> language, const QString& table) {
    const AppLanguage effective = language.value_or(AppLanguages::current());
    if (effective == AppLanguage::german) return key;
    const auto translator = englishTranslator();
    if (!translator) return key;
    const QByteArray context = (table.isEmpty() ? kDefaultTable : table).toUtf8();
    const QString translated = translator->translate(context.constData(), key.toUtf8().constData());
    return translated.isEmpty() ? key : translated;
}
