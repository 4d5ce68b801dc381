/*
 * Turns the state of a model provider into translated texts and row maps that a view binds to, and
 * hands the user's clicks back to that provider. The getters compute their result on each read
 * from the provider, the language and a few members, so a single signal, changed(), is enough to
 * make the view read it all again. Refreshing, choosing and deleting emit nothing here: a redraw
 * after them comes through the provider's own signal. A download reports a failure through a
 * callback, which stores a finished message for the view.
 */
#include "LocalModelsSection.h"

#include <LocalModelProvider.h>

#include <QDir>

#include <algorithm>
#include <cmath>
#include <unistd.h>

// The memory is rounded once here and kept as whole GiB. The language is the application's current
// one until setLanguage() replaces it.
LocalModelsSection::LocalModelsSection(LocalModelProvider& provider, qint64 installedMemoryBytes,
                                       QObject* parent)
    : QObject(parent),
      m_provider(&provider),
      m_installedGB(wholeGiB(installedMemoryBytes)),
      m_language(AppLanguages::current()) {
    // Signal to signal: a change in the provider reaches the view with no slot in between, and the
    // connection ends when either object is destroyed.
    connect(&provider, &LocalModelProvider::changed, this, &LocalModelsSection::changed);
}

qint64 LocalModelsSection::installedMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf() gives -1 for a value it cannot supply, so both factors are checked before they are
    // multiplied.
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    // Widened before the multiplication, so that a 32-bit long cannot overflow: 4194304 pages of
    // 4096 bytes are 17179869184 bytes, 16 GiB.
    return qint64(pages) * qint64(pageSize);
}

qint64 LocalModelsSection::wholeGiB(qint64 bytes) {
    constexpr qint64 kGiB = qint64(1) << 30;
    // Adding one byte less than a GiB makes the integer division round up: 15.5 GiB gives 16,
    // while 0 stays 0.
    return (bytes + kGiB - 1) / kGiB;
}

int LocalModelsSection::percent(double progress) {
    // Clamped first, so a progress below 0 shows 0 and one above 1 shows 100. Cutting instead of
    // rounding keeps 0.995 at 99, so 100 does not appear early.
    return int(std::trunc(std::clamp(progress, 0.0, 1.0) * 100.0));
}

// A failure message already stored keeps the language it was made in; the other texts follow on
// the next read.
void LocalModelsSection::setLanguage(AppLanguage language) {
    m_language = language;
    emit changed();
}

void LocalModelsSection::refresh() {
    // The QPointer turns null when the provider is destroyed; the checks here and below then make
    // actions do nothing and lists come back empty.
    if (m_provider) {
        m_provider->refreshModelStates();
    }
}

// The German wording is itself the lookup key, so editing a literal in this file also changes
// which translation is looked up.
QString LocalModelsSection::text(const QString& key) const {
    return localized(key, m_language);
}

QString LocalModelsSection::header() const {
    return text(QStringLiteral("Lokale Modelle (einmaliger Download, danach offline)"));
}

QString LocalModelsSection::intro() const {
    return text(QStringLiteral(
        "Tavrin enthält keine KI-Modellgewichte. Erst ein Klick auf „Laden“ lädt das gewählte, "
        "kommerziell geprüfte Modell von Hugging Face. Dabei sieht der Downloadanbieter "
        "technische Verbindungsdaten wie deine IP-Adresse, aber keine Zwischenablage-Inhalte."));
}

QString LocalModelsSection::memoryLabel() const {
    return text(QStringLiteral("Dieser Computer"));
}

QString LocalModelsSection::memoryValue() const {
    // Lookup first, number second: the key must reach the table with its %lld, and a translation
    // must carry the same mark for the number to appear.
    return text(QStringLiteral("%lld GB Arbeitsspeicher"))
        .replace(QStringLiteral("%lld"), QString::number(m_installedGB));
}

QString LocalModelsSection::advancedLabel() const {
    return text(QStringLiteral("Stärkere Modelle für Computer mit 16 GB+ RAM"));
}

QString LocalModelsSection::advancedCount() const {
    const qsizetype count =
        m_provider ? LocalModelInfo::advancedModels(m_provider->catalogue()).size() : 0;
    return QStringLiteral("(%1)").arg(count);
}

void LocalModelsSection::setShowsAdvancedModels(bool shown) {
    if (m_showsAdvancedModels != shown) {
        m_showsAdvancedModels = shown;
        emit changed();
    }
}

QString LocalModelsSection::storageLine() const {
    QString folder = m_provider ? QDir::cleanPath(m_provider->modelsFolder()) : QString();
    // The length check keeps the root folder "/" from being cut down to nothing.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) {
        folder.chop(1);
    }
    return text(QStringLiteral("Speicherort: ")) + QDir::toNativeSeparators(folder);
}

