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

    bool sound() const {
        return doubled == 0 && halfWritten == 0 && labelsFailedPrinted == 0 && labelsTwice == 0 &&
               integrity == QLatin1String("ok");
    }
};

// Pre-labels for the trials: copies of the demo's, so that no trial runs out of boxes. Line 1
// alternates a domestic product with the export one that fills separation lots.
QStringList preparePreLabels(e2e::Station& s, int line, int count);

// firstNewLot: separation lots with an id from here on were made by the trials.
Ledger audit(e2e::Station& station, const QStringList& sentPreLabels, int firstNewLot);

} // namespace kapro::crash
