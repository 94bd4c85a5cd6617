#pragma once
// Input of one reading at a scale station: wait for a pre-label scan, check the pre-label and its
// line, weigh the box during the line's weighing window, and build the reading string
// (25 pre-label characters + weight in grams + "g"). Runs on the reading thread.
//
// The weighing window belongs to the box on the scale:
// - everything received before it opens is dropped (packets, network text, the parser's state),
//   except on a line without a window length (timeout_pesagem null or 0): its window is one turn,
//   which reads the frames received while the station waited for the scan;
// - every frame received in it is parsed, so a fast scale is read whole and no backlog builds;
// - only frames whose own weight field was read count (see TBalanca);
// - the weight taken is the last stable one; when the scale can tell motion and only weights in
//   motion came, there is no weight (ERROR_0002): a weight in motion never goes on a label. A scale
//   that cannot tell stability gives the last weight read.
// A polled scale (a read command on the scale item) is asked for a weight when the window opens and
// again after each answer, or when an answer is kEsperaRespostaMs late.
// Between polls the window pauses kPausaJanelaMs, or the scale item's wait when longer, so a
// waiting station costs next to no CPU.
#include "data/CatalogoErros.h"
#include "peripherals/Relogio.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>

namespace kapro {

class TBalanca;
class TQuery;
struct TParametrizacaoPeriferico;

// The catalogue's texts of the errors the cycle sets.
inline const QString kErro0001 = leitura::erroLeitura(QStringLiteral("ERROR_0001"));
inline const QString kErro0002 = leitura::erroLeitura(QStringLiteral("ERROR_0002"));
inline const QString kErro0004 = leitura::erroLeitura(QStringLiteral("ERROR_0004"));
inline const QString kErro0014 = leitura::erroLeitura(QStringLiteral("ERROR_0014"));
inline const QString kErro0019 = leitura::erroLeitura(QStringLiteral("ERROR_0019"));
inline const QString kLeituraTamanhoInvalido = QStringLiteral("00000000000000000000000000000g");

// What the cycle needs from its reading thread.
class FontesCiclo {
public:
    virtual ~FontesCiclo() = default;
    virtual bool terminado() const = 0;
    virtual QString retirarLeitor() = 0;      // the oldest scan not yet taken; empty when none
    virtual QStringList pacotesBalanca() = 0; // serial scale packets not yet taken, oldest first
    virtual QString retirarRede() = 0;        // network text not yet consumed
    virtual void enviarBalanca(const QByteArray& comando) = 0; // to the scale in use; returns at once
    virtual QString leituraGenerica(const QString& frame) = 0; // parse one frame: weight text or empty
    virtual void sincronizar() = 0;                            // "Lendo Peso..." (queued)
    virtual void monitorar(const QString& texto) = 0;          // a monitor line (queued)
    // The scale's serial port. The reader's is left alone: a scan that arrives while a box is
    // handled stays queued for the thread, which records it (TThreadLeitura::RegistrarLeiturasOcupado).
    virtual void limparBuffers() = 0;
};

// The thread fields the cycle sets.
struct EstadoCiclo {
    QString& vERRO;
    int& vLinhaProducao;
    int& vLimite; // weighing window, ms
    int& vImprimiEtiquetaErro;
    std::atomic<bool>& pesagemAtiva;
};

class CicloLeitura {
public:
    static constexpr int kPausaEsperaLeituraMs = 20;
    static constexpr int kPausaJanelaMs = 5;
    static constexpr int kEsperaRespostaMs = 200; // a polled scale that did not answer is asked again

    CicloLeitura(FontesCiclo& fontes, EstadoCiclo estado, TQuery& Q_Aux, TQuery& Q_LinhaProducao,
                 TBalanca& balanca, const TParametrizacaoPeriferico& parametro,
                 Relogio& relogio = relogioSistema());

    // The reading string; empty when the thread was asked to stop while waiting for a scan.
    // Errors go to vERRO; database errors propagate.
    QString capturar();
    // The scale frame the reading's weight was read from, as the station took it from the scale's
    // packet (control characters around it trimmed); empty when no weight was taken.
    const QByteArray& quadroPesagem() const { return m_quadros; }

private:
    bool verificarPreEtiqueta(const QString& leitura);
    QString pesar();
    QStringList quadrosRecebidos(bool rede);

    FontesCiclo& m_fontes;
    EstadoCiclo m_estado;
    TQuery& m_aux;
    TQuery& m_linha;
    TBalanca& m_balanca;
    const TParametrizacaoPeriferico& m_parametro;
    Relogio& m_relogio;
    QByteArray m_quadros;
};

// One frame of the weighing window: empty when no weighing is active or the frame is no reading;
// else the weight (also in pesoGravar) as text, stable or not.
QString LeituraGenerica(TBalanca& balanca, const QString& vString, bool pesagemAtiva, double& pesoGravar);

} // namespace kapro
