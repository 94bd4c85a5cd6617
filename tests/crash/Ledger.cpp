/*
 * Audits a station's database after a trial by comparing what was sent, printed and acknowledged
 * with the rows and journals that remain. audit() fills one Ledger: counts over the pre-labels
 * come first, then SQL checks of both sides of each relation, then labels, acknowledged readings,
 * the weighing record and the file's integrity. The helpers add to that same Ledger, raising
 * counters and appending a readable line for what they count as a fault. preparePreLabels()
 * supplies the pre-labels before a trial, and acknowledgedReadings() turns the PLC's output into
 * input for the audit.
 */
#include "crash/Ledger.h"

#include "fixtures/Backend.h"
#include "reading/DiarioLeituras.h"
#include "server/RegistroPesagem.h"
#include "server/VerificacaoPesagem.h"

#include <QDir>
#include <algorithm>
#include <cctype>
#include <sqlite3.h>

namespace kapro::crash {

namespace {

// The file's integrity as SQLite sees it, on a read-only connection of its own.
QString integrityOf(const QString& path) {
    sqlite3* db = nullptr;
    QString result = QStringLiteral("cannot open");
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "pragma integrity_check", -1, &st, nullptr) == SQLITE_OK) {
            QStringList lines;
            // A sound file gives the single row "ok"; a damaged one gives a row per problem,
            // joined here into one text.
            while (sqlite3_step(st) == SQLITE_ROW)
                lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            result = lines.join(QLatin1Char('\n'));
        }
        sqlite3_finalize(st);
    }
    // SQLite usually hands out a handle even when opening fails, so it is closed on both paths.
    sqlite3_close(db);
    return result;
}

// Counts the rows of a check and keeps a fault line when there are any.
int faultsOf(e2e::Station& s, Ledger& l, const QString& what, const QString& countSql) {
    // The query must yield a single number, zero when all is well. It is returned so that the
    // caller can add it to the counter that fits.
    const int n = s.count(countSql);
    if (n > 0)
        l.faults << QStringLiteral("%1: %2").arg(what).arg(n);
    return n;
}

// How many of the printer's labels are the label of a box number.
int labelsOf(const std::vector<QByteArray>& jobs, const QString& box) {
    const QByteArray mark = "Caixa: " + box.toUtf8();
    int n = 0;
    for (const QByteArray& job : jobs) {
        for (qsizetype at = job.indexOf(mark); at >= 0; at = job.indexOf(mark, at + 1)) {
            const qsizetype after = at + mark.size();
            // A digit after the match means a longer number: box 12 must not match "Caixa: 123".
            // The search then goes on in the same job, and the break counts a job once however
            // often it repeats the number.
            if (after >= job.size() || !std::isdigit(static_cast<unsigned char>(job[after]))) {
                ++n;
                break;
            }
        }
    }
    return n;
}

void auditLabels(e2e::Station& s, Ledger& l) {
    const std::vector<QByteArray> jobs = s.printer().jobs();
    // The statement ends inside its where clause, so the loops below can append a condition on the
    // label's state.
    const QString boxes = QStringLiteral(
        "select le.numero_caixa from kapro_pcp.producao_automatica pa join kapro_pcp.lote_entrada le on "
        "le.id_lote_entrada = pa.id_lote_entrada where pa.mensagem_erro = 'Gerado Lote Entrada'");
    for (const QString& box : s.column(boxes)) {
        if (labelsOf(jobs, box) > 1) {
            ++l.labelsTwice;
            l.faults << QStringLiteral("box %1 has %2 labels").arg(box).arg(labelsOf(jobs, box));
        }
    }
    for (const QString& box : s.column(boxes + QStringLiteral(" and pa.situacao_etiqueta = 'F'"))) {
        ++l.labelsFailed;
        if (labelsOf(jobs, box) > 0) {
            ++l.labelsFailedPrinted;
            l.faults << QStringLiteral("box %1 marked without label, but printed").arg(box);
        }
    }
    // A box marked 'V' may or may not have been printed, so either outcome is counted without a
    // fault line.
    for (const QString& box : s.column(boxes + QStringLiteral(" and pa.situacao_etiqueta = 'V'"))) {
        ++l.labelsToCheck;
        if (labelsOf(jobs, box) > 0)
            ++l.labelsToCheckPrinted;
    }
}

// The readings in the station's journals (one per station and database, in its log folder) that
// wait to be recorded.
QStringList journaled(e2e::Station& s) {
    QStringList readings;
    const QDir logs(s.folder() + QStringLiteral("/logs"));
    for (const QString& file : logs.entryList({QStringLiteral("*.diario")}, QDir::Files))
        for (const LeituraAnotada& e : DiarioLeituras(logs.filePath(file)).pendentes())
            readings << e.leitura;
    return readings;
}

// A reading has its row when a row's reading starts with its pre-label code (a box, an error row, a
// journaled reading recorded later).
void auditAcknowledged(e2e::Station& s, Ledger& l, const QStringList& acknowledged) {
    // The journals are read before the rows are counted, so a reading that moves from journal to
    // database in between is still found.
    const QStringList waiting = journaled(s);
    for (const QString& reading : acknowledged) {
        ++l.acknowledged;
        // The first 25 characters identify the reading; a shorter reading is compared whole. The
        // database is asked first, so a reading found in both places counts as recorded, not
        // journaled.
        const QString code = reading.left(25);
        if (s.count(QStringLiteral("select count(*) from kapro_pcp.producao_automatica where string_plc "
                                   "like '%1%'")
                        .arg(code)) > 0) {
            ++l.acknowledgedRecorded;
        } else if (std::any_of(waiting.begin(), waiting.end(),
                               [&](const QString& w) { return w.startsWith(code); })) {
            ++l.acknowledgedJournaled;
        } else {
            ++l.acknowledgedLost;
            l.faults << QStringLiteral("reading %1 acknowledged to the PLC, neither recorded nor journaled")
                            .arg(reading);
        }
    }
}

} // namespace

