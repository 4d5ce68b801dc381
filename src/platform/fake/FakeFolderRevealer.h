#pragma once

#include "FolderRevealer.h"

#include <QStringList>

// Records the folders it is asked to show.
class FakeFolderRevealer : public FolderRevealer {
public:
    void reveal(const QString& path) override { m_revealed.append(path); }
    const QStringList& revealed() const { return m_revealed; }

private:
    QStringList m_revealed;
};
