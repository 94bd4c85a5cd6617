// Production-order selection (reading thread). The candidates' ids go to key 9 of KAPRO.CLAUSULA_IN,
// a scratch list on the shared connection; Q_OrdemProducao then reads the orders of that key and
// stays open on the chosen order until the next selection.
#include "data/CatalogoErros.h"
#include "data/DatabaseRoutines.h"
#include "db/TQuery.h"
#include "reading/CamposConsulta.h"
#include "reading/RegrasLeitura.h"
#include "reading/TThreadLeitura.h"

namespace kapro {

using namespace leitura;

namespace {

constexpr std::int32_t kChaveOrdens = 9;

bool temOrdem(const TQuery& candidatas) {
    return temLinha(candidatas) && !campoNulo(candidatas, QStringLiteral("id_tabela_pcp"));
}

// Replaces the key's list with the order id of every row, in order.
void listarCandidatas(TQuery& candidatas) {
    ExcluiClausulaIn(kChaveOrdens);
    for (candidatas.first(); !candidatas.eof(); candidatas.next()) {
        const QString id = candidatas.fieldByName(QStringLiteral("id_tabela_pcp")).asString().trimmed();
        InsereClausulaIn(kChaveOrdens, Variant(static_cast<double>(inteiroDoTexto(id))));
    }
}

} // namespace

void TThreadLeitura::SelecionarOrdemProducao(const QString& codigoProduto) {
    if (Operacao == u"RE")
        return;
    Q_Prioridade_OP->close();
    Q_OrdemProducaoDefault->close();
    const double empresa = numeroCampo(*Q_Empresa, QStringLiteral("codigo_empresa"));
    Q_OrdemProducaoDefault->paramByName(QStringLiteral("codigo_empresa")).setAsFloat(empresa);
    Q_OrdemProducaoDefault->paramByName(QStringLiteral("codigo_produto")).setAsString(codigoProduto);

    // hora_transacao is the server's time when the parameters are opened; the reading's clock is
    // read with them when the pass has not read it yet (one round trip on a server).
    Q_Parametros->close();
    Q_Parametros->paramByName(QStringLiteral("codigo_empresa")).setAsFloat(empresa);
    if (vRelogioLeitura == 0) {
        TQuery relogio;
        PrepararDataHoraServidor(relogio);
        TQuery::openTogether({Q_Parametros.get(), &relogio});
        Q_Parametros->openIfClosed();
        relogio.openIfClosed();
        vRelogioLeitura = DataHoraLida(relogio);
    } else {
        Q_Parametros->open();
    }
    const double data =
        diaProducao(RelogioLeitura(), textoCampo(*Q_Parametros, QStringLiteral("hora_inicio_dia")),
                    textoCampo(*Q_Parametros, QStringLiteral("hora_transacao")));
    const double processo = numeroCampo(*Q_Processo, QStringLiteral("ID_PROCESSO"));

    Q_OrdemProducaoDefault->paramByName(QStringLiteral("data")).setAsDateTime(data);
    Q_OrdemProducaoDefault->paramByName(QStringLiteral("id_linha_producao")).setAsInteger(vLinhaProducao);
    Q_OrdemProducaoDefault->paramByName(QStringLiteral("id_processo")).setAsFloat(processo);
    Q_OrdemProducaoDefault->open();

    // A line of process type "I" always works by priority.
    if (temOrdem(*Q_OrdemProducaoDefault) &&
        textoCampo(*Q_LinhaProducao, QStringLiteral("tipo_processo")) != u"I") {
        generica = numeroCampo(*Q_OrdemProducaoDefault, QStringLiteral("generica"));
        listarCandidatas(*Q_OrdemProducaoDefault);
    } else {
        Q_Prioridade_OP->close();
        Q_Prioridade_OP->paramByName(QStringLiteral("id_linha_producao")).setAsInteger(vLinhaProducao);
        Q_Prioridade_OP->paramByName(QStringLiteral("codigo_produto")).setAsString(codigoProduto);
        Q_Prioridade_OP->paramByName(QStringLiteral("id_processo")).setAsFloat(processo);
        Q_Prioridade_OP->open();
        if (temOrdem(*Q_Prioridade_OP))
            generica = numeroCampo(*Q_Prioridade_OP, QStringLiteral("generica"));
        listarCandidatas(*Q_Prioridade_OP);
    }

    Q_OrdemProducao->close();
    Q_OrdemProducao->paramByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(codigoProduto);
    Q_OrdemProducao->open();
    Q_OrdemProducao->first();
    if (numeroCampo(*Q_OrdemProducao, QStringLiteral("ID_TABELA_PCP")) == 0)
        vERRO = erroLeitura(QStringLiteral("ERROR_0006"));
}

} // namespace kapro
