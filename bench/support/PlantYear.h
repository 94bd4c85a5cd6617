#pragma once
// A plant-year of production history for the benchmarks: the demo plant plus a year of closed
// orders, pre-labels, lot entries and production-log rows, so that the station's statements meet
// the table sizes of a plant in its second year.
#include "db/Connection.h"

#include <QString>

namespace kapro::bench {

struct PlantYearSize {
    int logRows = 2'000'000;    // kapro_pcp.producao_automatica (half of them boxes, half errors)
    int lotEntries = 1'000'000; // kapro_pcp.lote_entrada, one per box of the year
    int orders = 20'000;        // kapro_pcp.tabela_pcp, two items each, all closed
    int preLabels = 50'000;     // kapro_pcp.pre_etiqueta
};

// Adds the history to a database that already holds the demo plant: a few INSERT ... SELECT
// statements in one transaction, with the indexes of the filled tables dropped during the load and
// built again afterwards. The sequences continue after the generated ids. Throws DatabaseError.
void generatePlantYear(DbHandle handle, const PlantYearSize& size = {});

// A database file with the demo plant and a plant-year of history, made once and kept in the
// temporary folder (a later call returns the same file). Copy it before writing to it.
QString plantYearDatabase();

} // namespace kapro::bench
