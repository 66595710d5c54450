// What the benchmarks of the real platform measure alike: the CPU of the
// whole process, counts from the environment, and percentiles.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace lampgrid::bench {

// User and system time the whole process has used, all threads included.
inline std::int64_t cpuNs() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return (static_cast<std::int64_t>(r.ru_utime.tv_sec) + r.ru_stime.tv_sec) * 1'000'000'000 +
           (static_cast<std::int64_t>(r.ru_utime.tv_usec) + r.ru_stime.tv_usec) * 1'000;
}

// The positive count in the environment variable `name`; `fallback` when it
// is unset, zero or no number.
inline int countFromEnvironment(const char* name, int fallback) {
    const char* s = std::getenv(name);
    const int n = s ? std::atoi(s) : 0;
    return n > 0 ? n : fallback;
}

// Scans of 16 rows per run: LAMPGRID_BENCH_SCANS, about ten seconds unless set.
inline int scansPerRun() { return countFromEnvironment("LAMPGRID_BENCH_SCANS", 600); }

// The value at share `p` (0 to 1) of the way through the sorted values, to
// the nearest rank; 0 for no values.
inline double percentile(std::vector<std::int64_t> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return static_cast<double>(v[i]);
}

}  // namespace lampgrid::bench
