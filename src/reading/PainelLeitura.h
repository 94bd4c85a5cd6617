#pragma once
// PainelLeitura: what a reading thread needs of whoever shows its run (the production screen in the
// module, a recording fake in tests), and DadosPainel: what the thread copies from it when it is
// constructed.
//
// The panel outlives every reading thread it is given to: it must not go away before the thread's
// end-of-run handler (ExecutarDepoisThread) has run.
#include "platform/Variant.h"

#include <QString>
#include <utility>
#include <vector>

namespace kapro {

class TThreadLeitura;

class PainelLeitura {
public:
    virtual ~PainelLeitura() = default;

    // Appends a time-stamped line to the monitor log. Any thread; hands the line to the UI thread
    // and returns at once, in order with the other calls of this kind.
    virtual void Monitoragem(const QString& msg) = 0;
    // Clears the monitor log. Any thread; queued in order with Monitoragem.
    virtual void LimparMonitor() = 0;
    // Shows the run's progress text. UI thread (the reading thread queues it).
    virtual void MostrarProgresso(const QString& texto) = 0;
    // Reloads the day's production events. UI thread (the reading thread queues it).
    virtual void AtualizarGrade() = 0;
    // The run ends because of an error; `reiniciar` asks for an automatic restart. Any thread.
    virtual void SinalizarErro(bool reiniciar) = 0;
    // The operator's automatic-restart setting. Any thread.
    virtual bool reiniciaAutomatico() const = 0;
    // On-terminate handler of every reading thread: runs on the UI thread after the thread left its
    // loop and before it frees itself; the panel drops every reference to it here.
    virtual void ExecutarDepoisThread(TThreadLeitura* thread) = 0;
    // Returns the panel to stopped (a start abandoned during the thread's construction). UI thread.
    virtual void PararExecucao() = 0;
};

// One of the panel's datasets as the thread copies it: its text, its parameter values and whether
// it is open.
struct ConsultaPainel {
    QString sql;
    std::vector<std::pair<QString, Variant>> parametros;
    bool aberta = false;
};

// What the thread's constructor reads from the panel (UI thread). The thread opens its own copies of
// these datasets, so nothing the panel does later changes under a reading.
struct DadosPainel {
    ConsultaPainel empresa; // the lines the operator may choose
    ConsultaPainel parametros;
    ConsultaPainel parametrosProducao;
    ConsultaPainel processo;
    ConsultaPainel parametrosPlc;
    Variant linha; // id_linha_producao of the selected line; Null: the first row
    QString nomeEstacao;
};

} // namespace kapro
