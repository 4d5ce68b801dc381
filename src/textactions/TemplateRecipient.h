#pragma once

#include "SalutationForms.h"
#include "SalutationGender.h"
#include "SalutationLanguage.h"

#include <QString>

// The recipient a template is rendered for; built by the caller.
struct TemplateRecipient {
    SalutationGender gender = SalutationGender::neutral;
    // Language of a salutation field that names none.
    SalutationLanguage language = SalutationLanguage::german;
    QString firstName;  // may be empty
    QString lastName;   // may be empty
    SalutationForms forms;
};
