#pragma once

// One line of figures over repeated runs of a desktop benchmark.

#include <algorithm>
#include <cstdio>
#include <vector>

// min / median / max, and with a target how many runs missed it.
inline void printFigures(const char* name, std::vector<double> values, double targetMs = 0) {
    if (values.empty()) {
        std::printf("%-44s no runs\n", name);
        return;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    std::printf("%-44s %4zu runs  min %7.1f  median %7.1f  max %7.1f ms", name, n,
                values.front(), median, values.back());
    if (targetMs > 0) {
        const auto over = std::count_if(values.begin(), values.end(),
                                        [targetMs](double value) { return value > targetMs; });
        std::printf("  (%td over %.0f ms)", over, targetMs);
    }
    std::printf("\n");
}
