#pragma once
// What a run left behind, read from the station's database and its printer, for the assertions of
// the end-to-end tests.
#include "e2e/Station.h"

#include <QStringList>

namespace kapro::e2e {

inline const QString kSucesso = QStringLiteral("Gerado Lote Entrada");

struct Results {
    QStringList successPreLabels; // pre-labels of the success rows, in log order
    QStringList errors;           // error rows: "pre-label|code", in log order ("-" when no pre-label)
    QStringList errorLogIds;      // production-log ids of the error rows
    QStringList boxNumbers;       // box numbers of the lot entries
    int lotEntries = 0;
    int lotEntriesWithSuccessRow = 0;
};

Results readResults(Station& station);

// The printer's jobs split into box labels and error pre-labels.
struct Labels {
    QStringList boxes;
    QStringList errors;
};
Labels readLabels(const PrinterSink& printer);

} // namespace kapro::e2e
