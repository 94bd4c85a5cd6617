#include "db/ParameterNames.h"

#include "db/SqlTokenizer.h"

#include <QHash>
#include <mutex>

namespace kapro::sql {

namespace {

struct Cache {
    std::mutex lock; // guards names
    QHash<QString, QStringList> names;
};

Cache& cache() {
    static Cache c; // lives until the process ends
    return c;
}

} // namespace

QStringList cachedParameterNames(const QString& text) {
    Cache& c = cache();
    {
        std::lock_guard guard(c.lock);
        if (auto it = c.names.constFind(text); it != c.names.constEnd())
            return *it;
    }
    // Read outside the lock: two threads meeting a new text both read it, and agree.
    QStringList names = parameterNames(text);
    std::lock_guard guard(c.lock);
    if (static_cast<std::size_t>(c.names.size()) >= kParameterNamesLimit)
        c.names.clear();
    c.names.insert(text, names);
    return names;
}

std::size_t cachedParameterTexts() {
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    return static_cast<std::size_t>(c.names.size());
}

} // namespace kapro::sql
