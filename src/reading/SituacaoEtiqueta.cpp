#include "reading/SituacaoEtiqueta.h"

#include "db/TDatabase.h"
#include "db/TQuery.h"

namespace kapro::etiqueta {

namespace {

const QString kSqlResultado = QStringLiteral("update kapro_pcp.producao_automatica"
                                             "   set situacao_etiqueta = :situacao, motivo_etiqueta = :motivo"
                                             " where id_producao_automatica = :id_producao_automatica");

void executarResultado(TQuery& q, const Variant& id, bool impressa, const QString& motivo) {
    q.setSql(kSqlResultado);
    q.paramByName(QStringLiteral("situacao")).setAsString(impressa ? kImpressa : kFalhou);
    q.paramByName(QStringLiteral("motivo")).setAsString(impressa ? QString() : motivo.left(400));
    q.paramByName(QStringLiteral("id_producao_automatica")).setValue(id);
    q.execSql();
}

} // namespace

void gravarResultado(const Variant& idProducaoAutomatica, bool impressa, const QString& motivo) {
    TQuery q;
    executarResultado(q, idProducaoAutomatica, impressa, motivo);
}

int recuperarPendentes(const QString& estacao) {
    Transaction transacao;
    TQuery q;
    q.setSql(QStringLiteral("select pa.id_producao_automatica from kapro_pcp.producao_automatica pa"
                            "  join kapro_pcp.lote_entrada le on le.id_lote_entrada = pa.id_lote_entrada"
                            " where pa.situacao_etiqueta = :pendente and le.nome_terminal = :estacao"));
    q.paramByName(QStringLiteral("pendente")).setAsString(kPendente);
    q.paramByName(QStringLiteral("estacao")).setAsString(estacao);
    q.open();
    int marcadas = 0;
    TQuery marca;
    for (q.first(); !q.eof(); q.next(), ++marcadas)
        executarResultado(marca, q.fieldByName(QStringLiteral("id_producao_automatica")).value(), false,
                          kMotivoInterrompida);
    transacao.commit();
    return marcadas;
}

void registrarReimpressao(const Variant& idProducaoAutomatica, bool impressa, const QString& motivo) {
    Transaction transacao;
    TQuery q;
    q.setSql(QStringLiteral(
        "insert into kapro_pcp.producao_automatica"
        "  (id_producao_automatica, id_linha_producao, id_pre_etiqueta, id_lote_entrada, id_tabela_pcp,"
        "   data_producao, mensagem_erro, origem_automatica, data_criacao, usuario_criacao,"
        "   situacao_etiqueta, motivo_etiqueta)"
        " select kapro_pcp.sq_producao_automatica.nextval, pa.id_linha_producao, pa.id_pre_etiqueta,"
        "        pa.id_lote_entrada, pa.id_tabela_pcp, pa.data_producao, :mensagem, 0, sysdate, user,"
        "        :situacao, :motivo"
        "   from kapro_pcp.producao_automatica pa"
        "  where pa.id_producao_automatica = :id_producao_automatica"));
    q.paramByName(QStringLiteral("mensagem")).setAsString(kMensagemReimpressao);
    q.paramByName(QStringLiteral("situacao")).setAsString(impressa ? kImpressa : kFalhou);
    q.paramByName(QStringLiteral("motivo")).setAsString(impressa ? QString() : motivo.left(400));
    q.paramByName(QStringLiteral("id_producao_automatica")).setValue(idProducaoAutomatica);
    q.execSql();
    if (impressa)
        executarResultado(q, idProducaoAutomatica, true, QString());
    transacao.commit();
}

} // namespace kapro::etiqueta
