#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// Wall-clock samples kept by name, so that main() can print medians and
// ratios of figures taken in the same run.
inline std::map<std::string, std::vector<double>> &samples()
{
    static std::map<std::string, std::vector<double>> s;
    return s;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double maximum(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// One timed iteration of a manual-time benchmark, kept under name too.
inline void record(benchmark::State &state, const char *name, double seconds)
{
    state.SetIterationTime(seconds);
    samples()[name].push_back(seconds);
}
