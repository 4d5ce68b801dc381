/*
 * Keeps the edited title beside the present one and passes the outcome on through save.
 */
#include "RenameClipModel.h"

#include <TextHelpers.h>

RenameClipModel::RenameClipModel(QObject* parent) : QObject(parent) {}

void RenameClipModel::setCurrentTitle(const QString& title) {
    // Both are compared, so setting the same present title again still resets an edited field:
    // with "A" present and "B" typed, "A" returns.
    if (title != m_currentTitle || title != m_title) {
        m_currentTitle = title;
        m_title = title;
        emit changed();
    }
}

void RenameClipModel::setTitle(const QString& title) {
    if (title != m_title) {
        m_title = title;
        emit changed();
    }
}

void RenameClipModel::submit() {
    emit save(TextHelpers::trimmingSpacesAndTabs(m_title));
}

void RenameClipModel::removeTitle() {
    emit save(QString());
}
