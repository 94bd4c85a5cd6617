/*
 * Carries out one reading at a scale station, from the scan to the text with the weight. capturar
 * drives the steps: verificarPreEtiqueta checks the scan in the database and loads the line's
 * settings, and pesar then depends on the window length found there. Refused scans and missing
 * weights are reported through vERRO, not by exception. pesar raises pesagemAtiva and FimCiclo
 * lowers it when capturar returns. LeituraGenerica parses a single frame.
 */
#include "peripherals/CicloLeitura.h"

#include "db/TQuery.h"
#include "peripherals/Avisos.h"
#include "peripherals/Rotinas.h"
#include "peripherals/TBalanca.h"
#include "peripherals/TParametrizacaoPeriferico.h"
#include "platform/DateTime.h"
#include "platform/Format.h"

#include <algorithm>
#include <optional>

namespace kapro {

namespace {

constexpr int kTamanhoPreEtiqueta = 25;

// Ends a weighing and clears the ports' buffers on every way out of the cycle.
class FimCiclo {
public:
    FimCiclo(FontesCiclo& fontes, std::atomic<bool>& pesagemAtiva)
        : m_fontes(fontes), m_pesagemAtiva(pesagemAtiva) {}
    ~FimCiclo() {
        m_pesagemAtiva = false;
        m_fontes.limparBuffers();
    }
    // Not copyable, because a copy's destructor would end the weighing while the cycle is still
    // running.
    FimCiclo(const FimCiclo&) = delete;
    FimCiclo& operator=(const FimCiclo&) = delete;

private:
    FontesCiclo& m_fontes;
    std::atomic<bool>& m_pesagemAtiva;
};

} // namespace

CicloLeitura::CicloLeitura(FontesCiclo& fontes, EstadoCiclo estado, TQuery& Q_Aux, TQuery& Q_LinhaProducao,
                           TBalanca& balanca, const TParametrizacaoPeriferico& parametro, Relogio& relogio)
    : m_fontes(fontes), m_estado(estado), m_aux(Q_Aux), m_linha(Q_LinhaProducao), m_balanca(balanca),
      m_parametro(parametro), m_relogio(relogio) {}

QString CicloLeitura::capturar() {
    QString leitura;
    while (!m_fontes.terminado()) {
        // A scan that is trimmed to nothing counts as no scan, and the wait goes on.
        leitura = AparaPacote(m_fontes.retirarLeitor());
        if (!leitura.isEmpty())
            break;
        m_relogio.pausar(kPausaEsperaLeituraMs);
    }
    if (leitura.isEmpty()) { // asked to stop
        // No FimCiclo exists yet on this path, so the buffers are cleared directly.
        m_fontes.limparBuffers();
        return {};
    }
    FimCiclo fim(m_fontes, m_estado.pesagemAtiva);
    if (leitura.size() != kTamanhoPreEtiqueta) {
        m_estado.vERRO = kErro0019 + QStringLiteral(": ") + leitura;
        return kLeituraTamanhoInvalido;
    }
    // When the pre-label is refused or no weight comes, the bare 25 characters are returned
    // without a weight part, and vERRO tells the reason.
    if (!verificarPreEtiqueta(leitura))
        return leitura;
    const QString peso = pesar();
    if (peso.isEmpty()) {
        m_estado.vERRO = kErro0002;
        return leitura;
    }
    // A weight of 12.5 is multiplied to 12500, so the reading ends in "12500g".
    return leitura + formatNumber(Variant(peso).toDouble() * 1000) + u'g';
}

bool CicloLeitura::verificarPreEtiqueta(const QString& leitura) {
    // Takes the ten characters at indexes 9 to 18 of the 25. Ten zeros are refused without a
    // query.
    const QString numero = leitura.mid(9, 10);
    if (numero.isEmpty() || numero == u"0000000000") {
        m_estado.vERRO = kErro0001;
        return false;
    }
    m_aux.close();
    m_aux.setSql(QStringLiteral("select pe.id_pre_etiqueta, pe.id_linha_producao, pe.amostra, "
                                "pe.data_coleta_amostra from kapro_pcp.pre_Etiqueta pe "
                                "where pe.id_pre_etiqueta = :id_pre_etiqueta"));
    // Ten digits can exceed a 32-bit integer, which ends at 2147483647; a double holds them
    // exactly.
    m_aux.paramByName(QStringLiteral("id_pre_etiqueta")).setAsFloat(TextoParaReal(numero, 0));
    m_aux.open();
    if (m_aux.isEmpty()) {
        m_estado.vERRO = kErro0004;
        return false;
    }
    // Set before the line is looked up, so the line's number is available even when the check ends
    // in kErro0014.
    m_estado.vLinhaProducao = m_aux.fieldByName(QStringLiteral("id_linha_producao")).asInteger();

    m_linha.close();
    // Only the parameter is set here: the query must arrive with its SQL already in place,
    // including :id_linha_producao and the two columns read below.
    m_linha.paramByName(QStringLiteral("id_linha_producao")).setAsInteger(m_estado.vLinhaProducao);
    m_linha.open();
    if (m_linha.isEmpty()) {
        m_estado.vERRO = kErro0014;
        return false;
    }
    // Reached only when both records exist. After an earlier return, vLimite and
    // vImprimiEtiquetaErro keep the values they had.
    m_estado.vLimite = m_linha.fieldByName(QStringLiteral("timeout_pesagem")).asInteger();
    m_estado.vImprimiEtiquetaErro = m_linha.fieldByName(QStringLiteral("imprime_etiqueta_erro")).asInteger();
    return true;
}

QString CicloLeitura::pesar() {
    // Raised before any frame is parsed, since LeituraGenerica returns empty for a frame while no
    // weighing is active.
    m_estado.pesagemAtiva = true;
    m_fontes.sincronizar();
    const bool rede = m_parametro.balancaComunicacao == u"I";
    // A line without a window length weighs in one turn: the frames already received are all it has.
    // A timed window drops them: they came before the box was on the scale.
    const bool umaVolta = m_estado.vLimite <= 0;
    if (!umaVolta) {
        m_fontes.pacotesBalanca();
        m_fontes.retirarRede();
    }
    m_balanca.iniciarPesagem();
    const QByteArray comando = CaracterDeCodigo(m_parametro.ComandoLeituraPrix).toLatin1();
    // The longer wait wins: a TempoEspera of 50 pauses 50 ms, and one of 0 pauses 5 ms.
    const int pausa = std::max(kPausaJanelaMs, m_parametro.TempoEspera);
    const std::int64_t inicio = m_relogio.decorridoMs();
    std::optional<std::int64_t> pedido; // when the unanswered command was sent
    QString ultimo;
    QString ultimoEstavel;
    QString quadroUltimo;
    QString quadroEstavel;
    for (;;) {
        // Sends on the first turn and on the turn after an answer. With no answer, a command sent
        // at 0 ms is repeated on the first turn at or after 200 ms. Any frame counts as an answer,
        // even one that gives no weight.
        if (!comando.isEmpty() && (!pedido || m_relogio.decorridoMs() - *pedido >= kEsperaRespostaMs)) {
            m_fontes.enviarBalanca(comando);
            pedido = m_relogio.decorridoMs();
        }
        const QStringList quadros = quadrosRecebidos(rede);
        if (!quadros.isEmpty())
            pedido.reset(); // answered
        for (const QString& quadro : quadros) {
            const QString peso = m_fontes.leituraGenerica(quadro);
            if (peso.isEmpty())
                continue;
            ultimo = peso;
            quadroUltimo = quadro;
            // Asked right after the frame is parsed, because the next frame changes the scale's
            // state.
            if (m_balanca.PesoEstavel()) {
                ultimoEstavel = peso;
                quadroEstavel = quadro;
            }
        }
        // Tested after the frames are read, so at least one turn always runs, and a limit of 0
        // gives exactly one.
        if (m_relogio.decorridoMs() - inicio >= m_estado.vLimite)
            break;
        m_relogio.pausar(pausa);
    }
    if (ultimoEstavel.isEmpty() && !ultimo.isEmpty() && m_balanca.IndicaEstabilidade()) {
        m_fontes.monitorar(QStringLiteral("Somente pesos em movimento lidos na balança. Último peso: ") +
                           ultimo);
        return {};
    }
    // Frame and weight are chosen by the same test so that they belong together. With 10.2 stable
    // followed by 10.4 in motion, both come from the 10.2 frame.
    m_quadros = (ultimoEstavel.isEmpty() ? quadroUltimo : quadroEstavel).toLatin1();
    return ultimoEstavel.isEmpty() ? ultimo : ultimoEstavel;
}

QStringList CicloLeitura::quadrosRecebidos(bool rede) {
    QStringList quadros;
    if (rede) {
        m_balanca.UltimaLeituraBalanca = nowDateTime();
        // The network text is handed over once; the calls with an empty string then draw the
        // remaining frames until none is left.
        for (QString q = m_balanca.geraStringLeitura(m_fontes.retirarRede()); !q.isEmpty();
             q = m_balanca.geraStringLeitura(QString()))
            quadros << q;
    } else {
        // Each serial packet is taken as one frame, and packets trimmed to nothing are dropped.
        for (const QString& pacote : m_fontes.pacotesBalanca())
            if (const QString q = AparaPacote(pacote); !q.isEmpty())
                quadros << q;
    }
    return quadros;
}

QString LeituraGenerica(TBalanca& balanca, const QString& vString, bool pesagemAtiva, double& pesoGravar) {
    if (!pesagemAtiva)
        return {};
    // Cleared first, so a frame that is no reading leaves 0 and not the previous weight. With no
    // weighing active the caller's value is untouched.
    pesoGravar = 0;
    try {
        balanca.processarString(Variant(vString));
        if (!balanca.StringProcessada)
            return {};
        pesoGravar = balanca.Peso();
        return formatNumber(pesoGravar);
    } catch (const std::exception& e) {
        // The error goes no further: the operator sees it and the frame counts as no reading.
        exibirAviso(
            {QStringLiteral("Erro"),
             QStringLiteral("Erro na Rotina de Pesagem Genérica. Erro:") + QString::fromUtf8(e.what()),
             QMessageBox::Critical});
        return {};
    }
}

} // namespace kapro
