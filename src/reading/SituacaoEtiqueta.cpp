/*
 * Keeps the state of a box's label request on its production-log row and, when a record writer is
 * at hand, adds the matching entry to the weighing record. The send mark, the outcome and the
 * recovery at start all go through one shared update, so state and reason change together. In
 * normal running a row goes from 'P' to 'E' just before the send, then to the outcome's letter.
 * Recovery takes the rows left in 'P' or 'E' and gives them 'F' or 'V'. A reprint inserts a row of
 * its own and touches the box's row only when it printed.
 */
#include "reading/SituacaoEtiqueta.h"

#include "db/DatabaseError.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "reading/TThreadLeitura.h"
#include "server/VerificacaoPesagem.h"

#include <memory>
#include <optional>

namespace kapro::etiqueta {

namespace {

// State and reason are set in the same statement, so a reason from an earlier state cannot stay
// behind under a new letter.
const QString kSqlResultado = QStringLiteral("update kapro_pcp.producao_automatica"
                                             "   set situacao_etiqueta = :situacao, motivo_etiqueta = :motivo"
                                             " where id_producao_automatica = :id_producao_automatica");

// The reason as a row keeps it: none for a printed label.
QString motivoGuardado(const QString& situacao, const QString& motivo) {
    // A failure's reason of 450 characters keeps its first 400. The record's entry is built from
    // this same cut text, so the row and the entry agree.
    return situacao == kImpressa ? QString() : motivo.left(400);
}

// Sets the text again at each call, so the caller may pass a query that last ran something else,
// as registrarReimpressao does after its insert. Any transaction belongs to the caller.
void executarResultado(TQuery& q, const Variant& id, const QString& situacao, const QString& motivo) {
    q.setSql(kSqlResultado);
    q.paramByName(QStringLiteral("situacao")).setAsString(situacao);
    q.paramByName(QStringLiteral("motivo")).setAsString(motivoGuardado(situacao, motivo));
    q.paramByName(QStringLiteral("id_producao_automatica")).setValue(id);
    q.execSqlWithNext(); // inside a transaction, with its commit; alone, at once
}

// Marks this station's rows left in one state with another, and a reason, each with the outcome's
// entry after its box's entry when the box has one and there is a record writer; returns how many.
int marcarDeixadas(const QString& estacao, const QString& de, const QString& para, const QString& motivo,
                   server::RegistroPesagem* registro) {
    TQuery q;
    // The inner join limits the marks to boxes whose lot entry names this station. The left join
    // keeps boxes that have no weighing entry, since their rows must be marked too.
    q.setSql(QStringLiteral("select pa.id_producao_automatica, r.numero_alibi"
                            "  from kapro_pcp.producao_automatica pa"
                            "  join kapro_pcp.lote_entrada le on le.id_lote_entrada = pa.id_lote_entrada"
                            "  left join kapro_pcp.registro_pesagem r"
                            "    on r.id_producao_automatica = pa.id_producao_automatica"
                            "   and r.estacao = :estacao and r.numero_alibi_caixa is null"
                            " where pa.situacao_etiqueta = :situacao and le.nome_terminal = :estacao"
                            " order by pa.id_producao_automatica"));
    q.paramByName(QStringLiteral("situacao")).setAsString(de);
    q.paramByName(QStringLiteral("estacao")).setAsString(estacao);
    q.open();
    int marcadas = 0;
    // A second query, because the first is still being walked while each row is updated.
    TQuery marca;
    for (q.first(); !q.eof(); q.next(), ++marcadas) {
        // The row is marked before the record is looked at, so a missing writer or entry does not
        // leave it in its old state.
        executarResultado(marca, q.fieldByName(QStringLiteral("id_producao_automatica")).value(), para,
                          motivo);
        // Zero stands for a box for which the left join found no entry: its row is marked and
        // counted, and nothing is added to the record.
        const std::int64_t numero = q.fieldByName(QStringLiteral("numero_alibi")).asLargeInt();
        if (!registro || numero == 0)
            continue;
        const std::optional<server::EntradaPesagem> caixa =
            server::entradaPesagem(QStringLiteral("Data_Base"), estacao, numero);
        // The parameters the label got are not known after a restart, so the entry carries none.
        server::EntradaPesagem e = server::entradaDaEtiqueta(*caixa, para, motivoGuardado(para, motivo), {});
        registro->gravar(e);
    }
    return marcadas;
}

} // namespace

QString situacaoDaSaida(SaidaEtiqueta saida) {
    switch (saida) {
    case SaidaEtiqueta::Impressa:
        return kImpressa;
    case SaidaEtiqueta::SemConfirmacao:
        return kVerificar;
    case SaidaEtiqueta::NaoImpressa:
        break;
    }
    // NaoImpressa ends here, and so would a value added to the enum without a case of its own: it
    // would be kept as 'F'.
    return kFalhou;
}

// Opens no transaction, so the update takes effect at once. Called inside an open one, the mark
// would wait for that commit, and the label could leave while the row still said 'P'.
void marcarEnviada(const Variant& idProducaoAutomatica) {
    TQuery q;
    executarResultado(q, idProducaoAutomatica, kEnviada, QString());
}

// Its commit does not wait for the disk: lost with the database's machine before the next commit
// that waits, the row says what it said before, 'P' (nothing went out: a restart marks it failed) or
// 'E' (a restart marks it to be checked), and neither ever asks for a second label unchecked.
void gravarResultado(const Variant& idProducaoAutomatica, SaidaEtiqueta saida, const QString& motivo,
                     const EtiquetaNoRegistro* registro, const QString& valores) {
    const QString situacao = situacaoDaSaida(saida);
    // The first pass puts the entry right after the box's own; the second appends it to the
    // record. Each pass has its own transaction, so the row's update is made again together with
    // the second entry.
    for (const bool aposACaixa : {true, false}) {
        try {
            Transaction transacao(QStringLiteral("Data_Base"), Transaction::Durability::Deferred);
            TQuery q;
            executarResultado(q, idProducaoAutomatica, situacao, motivo);
            if (registro) {
                server::EntradaPesagem e = server::entradaDaEtiqueta(
                    registro->caixa, situacao, motivoGuardado(situacao, motivo), valores);
                if (aposACaixa)
                    registro->registro.gravarApos(e, registro->caixa);
                else
                    registro->registro.gravar(e);
            }
            transacao.commit();
            return;
        } catch (const DatabaseError&) {
            // Without a record there is no other way to write, and after the second pass none is
            // left: the error then goes to the caller, so the loop cannot end quietly with nothing
            // kept.
            if (!registro || !aposACaixa)
                throw;
        }
    }
}

QString situacao(const Variant& idProducaoAutomatica) {
    TQuery q;
    q.setSql(QStringLiteral("select situacao_etiqueta from kapro_pcp.producao_automatica"
                            " where id_producao_automatica = :id_producao_automatica"));
    q.paramByName(QStringLiteral("id_producao_automatica")).setValue(idProducaoAutomatica);
    q.open();
    // Empty has two meanings for the caller: no such row, or a row that keeps no state.
    return q.isEmpty() ? QString() : q.field(0).asString();
}

Recuperadas recuperarPendentes(const QString& estacao) {
    std::unique_ptr<server::RegistroPesagem> registro;
    try {
        const QString arquivo = server::caminhoChavePesagem(TThreadLeitura::nomeDoBanco(), estacao);
        registro = std::make_unique<server::RegistroPesagem>(QStringLiteral("Data_Base"), estacao,
                                                             server::lerChavePesagem(arquivo));
    } catch (const std::runtime_error&) {
        // No key, no entry: the marks matter more, and the verifier names the boxes left without one.
    }
    // Both groups of marks, with their entries, commit together. 'F' and 'V' are not among the
    // states searched for, so the second call does not pick up a row the first has just marked.
    Transaction transacao;
    Recuperadas r;
    r.falhas = marcarDeixadas(estacao, kPendente, kFalhou, kMotivoInterrompida, registro.get());
    r.verificar = marcarDeixadas(estacao, kEnviada, kVerificar, kMotivoEnviadaInterrompida, registro.get());
    transacao.commit();
    return r;
}

void registrarReimpressao(const Variant& idProducaoAutomatica, SaidaEtiqueta saida, const QString& motivo) {
    const bool impressa = saida == SaidaEtiqueta::Impressa;
    Transaction transacao;
    TQuery q;
    // The new row copies line, lot entry, order and production date from the box's row and takes
    // its own number from the sequence. An id that matches no row inserts nothing.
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
    q.paramByName(QStringLiteral("situacao")).setAsString(situacaoDaSaida(saida));
    q.paramByName(QStringLiteral("motivo")).setAsString(impressa ? QString() : motivo.left(400));
    q.paramByName(QStringLiteral("id_producao_automatica")).setValue(idProducaoAutomatica);
    q.execSql();
    // Still in the same transaction, so the log of a printed reprint and the box's new state
    // appear together. After a reprint that failed, the box's row keeps the mark it had.
    if (impressa)
        executarResultado(q, idProducaoAutomatica, kImpressa, QString());
    transacao.commit();
}

} // namespace kapro::etiqueta