QVariantList LocalModelsSection::standardRows() const {
    return m_provider ? rowsFor(LocalModelInfo::standardModels(m_provider->catalogue()))
                      : QVariantList();
}

QVariantList LocalModelsSection::advancedRows() const {
    return m_provider ? rowsFor(LocalModelInfo::advancedModels(m_provider->catalogue()))
                      : QVariantList();
}

QVariantList LocalModelsSection::rowsFor(const QList<LocalModelInfo>& infos) const {
    QVariantList rows;
    for (const LocalModelInfo& info : infos) {
        rows.append(rowFor(info));
    }
    return rows;
}

// Uses m_provider without a check; standardRows() and advancedRows() have made sure it is set.
QVariantMap LocalModelsSection::rowFor(const LocalModelInfo& info) const {
    const LocalModelProvider::ModelState state = m_provider->state(info.id);
    QString stateName;
    // There is no default branch, so a compiler that warns about switches can point at a newly
    // added state; without a case it would reach the view as an empty name.
    switch (state) {
        case LocalModelProvider::ModelState::notDownloaded:
            stateName = QStringLiteral("notDownloaded");
            break;
        case LocalModelProvider::ModelState::downloading:
            stateName = QStringLiteral("downloading");
            break;
        case LocalModelProvider::ModelState::downloaded:
            stateName = QStringLiteral("downloaded");
            break;
    }
    const double progress = m_provider->progress(info.id);
    const bool damaged = m_provider->isModelDamaged(info.id);
    // A selected model whose files are damaged does not count as active.
    const bool active = state == LocalModelProvider::ModelState::downloaded && !damaged &&
                        m_provider->selectedModelID() == info.id;
    // Id, licence name and revision go in untranslated. If the installed memory could not be read
    // it is 0, and memoryShort is then true for each model that recommends 1 GB or more.
    return QVariantMap{
        {QStringLiteral("id"), info.id},
        {QStringLiteral("title"), text(info.displayName)},
        {QStringLiteral("size"), text(info.sizeDescription)},
        {QStringLiteral("memory"), text(QStringLiteral("%lld GB empfohlen"))
                                       .replace(QStringLiteral("%lld"),
                                                QString::number(info.recommendedMemoryGB))},
        // Equal counts as enough.
        {QStringLiteral("memoryShort"), m_installedGB < info.recommendedMemoryGB},
        {QStringLiteral("active"), active},
        {QStringLiteral("damaged"), damaged},
        {QStringLiteral("activeText"), text(QStringLiteral("Aktiv"))},
        {QStringLiteral("damagedText"), text(QStringLiteral("Beschädigt – löschen und neu laden"))},
        {QStringLiteral("description"), text(info.description)},
        {QStringLiteral("sourceText"), text(QStringLiteral("Quelle ↗"))},
        {QStringLiteral("sourceURL"), info.sourceURL.toString()},
        {QStringLiteral("licenseText"),
         text(QStringLiteral("Lizenz: ")) + info.licenseName + QStringLiteral(" ↗")},
        {QStringLiteral("licenseURL"), info.licenseURL.toString()},
        {QStringLiteral("revisionText"),
         text(QStringLiteral("Prüfstand ")) + info.revision.left(8)},
        {QStringLiteral("state"), stateName},
        {QStringLiteral("progress"), progress},
        {QStringLiteral("percentText"), QString::number(percent(progress)) + QStringLiteral(" %")},
        {QStringLiteral("downloadText"), text(QStringLiteral("Laden"))},
        {QStringLiteral("useText"), text(QStringLiteral("Verwenden"))},
        {QStringLiteral("deleteTip"), text(QStringLiteral("Modell löschen"))},
    };
}

void LocalModelsSection::startDownload(const QString& modelID) {
    if (!m_provider) {
        return;
    }
    // The old message goes before the new download starts, so a failure reported straight away is
    // not wiped out again.
    m_downloadError.reset();
    emit changed();
    // The callback can run after the section is gone, so it holds a QPointer and not a bare this.
    QPointer<LocalModelsSection> self(this);
    m_provider->download(modelID, [self](std::optional<QString> error) {
        // No error means success, which needs no message.
        if (!self || !error) {
            return;
        }
        // The last failure wins; the language is the one of the moment it is shown.
        self->m_downloadError = self->text(QStringLiteral("Download fehlgeschlagen: %@"))
                                    .replace(QStringLiteral("%@"), *error);
        emit self->changed();
    });
}

void LocalModelsSection::useModel(const QString& modelID) {
    if (m_provider) {
        m_provider->selectModel(modelID);
    }
}

void LocalModelsSection::deleteModel(const QString& modelID) {
    if (m_provider) {
        m_provider->deleteModel(modelID);
    }
}
