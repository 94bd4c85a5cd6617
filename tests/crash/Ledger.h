#pragma once
// What kill -9 may never leave behind in a station's database, counted over the pre-labels sent to
// its devices: each is recorded once (one lot entry with its one success row) or not at all.
#include "e2e/Station.h"

#include <QStringList>

namespace kapro::crash {

struct Ledger {
    int sent = 0;          // pre-labels sent to the line's devices
    int recordedOnce = 0;  // one success row and its lot entry
    int neverRecorded = 0; // no success row
    int doubled = 0;       // a pre-label or a box number recorded more than once
    int halfWritten = 0;   // a lot entry without its success row or the reverse, a lot weight not its boxes'
    QString integrity;     // the database file's own check: "ok" when sound
    QStringList faults;    // one line per doubled, half-written or wrongly labelled finding

    // Label outcomes of the boxes, against the labels the printer received (a box's label carries
    // "Caixa: <number>").
    int labelsFailed = 0;        // boxes marked 'F' (never sent)
    int labelsFailedPrinted = 0; // of those, the printer had printed the label: a false alarm
    int labelsToCheck = 0;       // boxes marked 'V' (sent, not confirmed)
    int labelsToCheckPrinted = 0;
    int labelsTwice = 0; // boxes whose label the printer received more than once

    // Readings the conveyor's PLC saw acknowledged (the station wrote its busy "0"): each must have a
    // row, or an entry in the station's journal of readings still to be recorded.
    int acknowledged = 0;
    int acknowledgedRecorded = 0;
    int acknowledgedJournaled = 0; // in the journal only
    int acknowledgedLost = 0;      // neither recorded nor journaled

    bool sound() const {
        return doubled == 0 && halfWritten == 0 && labelsFailedPrinted == 0 && labelsTwice == 0 &&
               acknowledgedLost == 0 && integrity == QLatin1String("ok");
    }
};

// Pre-labels for the trials: copies of the demo's, so that no trial runs out of boxes. Line 1
// alternates a domestic product with the export one that fills separation lots.
QStringList preparePreLabels(e2e::Station& s, int line, int count);

// firstNewLot: separation lots with an id from here on were made by the trials; acknowledged: the
// readings the PLC saw acknowledged (kapro-sim plc's "acknowledged" lines).
Ledger audit(e2e::Station& station, const QStringList& sentPreLabels, int firstNewLot,
             const QStringList& acknowledged = {});

// The readings a simulated PLC's output says the station acknowledged.
QStringList acknowledgedReadings(const QString& plcOutput);

} // namespace kapro::crash
