/*
 * Remembers connection and layout pairs for a single day number; a lookup only compares the day,
 * and the first write of another day empties the set.
 */
#include "data/UsoLayoutDiario.h"

#include <cmath>

namespace kapro {

namespace {

// Drops the time of day: 45000.75 becomes 45000.
long diaDe(double dataHora) {
    return static_cast<long>(std::floor(dataHora));
}

} // namespace

bool UsoLayoutDiario::jaGravado(DbHandle conexao, double idLayout, double agora) const {
    std::lock_guard trava(m_lock);
    return m_dia == diaDe(agora) && m_gravados.count({conexao, idLayout}) > 0;
}

void UsoLayoutDiario::gravado(DbHandle conexao, double idLayout, double agora) {
    std::lock_guard trava(m_lock);
    if (m_dia != diaDe(agora)) {
        m_dia = diaDe(agora);
        m_gravados.clear();
    }
    m_gravados.insert({conexao, idLayout});
}

} // namespace kapro
