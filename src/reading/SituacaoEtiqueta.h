#pragma once
// The kept outcome of every box's label request, on the box's production-log row
// (kapro_pcp.producao_automatica.situacao_etiqueta and motivo_etiqueta):
//   'P' requested: written with the box, in the reading's transaction;
//   'E' sent: written, and committed, just before the label's bytes are handed to the printer;
//   'I' printed;  'F' failed, with the reason: the label never went out;
//   'V' to be checked ("verificar etiqueta"): the label went out and nothing confirmed that it
//       printed (the printer turned not ready or did not answer, or the station stopped after the
//       send). The box may have its label: a reprint is for the operator to decide.
// A box whose row still says 'P' when its station starts again was recorded and then the station
// ended before its label went out: it is marked failed. One that says 'E' is marked to be checked.
// Any thread; each call is one statement or one transaction on "Data_Base".
#include "labels/TEtiqueta.h"
#include "platform/Variant.h"
#include "server/RegistroPesagem.h"

#include <QString>

namespace kapro::etiqueta {

inline const QString kPendente = QStringLiteral("P");
inline const QString kEnviada = QStringLiteral("E");
inline const QString kImpressa = QStringLiteral("I");
inline const QString kFalhou = QStringLiteral("F");
inline const QString kVerificar = QStringLiteral("V");

inline const QString kMotivoInterrompida =
    QStringLiteral("Etiqueta não concluída: a estação parou antes de imprimir");
inline const QString kMotivoEnviadaInterrompida =
    QStringLiteral("Verificar etiqueta: enviada à impressora pouco antes de a estação parar");
inline const QString kMensagemReimpressao = QStringLiteral("Reimpressão de etiqueta");

// The letter kept for an outcome: 'I', 'F' or 'V'.
QString situacaoDaSaida(SaidaEtiqueta saida);

// Marks the box's row as sent ('E'); a statement of its own, committed (on disk) when it returns.
void marcarEnviada(const Variant& idProducaoAutomatica);

// Where a box's label outcome goes in the weighing record: the station's writer and the box's entry,
// committed and (as far as this station knows) its last one.
struct EtiquetaNoRegistro {
    server::RegistroPesagem& registro;
    const server::EntradaPesagem& caixa;
};

// Writes the outcome of a box's label request on its row and, given the record, the outcome's entry
// after the box's (server::entradaDaEtiqueta, with `valores`, the parameters the label got), in one
// commit that does not wait for the disk (Transaction::Durability::Deferred): what a restart would
// mark anyway if it were lost, and the restart's mark writes the entry then (recuperarPendentes). The
// entry follows the box's without reading the record (no round trip more); should the record have
// gone on since, the unique rule of its numbers refuses it and the outcome is written once more
// after the record's last entry, read then.
void gravarResultado(const Variant& idProducaoAutomatica, SaidaEtiqueta saida, const QString& motivo,
                     const EtiquetaNoRegistro* registro = nullptr, const QString& valores = {});

// The kept outcome of a row ("" when none).
QString situacao(const Variant& idProducaoAutomatica);

struct Recuperadas {
    int falhas = 0;    // never sent: marked 'F'
    int verificar = 0; // sent, not confirmed: marked 'V'
};

// Marks the boxes recorded by this station whose label request never completed, and adds the entry of
// that outcome to the weighing record for each box that has an entry there (with the station's key,
// server::caminhoChavePesagem; when it cannot be read the rows are marked all the same, and the
// record's verifier reports the outcomes it lacks). Run once when the station's screen opens, before
// any run of it can request a label.
Recuperadas recuperarPendentes(const QString& estacao);

// Logs a reprint of the box of a row as its own production-log row (made by the operator:
// origem_automatica 0, so the day's automatic events and figures stay as they were) with the
// reprint's outcome; a printed reprint clears the mark of the box's row.
void registrarReimpressao(const Variant& idProducaoAutomatica, SaidaEtiqueta saida, const QString& motivo);

} // namespace kapro::etiqueta
