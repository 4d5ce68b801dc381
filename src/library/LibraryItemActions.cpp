#include "LibraryItemActions.h"

#include "LibraryState.h"

#include <AppEnvironment.h>
#include <Clipboard.h>

LibraryItemActions::LibraryItemActions(AppEnvironment& environment, LibraryState& state,
                                       Clipboard& clipboard, QObject* parent)
    : QObject(parent), m_environment(&environment), m_state(state), m_clipboard(clipboard) {}

QVariantList LibraryItemActions::moveTargets() const { return {}; }
QVariantList LibraryItemActions::adoptTargets() const { return {}; }
QList<qint64> LibraryItemActions::targetIDs(qint64) const { return {}; }
void LibraryItemActions::copyToClipboard(qint64) {}
void LibraryItemActions::duplicate(qint64) {}
void LibraryItemActions::move(qint64, qint64) {}
void LibraryItemActions::deleteItems(qint64) {}
void LibraryItemActions::createSnippet() {}
QString LibraryItemActions::dragPayload(qint64) const { return {}; }
void LibraryItemActions::copyTitledClip(int) {}
void LibraryItemActions::adoptTitledClip(int, qint64) {}
QString LibraryItemActions::titledClipDragPayload(int) const { return {}; }
void LibraryItemActions::writePlainText(const QString&) {}
