/*
 * Matches SQLSTATE prefixes and codes, and tracks outages in two process-wide atomics.
 */
#include "db/Outage.h"

#include <atomic>

namespace kapro {

namespace {
std::atomic<int> g_outage{0};
std::atomic<bool> g_down{false};
} // namespace

bool isOutage(const DatabaseError& e) {
    const QString& s = e.sqlState();
    return s.startsWith(QLatin1String("08")) || s.startsWith(QLatin1String("53")) || s == u"57P01" ||
           s == u"57P02" || s == u"57P03" || s == u"58030" || s == u"25006" || s == u"55P03";
}

int outageNumber() {
    return g_outage.load();
}

bool inOutage() {
    return g_down.load();
}

void noteOutage() {
    // exchange returns the old flag, so of several threads failing together just one raises the
    // number.
    if (!g_down.exchange(true))
        ++g_outage;
}

void noteAnswered() {
    g_down.store(false);
}

} // namespace kapro