QStringList acknowledgedReadings(const QString& plcOutput) {
    QStringList readings;
    for (const QString& line : plcOutput.split(u'\n'))
        if (line.startsWith(QLatin1String("acknowledged ")))
            readings << line.mid(13).trimmed();
    return readings;
}

Ledger audit(e2e::Station& s, const QStringList& sentPreLabels, int firstNewLot,
             const QStringList& acknowledged) {
    Ledger l;
    const QStringList recorded =
        s.column(QStringLiteral("select id_pre_etiqueta from kapro_pcp.producao_automatica where "
                                "mensagem_erro = 'Gerado Lote Entrada'"));
    l.sent = static_cast<int>(sentPreLabels.size());
    for (const QString& preLabel : sentPreLabels) {
        // A pre-label found more than once raises neither counter here, so the two may add up to
        // less than sent. Its surplus rows are counted below.
        const qsizetype times = recorded.count(preLabel);
        if (times == 0)
            ++l.neverRecorded;
        else if (times == 1)
            ++l.recordedOnce;
        else
            l.faults << QStringLiteral("pre-label %1 recorded %2 times").arg(preLabel).arg(times);
    }
    QStringList distinct = recorded;
    distinct.removeDuplicates();
    // Counts surplus success rows over the whole table, not just the pre-labels sent: ids 5, 5, 5,
    // 7 give 4 - 2 = 2.
    l.doubled = static_cast<int>(recorded.size() - distinct.size());
    // The same surplus for box numbers: 10, 10, 11 give 3 - 2 = 1.
    l.doubled += faultsOf(
        s, l, QStringLiteral("box numbers used twice"),
        QStringLiteral("select count(*) - count(distinct numero_caixa) from kapro_pcp.lote_entrada"));

    // This query and the next look at the same pair from both ends, since a cut-off write could
    // leave either half alone.
    l.halfWritten += faultsOf(
        s, l, QStringLiteral("lot entries without their success row"),
        QStringLiteral("select count(*) from kapro_pcp.lote_entrada le where not exists (select 1 from "
                       "kapro_pcp.producao_automatica pa where pa.id_lote_entrada = le.id_lote_entrada "
                       "and pa.mensagem_erro = 'Gerado Lote Entrada')"));
    l.halfWritten += faultsOf(
        s, l, QStringLiteral("success rows without their lot entry"),
        QStringLiteral("select count(*) from kapro_pcp.producao_automatica pa where pa.mensagem_erro = "
                       "'Gerado Lote Entrada' and not exists (select 1 from kapro_pcp.lote_entrada le "
                       "where le.id_lote_entrada = pa.id_lote_entrada)"));
    // nvl turns the sum of a lot without boxes into 0; a null would make the comparison unknown
    // and hide the lot. The tolerance absorbs rounding: boxes of 10.2 and 10.2 match a lot of
    // 20.4, while a difference of 0.001 is counted. Lots below firstNewLot are left out.
    l.halfWritten += faultsOf(
        s, l, QStringLiteral("separation lots whose weight is not that of their boxes"),
        QStringLiteral(
            "select count(*) from kapro_pcp.lote_separacao l where l.id_lote_separacao >= %1 and "
            "abs(l.peso_produzido - (select nvl(sum(pe.peso_liquido), 0) from kapro_pcp.pre_etiqueta "
            "pe where pe.id_lote_separacao = l.id_lote_separacao)) > 0.0005")
            .arg(firstNewLot));
    auditLabels(s, l);
    auditAcknowledged(s, l, acknowledged);
    // The weighing record: whatever the kill cut short, the chain holds and every box has its entry.
    const server::ResultadoVerificacao registro =
        server::verificarRegistroPesagem(e2e::Station::databaseName(), {}, [&s](const QString& estacao) {
            // The empty filter covers all stations and days, so the verifier asks for each key by
            // station name; its path is derived from this station's database path.
            return server::lerChavePesagem(server::caminhoChavePesagem(s.dbPath(), estacao));
        });
    if (!registro.integro()) {
        // Adds one however much of the record is affected, because verification stops at the first
        // failure.
        ++l.halfWritten;
        l.faults << QStringLiteral("weighing record: ") + registro.falha;
    }
    // On a server the database's files are the server's to check.
    l.integrity = test::onServer() ? QStringLiteral("ok") : integrityOf(s.dbPath());
    return l;
}

QStringList preparePreLabels(e2e::Station& s, int line, int count) {
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        const int model = line == 2 ? 31 : (i % 2 == 0 ? 1 : 21);
        const int id = 1001 + i;
        // Insert from select copies the model's other columns. If the model row does not exist,
        // nothing is inserted and no error is raised, yet the id is still returned.
        s.exec(
            QStringLiteral("insert into kapro_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, "
                           "sequencial_produto, pecas, amostra, amostra_automatica, data_criacao) select %1, "
                           "id_linha_producao, sequencial_produto, pecas, amostra, amostra_automatica, "
                           "data_criacao from kapro_pcp.pre_etiqueta where id_pre_etiqueta = %2")
                .arg(id)
                .arg(model));
        ids << QString::number(id);
    }
    return ids;
}

} // namespace kapro::crash
