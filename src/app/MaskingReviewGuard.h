#pragma once

#include <QPointer>

class AppEnvironment;

// Keeps clipboard capture suspended while a masking review is on screen: begins a review on
// the environment when made and ends it when destroyed. Reviews count, so capture resumes
// only when the last guard is gone. Harmless when the environment is gone first.
//
// Main thread only. Neither copyable nor movable: hold it in a std::unique_ptr or std::optional.
class MaskingReviewGuard {
public:
    explicit MaskingReviewGuard(AppEnvironment* environment);
    ~MaskingReviewGuard();
    MaskingReviewGuard(const MaskingReviewGuard&) = delete;
    MaskingReviewGuard& operator=(const MaskingReviewGuard&) = delete;

private:
    QPointer<AppEnvironment> m_environment;
};
