#pragma once
// Medians and p95s of the X11 benches' samples, in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace lumivast::bench {

using Clock = std::chrono::steady_clock;

inline double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
    double median = 0;
    double p95 = 0;
};

inline Figures figures(std::vector<double> samples)
{
    if (samples.empty())
        return {};
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) { return samples[std::min(samples.size() - 1, std::size_t(q * double(samples.size() - 1) + 0.5))]; };
    return {at(0.5), at(0.95)};
}

} // namespace lumivast::bench
