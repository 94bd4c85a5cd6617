#include "db/DatabaseError.h"
#include "platform/Resources.h"
#include "server/Server.h"
#include "server/Sqlite.h"

#include <QRegularExpression>

namespace kapro::server {

namespace {

// The schema this program creates and works with. Raise it with every change to schema.sql that a
// file already in use needs, and add the step that brings a file of the previous version up to it.
constexpr int kSchemaVersion = 8;

// The running totals of lot entries (tables, the triggers that keep them, and the statements that
// sum them from the rows): part of a new database, and the step to version 3.
const char* const kRunningTotals = "totais.sql";

// The weighing record (its table and the triggers that keep it insert-only): part of a new database,
// and the step to version 7.
const char* const kWeighingRecord = "registro_pesagem.sql";

// Upgrade steps: kUpgradeSteps[n] brings a database of version n to version n + 1. Each is a file
// of sql/ (the embedded file) with its twin of the same name in pg/ (a PostgreSQL server). Version 0
// is a file of this station written before the schema kept its version: the schema script, whose
// statements leave existing objects alone, completes it (a server's database always has a version).
const char* const kUpgradeSteps[] = {"schema.sql",
                                     "upgrade_situacao_etiqueta.sql",
                                     kRunningTotals,
                                     "upgrade_sucesso_unico.sql",
                                     "upgrade_pre_etiqueta_separada.sql",
                                     "upgrade_lotes_do_dia.sql",
                                     kWeighingRecord,
                                     "upgrade_registro_etiqueta.sql"};
static_assert(std::size(kUpgradeSteps) == kSchemaVersion);

QString fileScript(const char* name) {
    return resourceText(QStringLiteral(":/server/sql/") + QLatin1String(name));
}

bool hasTable(sqlite3* db, const char* name) {
    Statement q(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    q.bind(1, QString::fromLatin1(name));
    return q.step();
}

// A file of this station from before the version row: the marks the earlier program left on every
// file it opened (its schema fingerprint in user_version, the sequences and the production log).
bool isStationFileWithoutVersion(sqlite3* db) {
    Statement fingerprint(db, "PRAGMA main.user_version");
    return fingerprint.step() && fingerprint.integer(0) != 0 && hasTable(db, "kapro_sequence") &&
           hasTable(db, "kapro_pcp.producao_automatica");
}

bool hasColumn(sqlite3* db, const QString& table, const QString& column) {
    Statement q(db, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE");
    q.bind(1, table);
    q.bind(2, column);
    return q.step();
}

// An upgrade step's "ALTER TABLE "t" ADD COLUMN c ...;" is left out for a file whose table already
// has the column: a file of this station from before the version row may have been written after
// the column came (the schema script's statements leave existing objects alone; so do these).
QString withoutExistingColumns(sqlite3* db, QString script) {
    static const QRegularExpression addColumn(
        QStringLiteral("ALTER\\s+TABLE\\s+\"([^\"]+)\"\\s+ADD\\s+COLUMN\\s+(\\w+)[^;]*;"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = addColumn.globalMatch(script); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (hasColumn(db, m.captured(1), m.captured(2)))
            script.replace(m.captured(0), QString());
    }
    return script;
}

void writeVersion(sqlite3* db, int version) {
    execScript(db, QStringLiteral("DELETE FROM \"kapro.versao_esquema\"; "
                                  "INSERT INTO \"kapro.versao_esquema\" (versao) VALUES (%1)")
                       .arg(version));
}

} // namespace

int schemaVersion() {
    return kSchemaVersion;
}

QString serverWeighingRecord() {
    return resourceText(QStringLiteral(":/server/pg/") + QLatin1String(kWeighingRecord));
}

QString serverUpgradeStep(int version) {
    return resourceText(QStringLiteral(":/server/pg/") + QLatin1String(kUpgradeSteps[version]));
}

int storedSchemaVersion(sqlite3* db) {
    if (!hasTable(db, "kapro.versao_esquema"))
        return 0;
    Statement q(db, "SELECT max(versao) FROM \"kapro.versao_esquema\"");
    return q.step() && !q.isNull(0) ? static_cast<int>(q.integer(0)) : 0;
}

void createSchema(sqlite3* db) {
    execScript(db, QStringLiteral("BEGIN"));
    try {
        execScript(db, fileScript("schema.sql"));
        execScript(db, fileScript(kRunningTotals));
        execScript(db, fileScript(kWeighingRecord));
        writeVersion(db, kSchemaVersion);
        execScript(db, QStringLiteral("COMMIT"));
    } catch (...) {
        execScript(db, QStringLiteral("ROLLBACK"));
        throw;
    }
}

QString upgradeRefusal(sqlite3* db) {
    const int from = storedSchemaVersion(db);
    if (from > kSchemaVersion)
        return QStringLiteral("esquema na versão %1, mais nova que a deste programa (%2)")
            .arg(from)
            .arg(kSchemaVersion);
    if (from == 0 && !isStationFileWithoutVersion(db))
        return QStringLiteral("não é um banco de dados da estação");
    return {};
}

int upgradeSchema(sqlite3* db) {
    if (const QString refusal = upgradeRefusal(db); !refusal.isEmpty())
        throw DatabaseError(refusal);
    const int from = storedSchemaVersion(db);
    execScript(db, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        for (int version = from; version < kSchemaVersion; ++version)
            execScript(db, withoutExistingColumns(db, fileScript(kUpgradeSteps[version])));
        writeVersion(db, kSchemaVersion);
        execScript(db, QStringLiteral("COMMIT"));
    } catch (...) {
        execScript(db, QStringLiteral("ROLLBACK"));
        throw;
    }
    return from;
}

void refreshRunningTotals(sqlite3* db) {
    execScript(db, fileScript(kRunningTotals));
}

void createSessionObjects(sqlite3* db) {
    execScript(db, resourceText(QStringLiteral(":/server/sql/session.sql")));
}

} // namespace kapro::server
