// The median of a benchmark's per-round figures (0 for none).
#pragma once

#include <algorithm>
#include <vector>

namespace merix::bench {

inline double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace merix::bench
