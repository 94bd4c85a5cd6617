#include "peripherals/UltimosValores.h"

#include <utility>

namespace kapro {

void UltimoValor::gravar(const QString& texto) {
    std::lock_guard guard(m_lock);
    m_texto = texto;
    ++m_geracao;
}

void UltimoValor::acrescentar(const QString& texto) {
    std::lock_guard guard(m_lock);
    m_texto += texto;
    if (m_texto.size() > kMaxAcumulado)
        m_texto = m_texto.right(kMaxAcumulado);
    ++m_geracao;
}

void UltimoValor::limpar() {
    std::lock_guard guard(m_lock);
    m_texto.clear();
    ++m_geracao;
}

QString UltimoValor::ler() const {
    std::lock_guard guard(m_lock);
    return m_texto;
}

QString UltimoValor::retirar() {
    std::lock_guard guard(m_lock);
    return std::exchange(m_texto, QString());
}

QString UltimoValor::ler(std::uint64_t& geracao) const {
    std::lock_guard guard(m_lock);
    geracao = m_geracao;
    return m_texto;
}

} // namespace kapro
