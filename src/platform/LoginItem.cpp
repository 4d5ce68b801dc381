/*
 * Turns a failed change to the login registration into a localized message with the cause
 * appended, and gives the interface its destructor.
 */
#include "LoginItem.h"

#include "AppLanguage.h"

namespace {

QString descriptionFor(LoginItem::Error::Case errorCase, const QString& detail) {
    switch (errorCase) {
    case LoginItem::Error::Case::cannotRegister:
        return localized(QStringLiteral("Der Start beim Anmelden konnte nicht eingerichtet werden: %1"))
            .arg(detail);
    case LoginItem::Error::Case::cannotUnregister:
        return localized(QStringLiteral("Der Start beim Anmelden konnte nicht ausgeschaltet werden: %1"))
            .arg(detail);
    }
    return detail;
}

}  // namespace

// The case is kept beside the message, so callers can tell failures apart without parsing
// localized text.
LoginItem::Error::Error(Case errorCase, const QString& detail)
    : TavrinError(descriptionFor(errorCase, detail)), m_case(errorCase) {}

LoginItem::~LoginItem() = default;
