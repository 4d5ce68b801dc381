/*
 * Pairs one begin with one end of a masking review, skipping either when the environment is null.
 */
#include "MaskingReviewGuard.h"

#include "AppEnvironment.h"

MaskingReviewGuard::MaskingReviewGuard(AppEnvironment* environment) : m_environment(environment) {
    if (m_environment) {
        m_environment->beginMaskingReview();
    }
}

MaskingReviewGuard::~MaskingReviewGuard() {
    if (m_environment) {
        m_environment->endMaskingReview();
    }
}
