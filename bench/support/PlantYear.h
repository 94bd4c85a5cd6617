#pragma once
// A plant-year of production history for the benchmarks: the demo plant plus a year of what a box
// actually reads: the lot entries of the default order's open item (order 100, item 1001, which
// stays open for years), a pre-label for each of them, production-log rows of boxes and errors,
// closed orders of every kind the demo has (default, scheduled, export with the sales order), and
// separation lots with their pre-labels and samples on the export destination.
#include "db/Connection.h"

#include <QString>

namespace kapro::bench {

struct PlantYearSize {
    int logRows = 2'000'000;     // kapro_pcp.producao_automatica (half of them boxes, half errors)
    int lotEntries = 1'000'000;  // kapro_pcp.lote_entrada, all on the open item 1001 of order 100
    int orders = 20'000;         // kapro_pcp.tabela_pcp, closed, two items each; a third of each kind
    int separationLots = 20'000; // kapro_pcp.lote_separacao of the export product (5 pre-labels each)
    // kapro_pcp.pre_etiqueta: one per lot entry (the log's box rows name them); every tenth one is an
    // export box of a separation lot, two of each lot's five taken as samples.
    int preLabels() const { return lotEntries; }
    // A generator script with :ORDERS, :PRELABELS, :SEPLOTS, :LOTS and :LOGROWS replaced by these sizes.
    QString sized(QString script) const;
};

// The benchmarks' plant-year: KAPRO_BENCH_LOT_ENTRIES lot entries (default 1 M), twice as many log
// rows, and orders and separation lots in proportion.
PlantYearSize benchPlantYearSize();

// Adds the history to a database that already holds the demo plant, on either back end: a few
// INSERT ... SELECT statements in one transaction, with the indexes of the filled tables dropped during
// the load and built again afterwards, and the running totals summed once from the rows. The
// sequences continue after the generated ids. Throws DatabaseError.
void generatePlantYear(DbHandle handle, const PlantYearSize& size = {});
void generateServerPlantYear(DbHandle handle, const PlantYearSize& size); // the server's part of it

// A database file with the demo plant and a plant-year of history of that size, made once and kept
// in the temporary folder (a later call returns the same file). Copy it before writing to it.
QString plantYearDatabase(const PlantYearSize& size = {});

// On a PostgreSQL server (`server`: a connection string to any database of it, whose role may create
// databases): a new database `copyName` (replacing one of that name) with the demo plant and a
// plant-year of history; returns its connection string. The history is built once per cluster as a
// template database named by the generator's version, the schema's and the size, and copied.
QString serverPlantYearCopy(const QString& server, const PlantYearSize& size, const QString& copyName);
// A new empty database `databaseName` (replacing one of that name); returns its connection string.
QString newServerDatabase(const QString& server, const QString& databaseName);
// A new database `databaseName` (replacing one of that name) with the demo plant alone.
QString serverDemoPlant(const QString& server, const QString& databaseName);
// The connection string of another database of the same server.
QString serverDatabaseNamed(const QString& server, const QString& databaseName);
void dropServerDatabase(const QString& server, const QString& databaseName);

} // namespace kapro::bench
