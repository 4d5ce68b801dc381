#pragma once

#include <chrono>

// Sizes the transactions of a long series (a clean-up, the search index build) so that each
// holds the serial database queue for about `target`. The queue serves callers in arrival
// order, so a call from the main thread that arrives during the series waits for the one
// transaction in progress: about `target` at most, however slow the disk or long the history.
// The pacer starts with `first` rows and, after each transaction, scales the next to the time
// the last one took per row, by at most a factor of four either way and within
// [minimum, maximum].
class TransactionPacer {
public:
    TransactionPacer(int first, int minimum, int maximum, std::chrono::microseconds target);

    // Rows for the next transaction.
    int size() const { return m_size; }
    // The last transaction handled `rows` rows (a full batch or less) in `elapsed`.
    void record(int rows, std::chrono::nanoseconds elapsed);

private:
    int m_size;
    int m_minimum;
    int m_maximum;
    std::chrono::microseconds m_target;
};
