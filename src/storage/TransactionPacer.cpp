#include "TransactionPacer.h"

#include <algorithm>

TransactionPacer::TransactionPacer(int first, int minimum, int maximum,
                                   std::chrono::microseconds target)
    : m_size(std::clamp(first, std::max(1, minimum), std::max(1, maximum))),
      m_minimum(std::max(1, minimum)),
      m_maximum(std::max(std::max(1, minimum), maximum)),
      m_target(target) {}

void TransactionPacer::record(int rows, std::chrono::nanoseconds elapsed) {
    // A short last batch says little about the cost per row of a full one; it ends the series
    // anyway.
    if (rows <= 0) return;
    const double perRow = double(elapsed.count()) / rows;
    const double target = double(std::chrono::nanoseconds(m_target).count());
    double next = perRow > 0 ? target / perRow : double(m_size) * 4;
    next = std::clamp(next, double(m_size) / 4, double(m_size) * 4);
    m_size = std::clamp(int(next), m_minimum, m_maximum);
}
