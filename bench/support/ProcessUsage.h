#pragma once
// What the whole benchmark process has used so far: CPU time of all its threads and resident memory.
#include <cstdint>

namespace kapro::bench {

double processCpuSeconds();   // user + system time of every thread; 0 where unknown
std::int64_t residentBytes(); // resident set size; 0 where unknown

} // namespace kapro::bench
