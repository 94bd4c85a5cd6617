/*
 * Reads benchmark settings from the environment and picks percentiles from samples.
 */
#include "Figures.h"

#include <QByteArray>
#include <algorithm>

namespace kapro::bench {

int environmentInt(const char* name, int fallback) {
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? fallback : value.toInt();
}

double percentile(std::vector<double> samples, double p) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    // Of 4 samples, p 0.5 gives index 2; p 1 gives 4, clamped to 3.
    const auto at = static_cast<std::size_t>(p * static_cast<double>(samples.size()));
    return samples[std::min(samples.size() - 1, at)];
}

} // namespace kapro::bench
