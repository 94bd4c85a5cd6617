// CapturarLeitura: the input of one reading, on the reading thread. Scale station mode waits for a
// pre-label scan and weighs the box (CicloLeitura); PLC conveyor mode reads the PLC's tags.
#include "peripherals/CicloLeitura.h"
#include "peripherals/TClientSocket.h"
#include "peripherals/TComPort.h"
#include "peripherals/TParametrizacaoPeriferico.h"
#include "reading/TThreadLeitura.h"

namespace kapro {

namespace {

// The reading thread's side of the cycle: the thread's latest-value slots, the stop flag and the ports.
class FontesThread final : public FontesCiclo {
public:
    explicit FontesThread(TThreadLeitura& t) : m_t(t) {}

    bool terminado() const override { return m_t.terminated(); }
    QString leitor() const override { return m_t.retornos.vRetornoComPortLeitor.ler(); }
    QStringList pacotesBalanca() override { return m_t.retornos.vRetornoComPortBalanca.retirarPacotes(); }
    QString retirarRede() override { return m_t.retornos.vRetornossClientBalanca.retirar(); }
    void enviarBalanca(const QByteArray& comando) override {
        if (m_t.parametroPeriferico->balancaComunicacao == u"I")
            m_t.ssClientBalanca->escrever(comando);
        else if (m_t.ComPortBalancaAtiva)
            m_t.ComPortBalancaAtiva->escrever(comando);
    }
    QString leituraGenerica(const QString& frame) override { return m_t.LeituraGenerica(frame); }
    void sincronizar() override { m_t.EnfileirarSincronizar(); }
    void monitorar(const QString& texto) override { m_t.Monitoragem(texto); }
    void limparBuffers() override {
        for (TComPort* porta : {m_t.ComPortLeitor.get(), m_t.ComPortBalancaAtiva})
            if (porta && porta->connected())
                porta->clearBuffers();
    }

private:
    TThreadLeitura& m_t;
};

} // namespace

QString TThreadLeitura::CapturarLeitura() {
    if (modoPlc())
        return CapturarLeituraPlc();
    FontesThread fontes(*this);
    CicloLeitura ciclo(fontes, {vERRO, vLinhaProducao, vLimite, vImprimiEtiquetaErro, pesagemAtiva}, *Q_Aux,
                       *Q_LinhaProducao, *objBalanca, *parametroPeriferico);
    return ciclo.capturar();
}

} // namespace kapro
