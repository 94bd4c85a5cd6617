#pragma once
// Peripheral slot: the packets (serial) or the stream text (network) of a peripheral, written by the
// UI thread's receive handlers and taken by the reading thread. Every access is atomic with respect to the
// others (one mutex per slot guards the text and the queued packets).
#include <QString>
#include <QStringList>
#include <mutex>

namespace kapro {

class UltimoValor {
public:
    static constexpr int kMaxAcumulado = 1024;
    static constexpr int kMaxPacotes = 64;

    // Queues the packet, keeping the newest kMaxPacotes (serial packets).
    void gravar(const QString& texto);
    // Appends to the slot, keeping only the last kMaxAcumulado characters (network stream chunks,
    // so no chunk is lost between two reads of the reading thread and an idle station stays small).
    void acrescentar(const QString& texto);
    void limpar();

    // Takes the whole text and empties the slot (network stream: each chunk is consumed once).
    QString retirar();
    // Takes the packets written since the last call, oldest first, so each is handled exactly once.
    QStringList retirarPacotes();
    // Takes the oldest packet not yet taken; empty when there is none.
    QString retirarPacote();

private:
    std::mutex m_lock; // guards m_texto and m_pacotes
    QString m_texto;
    QStringList m_pacotes;
};

} // namespace kapro
