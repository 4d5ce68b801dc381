#include "XdgAutostartLoginItem.h"

#include "AppLanguage.h"
#include "BundleInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

const QString kGroupHeader = QStringLiteral("[Desktop Entry]");

// Undoes the value escapes of the desktop-entry format (\s \n \t \r \\); an unknown escape
// keeps its backslash.
QString unescapeValue(const QString& value) {
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            result.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': result.append(QLatin1Char(' ')); break;
        case 'n': result.append(QLatin1Char('\n')); break;
        case 't': result.append(QLatin1Char('\t')); break;
        case 'r': result.append(QLatin1Char('\r')); break;
        case '\\': result.append(QLatin1Char('\\')); break;
        default:
            result.append(QLatin1Char('\\'));
            result.append(next);
        }
    }
    return result;
}

// The keys of the [Desktop Entry] group (values unescaped); localized keys ("Name[de]") are
// kept under their full name. Other groups and comments are skipped.
QHash<QString, QString> readDesktopEntry(const QByteArray& bytes) {
    QHash<QString, QString> keys;
    bool inEntryGroup = false;
    for (const QByteArray& rawLine : bytes.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            inEntryGroup = line == kGroupHeader;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inEntryGroup || equals <= 0) {
            continue;
        }
        const QString key = line.left(equals).trimmed();
        if (!keys.contains(key)) {
            keys.insert(key, unescapeValue(line.mid(equals + 1).trimmed()));
        }
    }
    return keys;
}

}  // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString autostartFolder, QString bundleIdentifier,
                                             QString executablePath)
    : m_autostartFolder(std::move(autostartFolder)),
      m_bundleIdentifier(std::move(bundleIdentifier)),
      m_executablePath(std::move(executablePath)) {}

XdgAutostartLoginItem XdgAutostartLoginItem::fromEnvironment() {
    return XdgAutostartLoginItem(autostartFolderFor(qEnvironmentVariable("XDG_CONFIG_HOME"),
                                                    qEnvironmentVariable("HOME")),
                                 BundleInfo::bundleIdentifier(),
                                 QCoreApplication::applicationFilePath());
}

QString XdgAutostartLoginItem::autostartFolderFor(const QString& xdgConfigHome,
                                                  const QString& home) {
    QString configHome;
    if (!xdgConfigHome.isEmpty() && QDir::isAbsolutePath(xdgConfigHome)) {
        configHome = xdgConfigHome;
    } else if (!home.isEmpty() && QDir::isAbsolutePath(home)) {
        configHome = QDir(home).filePath(QStringLiteral(".config"));
    } else {
        return {};
    }
    return QDir::cleanPath(QDir(configHome).filePath(QStringLiteral("autostart")));
}

QString XdgAutostartLoginItem::filePath() const {
    if (m_autostartFolder.isEmpty()) {
        return {};
    }
    return QDir(m_autostartFolder).filePath(m_bundleIdentifier + QStringLiteral(".desktop"));
}

bool XdgAutostartLoginItem::isEnabled() const {
    const QString path = filePath();
    if (path.isEmpty() || m_executablePath.isEmpty()) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QHash<QString, QString> keys = readDesktopEntry(file.readAll());
    if (keys.value(QStringLiteral("Type")) != QLatin1String("Application") ||
        keys.value(QStringLiteral("Hidden")) == QLatin1String("true")) {
        return false;
    }
    return execProgram(keys.value(QStringLiteral("Exec"))) == m_executablePath;
}

void XdgAutostartLoginItem::registerItem() {
    using Case = LoginItem::Error::Case;
    if (m_autostartFolder.isEmpty()) {
        throw Error(Case::cannotRegister,
                    localized(QStringLiteral("Kein absoluter Konfigurationsordner "
                                             "(XDG_CONFIG_HOME oder HOME)")));
    }
    if (m_executablePath.isEmpty() || !QDir::isAbsolutePath(m_executablePath)) {
        throw Error(Case::cannotRegister,
                    localized(QStringLiteral("Der Pfad des Programms ist unbekannt")));
    }
    if (!QDir().mkpath(m_autostartFolder)) {
        throw Error(Case::cannotRegister, m_autostartFolder);
    }
    const QString name =
        QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Tavrin")
                                                      : QCoreApplication::applicationName();
    QByteArray text;
    text += kGroupHeader.toUtf8() + '\n';
    text += "Type=Application\n";
    text += "Name=" + name.toUtf8() + '\n';
    text += "Exec=" + execArgument(m_executablePath).toUtf8() + '\n';
    text += "Terminal=false\n";

    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        throw Error(Case::cannotRegister, file.errorString());
    }
}

void XdgAutostartLoginItem::unregister() {
    if (!isEnabled()) {
        return;
    }
    QFile file(filePath());
    if (!file.remove()) {
        throw Error(LoginItem::Error::Case::cannotUnregister, file.errorString());
    }
}

QString XdgAutostartLoginItem::execArgument(const QString& path) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted.append(QLatin1Char('\\'));
        }
        if (c == QLatin1Char('%')) {
            quoted.append(QLatin1Char('%'));
        }
        quoted.append(c);
    }
    quoted.append(QLatin1Char('"'));

    QString stored;
    stored.reserve(quoted.size());
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case '\\': stored.append(QStringLiteral("\\\\")); break;
        case '\n': stored.append(QStringLiteral("\\n")); break;
        case '\t': stored.append(QStringLiteral("\\t")); break;
        case '\r': stored.append(QStringLiteral("\\r")); break;
        default: stored.append(c);
        }
    }
    return stored;
}

std::optional<QString> XdgAutostartLoginItem::execProgram(const QString& execValue) {
    const QString value = execValue.trimmed();
    if (value.isEmpty()) {
        return std::nullopt;
    }
    QString program;
    if (value.startsWith(QLatin1Char('"'))) {
        qsizetype i = 1;
        for (; i < value.size(); ++i) {
            const QChar c = value.at(i);
            if (c == QLatin1Char('"')) {
                break;
            }
            if (c == QLatin1Char('\\')) {
                if (i + 1 == value.size()) {
                    return std::nullopt;
                }
                program.append(value.at(++i));
                continue;
            }
            program.append(c);
        }
        const bool closed = i < value.size();
        const bool endsArgument = i + 1 == value.size() || value.at(i + 1).isSpace();
        if (!closed || !endsArgument) {
            return std::nullopt;
        }
    } else {
        const qsizetype end = value.indexOf(QRegularExpression(QStringLiteral("\\s")));
        program = end < 0 ? value : value.left(end);
    }
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}
