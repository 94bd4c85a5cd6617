#pragma once
// Running label workers in tests: operator messages are recorded instead of shown, the confirmation
// pause is counted instead of slept, and the UI thread keeps processing events while a run goes on.
#include "fixtures/DbFixture.h"
#include "labels/TGeraEtiquetaTesteira.h"

#include <QString>
#include <atomic>
#include <mutex>
#include <vector>

namespace kapro::test {

struct Mensagem {
    QString texto;
    int tamanhoFonte = 0;
    bool som = false;
};

class Trabalhador {
public:
    Trabalhador();
    ~Trabalhador(); // restores the real message window and pause

    // Starts a worker and waits (processing events) until its run has ended; false on timeout.
    bool rodar(const TEtiqueta& etiqueta);
    // The completion state of the last run.
    const TConclusaoEtiqueta& conclusao() const { return *m_conclusao; }
    std::vector<Mensagem> mensagens() const;
    int pausas() const { return m_pausas.load(); }

private:
    mutable std::mutex m_lock; // guards m_mensagens
    std::vector<Mensagem> m_mensagens;
    std::atomic<int> m_pausas{0};
    std::shared_ptr<TConclusaoEtiqueta> m_conclusao;
};

// A text layout with the data SQL sql: record 1 (fixed) is the constant "A" padded to 3 and the
// column PESO trimmed with two decimals; record 2 the constant "FIM". extra overrides layout columns.
Id layoutTextoDoisRegistros(DbFixture& db, const QString& sql, const Row& extra = {});

// Lets queued UI-thread work (such as a finished worker deleting itself) run.
void processarEventos();

} // namespace kapro::test
