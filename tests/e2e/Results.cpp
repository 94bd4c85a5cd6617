/*
 * Collects what a run recorded and printed so that tests can compare plain lists and counts. The
 * database side goes through the Station's queries, and the printed side sorts the sink's jobs by
 * their text. Both take a snapshot at the time of the call, so the run should have finished first.
 */
#include "e2e/Results.h"

namespace kapro::e2e {

Results readResults(Station& s) {
    Results r;
    r.successPreLabels = s.column(QStringLiteral("select id_pre_etiqueta from kapro_pcp.producao_automatica "
                                                 "where mensagem_erro = 'Gerado Lote Entrada' "
                                                 "order by id_producao_automatica"));
    // A missing pre-label becomes "-", so the row still has two parts. Pre-label 57 gives "57|"
    // and the first ten characters of the message. Rows with a null message appear in neither
    // list, as SQL comparisons with null are not true.
    r.errors = s.column(
        QStringLiteral("select nvl(to_char(id_pre_etiqueta), '-') || '|' || substr(mensagem_erro, 1, 10) "
                       "from kapro_pcp.producao_automatica "
                       "where mensagem_erro <> 'Gerado Lote Entrada' order by id_producao_automatica"));
    r.errorLogIds =
        s.column(QStringLiteral("select id_producao_automatica from kapro_pcp.producao_automatica "
                                "where mensagem_erro <> 'Gerado Lote Entrada' "
                                "order by id_producao_automatica"));
    r.boxNumbers =
        s.column(QStringLiteral("select numero_caixa from kapro_pcp.lote_entrada order by id_lote_entrada"));
    r.lotEntries = s.count(QStringLiteral("select count(*) from kapro_pcp.lote_entrada"));
    // The exists test counts a lot entry once, however many success rows point to it.
    r.lotEntriesWithSuccessRow = s.count(QStringLiteral(
        "select count(*) from kapro_pcp.lote_entrada le where exists (select 1 from "
        "kapro_pcp.producao_automatica pa "
        "where pa.id_lote_entrada = le.id_lote_entrada and pa.mensagem_erro = 'Gerado Lote Entrada')"));
    return r;
}

Labels readLabels(const PrinterSink& printer) {
    Labels labels;
    for (const QByteArray& job : printer.jobs()) {
        const QString text = QString::fromUtf8(job);
        (text.contains(QLatin1String("LEITURA COM ERRO")) ? labels.errors : labels.boxes) << text;
    }
    return labels;
}

} // namespace kapro::e2e
