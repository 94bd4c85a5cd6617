/*
 * Asks the operating system for the process's own CPU time and resident memory, and turns a failed
 * query into 0 so that callers need no error path.
 */
#include "ProcessUsage.h"

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace kapro::bench {

double processCpuSeconds() {
    rusage uso{};
    if (getrusage(RUSAGE_SELF, &uso) != 0)
        return 0;
    const auto segundos = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return segundos(uso.ru_utime) + segundos(uso.ru_stime);
}

std::int64_t residentBytes() {
#ifdef __linux__
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    long total = 0, residente = 0;
    const bool lido = std::fscanf(statm, "%ld %ld", &total, &residente) == 2;
    std::fclose(statm);
    // The second field of statm counts pages, not bytes: 1000 pages of 4096 bytes give 4096000.
    return lido ? static_cast<std::int64_t>(residente) * sysconf(_SC_PAGESIZE) : 0;
#else
    return 0;
#endif
}

} // namespace kapro::bench
