#pragma once

#include <AppLanguage.h>
#include <LocalModelInfo.h>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtGlobal>

#include <optional>

class LocalModelProvider;

// The local language models of the "KI" tab: one row per catalogue model with its state
// (download button, progress, "Verwenden", delete, "Aktiv"), the memory of this computer, the
// collapsed group of stronger models, the last download failure and where the models lie.
//
// A view over the provider: it keeps no model data, only whether the advanced group is open and
// the message of the last failed download, and redraws whenever the provider changes. A download
// started here runs to its end when the window closes; its failure is shown when the tab comes
// back.
//
// Main thread only. The provider must outlive the section.
class LocalModelsSection : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(QString intro READ intro NOTIFY changed)
    Q_PROPERTY(QString memoryLabel READ memoryLabel NOTIFY changed)
    Q_PROPERTY(QString memoryValue READ memoryValue NOTIFY changed)
    Q_PROPERTY(QVariantList standardRows READ standardRows NOTIFY changed)
    Q_PROPERTY(QVariantList advancedRows READ advancedRows NOTIFY changed)
    Q_PROPERTY(QString advancedLabel READ advancedLabel NOTIFY changed)
    Q_PROPERTY(QString advancedCount READ advancedCount NOTIFY changed)
    Q_PROPERTY(bool showsAdvancedModels READ showsAdvancedModels WRITE setShowsAdvancedModels
                   NOTIFY changed)
    Q_PROPERTY(QString downloadError READ downloadError NOTIFY changed)
    Q_PROPERTY(QString storageLine READ storageLine NOTIFY changed)

public:
    static inline const QColor kOrange = QColor(0xe0, 0x7b, 0x00);

    // `installedMemoryBytes`: the physical memory of this computer (installedMemoryBytes()).
    LocalModelsSection(LocalModelProvider& provider, qint64 installedMemoryBytes,
                       QObject* parent = nullptr);

    // The physical memory from the system, in bytes; 0 when it cannot be read.
    static qint64 installedMemoryBytes();
    // Whole GiB, rounded up: exactly 16 GiB gives 16, one byte more 17.
    static qint64 wholeGiB(qint64 bytes);
    // The percentage shown for a progress from 0 to 1, cut toward zero: 0.999 gives 99.
    static int percent(double progress);

    void setLanguage(AppLanguage language);
    // Reads every row's state from disk again (a row that downloads keeps its progress); run
    // each time the tab is shown.
    void refresh();

    QString header() const;
    QString intro() const;
    QString memoryLabel() const;
    QString memoryValue() const;
    // Each row: id, title, size, memory (text), memoryShort (bool: shown in orange), active,
    // damaged (only deleting is offered), description, sourceURL, licenseText, licenseURL, revisionText, state ("notDownloaded",
    // "downloading", "downloaded"), progress, percentText, deleteTip.
    QVariantList standardRows() const;
    QVariantList advancedRows() const;
    QString advancedLabel() const;
    // "(" + the number of advanced models + ")", also while collapsed and for none.
    QString advancedCount() const;
    bool showsAdvancedModels() const { return m_showsAdvancedModels; }
    void setShowsAdvancedModels(bool shown);
    QString downloadError() const { return m_downloadError.value_or(QString()); }
    QString storageLine() const;

    // "Laden": clears the message line and starts the row's download.
    Q_INVOKABLE void startDownload(const QString& modelID);
    // "Verwenden".
    Q_INVOKABLE void useModel(const QString& modelID);
    // The trash button: at once, without asking.
    Q_INVOKABLE void deleteModel(const QString& modelID);

signals:
    void changed();

private:
    QString text(const QString& key) const;
    QVariantMap rowFor(const LocalModelInfo& info) const;
    QVariantList rowsFor(const QList<LocalModelInfo>& infos) const;

    QPointer<LocalModelProvider> m_provider;
    qint64 m_installedGB;
    AppLanguage m_language;
    bool m_showsAdvancedModels = false;
    std::optional<QString> m_downloadError;
};
