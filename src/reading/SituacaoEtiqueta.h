#pragma once
// The kept outcome of every box's label request, on the box's production-log row
// (kapro_pcp.producao_automatica.situacao_etiqueta and motivo_etiqueta):
//   'P' requested: written with the box, in the reading's transaction;
//   'I' printed;  'F' failed, with the reason.
// A box whose row still says 'P' when its station starts again was recorded and then the station
// ended before its label did (killed, power lost): it is marked failed and offered for reprint.
// Any thread; each call is one statement or one transaction on "Data_Base".
#include "platform/Variant.h"

#include <QString>

namespace kapro::etiqueta {

inline const QString kPendente = QStringLiteral("P");
inline const QString kImpressa = QStringLiteral("I");
inline const QString kFalhou = QStringLiteral("F");

inline const QString kMotivoInterrompida =
    QStringLiteral("Etiqueta não concluída: a estação parou antes de imprimir");
inline const QString kMensagemReimpressao = QStringLiteral("Reimpressão de etiqueta");

// Writes the outcome of a box's label request on its row.
void gravarResultado(const Variant& idProducaoAutomatica, bool impressa, const QString& motivo);

// Marks failed the boxes recorded by this station whose label request never completed; returns
// how many. Run once when the station's screen opens, before any run of it can request a label.
int recuperarPendentes(const QString& estacao);

// Logs a reprint of the box of a row as its own production-log row (made by the operator:
// origem_automatica 0, so the day's automatic events and figures stay as they were) with the
// reprint's outcome; a printed reprint clears the failed mark of the box's row.
void registrarReimpressao(const Variant& idProducaoAutomatica, bool impressa, const QString& motivo);

} // namespace kapro::etiqueta
