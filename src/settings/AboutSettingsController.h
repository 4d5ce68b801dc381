#pragma once

#include <AppLanguage.h>

#include <QObject>
#include <QString>
#include <QVariantMap>

// The settings window's "Über" tab: the version row and the third-party licences, read from a
// UTF-8 text file each time their window opens.
//
// Main thread only. The file is read synchronously when the licences are shown (it is compiled
// into the program, some 90 KB).
class AboutSettingsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(bool showsThirdPartyNotices READ showsThirdPartyNotices NOTIFY changed)
    Q_PROPERTY(QString notices READ notices NOTIFY changed)

public:
    // The keys of the version information; each value counts only when it is a text.
    static inline const QString kVersionKey = QStringLiteral("version");
    static inline const QString kBuildKey = QStringLiteral("build");
    // What stands for a missing value: U+2013 EN DASH.
    static inline const QString kMissing = QStringLiteral("–");
    // The licences compiled into the program.
    static inline const QString kBuiltInNoticesPath =
        QStringLiteral(":/tavrin/legal/ThirdPartyNotices.txt");

    // `info` holds kVersionKey and kBuildKey; `noticesPath` is where the licences are read.
    AboutSettingsController(QVariantMap info, QString noticesPath, QObject* parent = nullptr);
    // The program's own version, build and licences.
    explicit AboutSettingsController(QObject* parent = nullptr);

    // The version and build of this program from its generated version header; an empty build
    // is left out.
    static QVariantMap builtInInfo();
    // "<version> (<build>)", each "–" when missing or not a text: "1.4 (27)", "2.0 (–)".
    static QString versionText(const QVariantMap& info);
    QString versionText() const { return versionText(m_info); }

    // The whole file as it stands (no trimming, no line-ending changes); the missing-file
    // message in `language` when it cannot be opened or is not valid UTF-8.
    static QString loadThirdPartyNotices(const QString& path, AppLanguage language);

    // The language of the missing-file message; the window sets it and follows its changes.
    void setLanguage(AppLanguage language) { m_language = language; }

    bool showsThirdPartyNotices() const { return m_showsNotices; }
    QString notices() const { return m_notices; }
    // "Drittanbieter-Lizenzen …": reads the file again and shows it.
    Q_INVOKABLE void showThirdPartyNotices();
    // "Schließen" or Escape.
    Q_INVOKABLE void closeThirdPartyNotices();

signals:
    void changed();

private:
    QVariantMap m_info;
    QString m_noticesPath;
    AppLanguage m_language;
    bool m_showsNotices = false;
    QString m_notices;
};
