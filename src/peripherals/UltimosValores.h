#pragma once
// Latest-value slot: the text of the most recent peripheral packet, written by the UI thread's
// receive handlers and read by the reading thread. Every access is atomic with respect to the
// others (one mutex per slot guards the text and its generation).
#include <QString>
#include <cstdint>
#include <mutex>

namespace kapro {

class UltimoValor {
public:
    static constexpr int kMaxAcumulado = 1024;

    // Overwrites the slot (serial packets).
    void gravar(const QString& texto);
    // Appends to the slot, keeping only the last kMaxAcumulado characters (network stream chunks,
    // so no chunk is lost between two reads of the reading thread and an idle station stays small).
    void acrescentar(const QString& texto);
    void limpar();

    QString ler() const;
    // Takes the whole text and empties the slot (network stream: each chunk is consumed once).
    QString retirar();
    // Reads the text and its generation (incremented on every write), so a reader can tell a new
    // packet from one it already handled.
    QString ler(std::uint64_t& geracao) const;

private:
    mutable std::mutex m_lock; // guards m_texto and m_geracao
    QString m_texto;
    std::uint64_t m_geracao = 0;
};

} // namespace kapro
