#pragma once

#include "ApplicationCatalog.h"

#include <atomic>

// A fixed list of applications, handed out as given; counts the reads.
class FakeApplicationCatalog : public ApplicationCatalog {
public:
    explicit FakeApplicationCatalog(QList<InstalledApplication> applications = {})
        : m_applications(std::move(applications)) {}

    QList<InstalledApplication> installedApplications() const override {
        ++m_reads;
        return m_applications;
    }
    int readCount() const { return m_reads; }

private:
    QList<InstalledApplication> m_applications;
    mutable std::atomic<int> m_reads{0};
};
