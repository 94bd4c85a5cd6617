#pragma once
// Which label layouts already had their use date written today, per connection. The use date only
// needs the day, so a layout printed box after box costs one write a day instead of a commit a box.
// Thread-safe; it holds one day's entries only.
#include "db/Connection.h"

#include <mutex>
#include <set>
#include <utility>

namespace kapro {

class UsoLayoutDiario {
public:
    // True when the layout's use was written on this connection on the day of agora (a date-time).
    bool jaGravado(DbHandle conexao, double idLayout, double agora) const;
    // Notes a write; a new day forgets the day before.
    void gravado(DbHandle conexao, double idLayout, double agora);

private:
    mutable std::mutex m_lock; // guards the two fields below
    long m_dia = -1;
    std::set<std::pair<DbHandle, double>> m_gravados;
};

} // namespace kapro
