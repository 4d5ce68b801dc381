#include "LibraryEditorModel.h"

#include "LibraryState.h"

#include <AppEnvironment.h>

LibraryEditorModel::LibraryEditorModel(AppEnvironment& environment, LibraryState& state,
                                       Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_environment(&environment), m_state(state), m_scheduler(scheduler) {}

LibraryEditorModel::~LibraryEditorModel() = default;

QString LibraryEditorModel::content() const { return {}; }
QString LibraryEditorModel::notice() const { return {}; }
QString LibraryEditorModel::noticeSymbol() const { return {}; }
void LibraryEditorModel::setTitle(const QString&) {}
void LibraryEditorModel::setText(const QString&) {}
bool LibraryEditorModel::isTextItem() const { return false; }
bool LibraryEditorModel::showsTemplateHelp() const { return false; }
QString LibraryEditorModel::templateHelpSymbol() const { return {}; }
QVariantList LibraryEditorModel::templateFieldChips() const { return {}; }
bool LibraryEditorModel::hasGenderSwitch() const { return false; }
QVariantList LibraryEditorModel::footerLabels() const { return {}; }
bool LibraryEditorModel::hasUnsavedChanges() const { return false; }
QVariant LibraryEditorModel::loadedItemIDValue() const { return {}; }
std::optional<BoardItem> LibraryEditorModel::shownItem() const { return std::nullopt; }
void LibraryEditorModel::loadSelectedItem() {}
bool LibraryEditorModel::saveIfChanged() { return true; }
void LibraryEditorModel::scheduleSave() {}
bool LibraryEditorModel::flushPendingSave() { return true; }
void LibraryEditorModel::setShown(bool) {}
void LibraryEditorModel::cancelPendingSave() {}
bool LibraryEditorModel::store(qint64, bool, const QString&, const QString&) { return true; }
bool LibraryEditorModel::retryLeftEdit() { return true; }
void LibraryEditorModel::contentMayHaveChanged() {}
