/*
 * Sets m_enabled only after the failure check; while not failing, registering twice or
 * unregistering twice succeeds too.
 */
#include "FakeLoginItem.h"

void FakeLoginItem::registerItem() {
    if (m_failing) {
        throw Error(Error::Case::cannotRegister, QStringLiteral("fake"));
    }
    m_enabled = true;
}

void FakeLoginItem::unregister() {
    if (m_failing) {
        throw Error(Error::Case::cannotUnregister, QStringLiteral("fake"));
    }
    m_enabled = false;
}
