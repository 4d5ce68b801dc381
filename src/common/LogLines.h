#pragma once

#include <QStringList>

#include <string>

// Joins the pieces a library's log callback hands over into whole lines: each piece is added,
// and every line it completes comes back without its line break, trimmed; empty lines are
// dropped. One per thread that logs.
class LogLines {
public:
    QStringList append(const char* piece);
    // Forgets a line begun and not ended.
    void clear() { m_pending.clear(); }

private:
    std::string m_pending;
};
