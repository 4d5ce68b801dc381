/*
 * Keeps error text as UTF-8 too, backing `what()`'s pointer.
 */
#include "TavrinError.h"

// `m_description` must stay declared before `m_utf8`, which reads it.
TavrinError::TavrinError(QString description)
    : m_description(std::move(description)), m_utf8(m_description.toUtf8()) {}

TavrinError::~TavrinError() = default;
