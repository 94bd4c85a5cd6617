// CapturarLeitura: the input of one reading, on the reading thread. Scale station mode waits for a
// pre-label scan and weighs the box (CicloLeitura); PLC conveyor mode reads the PLC's tags.
#include "db/TQuery.h"
#include "peripherals/CicloLeitura.h"
#include "peripherals/Rotinas.h"
#include "peripherals/TClientSocket.h"
#include "peripherals/TComPort.h"
#include "peripherals/TParametrizacaoPeriferico.h"
#include "reading/RegrasLeitura.h"
#include "reading/TThreadLeitura.h"

namespace kapro {

namespace {

// The message of a scan that came while the station was busy: the code first, so that the grid
// shows it whole, and why the box was not weighed (not the scale: the station was busy with the box
// before, or waiting for its label printer).
QString erroLeituraOcupado(const QString& codigo, const QString& avisoImpressora) {
    const QString motivo =
        avisoImpressora.isEmpty()
            ? QStringLiteral("a estação ocupada")
            : QStringLiteral("a estação aguardando a impressora (%1)").arg(avisoImpressora);
    return QStringLiteral("ERROR_0002: pré-etiqueta %1 lida com %2; caixa não pesada").arg(codigo, motivo);
}

// The pre-label id of a scanned code when such a pre-label exists (so the row shows its serial and
// product), else empty.
QString preEtiquetaExistente(TQuery& aux, const QString& codigo) {
    const leitura::CamposLeitura campos = leitura::cortarLeitura(codigo);
    if (!campos.numerosLegiveis || campos.numeroCaixa.isEmpty())
        return {};
    aux.setSql(QStringLiteral("select id_pre_etiqueta from kapro_pcp.pre_etiqueta"
                              " where id_pre_etiqueta = :id_pre_etiqueta"));
    aux.paramByName(QStringLiteral("id_pre_etiqueta"))
        .setAsInteger(leitura::inteiroDoTexto(campos.numeroCaixa));
    aux.open();
    return aux.isEmpty() ? QString() : campos.numeroCaixa;
}

// The reading thread's side of the cycle: the thread's latest-value slots, the stop flag and the ports.
class FontesThread final : public FontesCiclo {
public:
    explicit FontesThread(TThreadLeitura& t) : m_t(t) {}

    bool terminado() const override { return m_t.terminated(); }
    QString retirarLeitor() override {
        m_t.VerificarDispositivos();
        return m_t.vLeituraEmCurso = m_t.retornos.vRetornoComPortLeitor.retirarPacote();
    }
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
        if (m_t.ComPortBalancaAtiva && m_t.ComPortBalancaAtiva->connected())
            m_t.ComPortBalancaAtiva->clearBuffers();
    }

private:
    TThreadLeitura& m_t;
};

} // namespace

void TThreadLeitura::RegistrarLeiturasOcupado() {
    // Scans queued while the station handled the previous box: those boxes went on unweighed. The
    // box on the scale by now may be another one, so they are not weighed late; each gets an error
    // row that names its code, which the operator sees in the grid.
    const QStringList pacotes = retornos.vRetornoComPortLeitor.retirarPacotes();
    bool registrou = false;
    for (const QString& pacote : pacotes) {
        const QString codigo = AparaPacote(pacote);
        if (codigo.isEmpty())
            continue;
        Monitoragem(QStringLiteral("Leitura recebida com a estação ocupada: ") + codigo);
        FRetorno = codigo;
        FNumeroCaixa = preEtiquetaExistente(*Q_Aux, codigo);
        vERRO = erroLeituraOcupado(codigo, avisoImpressora());
        vLinhaProducao = Q_Empresa->fieldByName(QStringLiteral("id_linha_producao")).asInteger();
        InserirLogProducao(NovoIdProducaoAutomatica(), LogProducao::Erro);
        registrou = true;
    }
    if (!registrou)
        return;
    ZeraVariaveisThread();
    EnfileirarAtualizacao();
}

QString TThreadLeitura::CapturarLeitura() {
    if (modoPlc())
        return CapturarLeituraPlc();
    RegistrarLeiturasOcupado();
    FontesThread fontes(*this);
    CicloLeitura ciclo(fontes, {vERRO, vLinhaProducao, vLimite, vImprimiEtiquetaErro, pesagemAtiva}, *Q_Aux,
                       *Q_LinhaProducao, *objBalanca, *parametroPeriferico);
    const QString leitura = ciclo.capturar();
    vQuadrosBalanca = ciclo.quadroPesagem();
    return leitura;
}

} // namespace kapro
