/*
 * Keeps two independent stores under one mutex, a queue of packets and a running text. Each is
 * trimmed from its old end once it passes its limit, so a slow reader loses the oldest data first.
 */
#include "peripherals/UltimosValores.h"

#include <utility>

namespace kapro {

void UltimoValor::gravar(const QString& texto) {
    std::lock_guard guard(m_lock);
    m_pacotes << texto;
    if (m_pacotes.size() > kMaxPacotes)
        m_pacotes.removeFirst();
}

void UltimoValor::acrescentar(const QString& texto) {
    std::lock_guard guard(m_lock);
    m_texto += texto;
    // With 1020 characters held and 10 more arriving, the first 6 go, so the text may then begin
    // mid-message.
    if (m_texto.size() > kMaxAcumulado)
        m_texto = m_texto.right(kMaxAcumulado);
}

void UltimoValor::limpar() {
    std::lock_guard guard(m_lock);
    m_texto.clear();
    m_pacotes.clear();
}

QString UltimoValor::retirar() {
    std::lock_guard guard(m_lock);
    return std::exchange(m_texto, QString());
}

QString UltimoValor::retirarPacote() {
    std::lock_guard guard(m_lock);
    return m_pacotes.isEmpty() ? QString() : m_pacotes.takeFirst();
}

QStringList UltimoValor::retirarPacotes() {
    std::lock_guard guard(m_lock);
    return std::exchange(m_pacotes, QStringList());
}

} // namespace kapro
