/*
 * Runs SQL text with named parameters on the connection of a named database and keeps the whole
 * result in memory. Editing the text closes the query and marks the parameter list stale, to be
 * rebuilt when next read. open() closes, connects, runs the statement and hands the result to
 * take(), which names the fields, stores the rows and goes to the first one. Fields point into the
 * current row, so every move of the cursor binds them again. While attached to its TDatabase, a
 * query is also closed by that component's close().
 */
#include "db/TQuery.h"

#include "db/ConnectionImpl.h"
#include "db/DatabaseError.h"
#include "db/Outage.h"
#include "db/ParameterNames.h"
#include "db/TDatabase.h"

#include <algorithm>

namespace kapro {

namespace {
// Fields point here when there is no current row, so reading one on an empty result or past the
// end gives Null and needs no check.
const Variant kNoValue = Variant::null();

// Every statement keeps the layer's account of outages (Outage.h) up to date.
template <typename Statement> auto accounted(Statement&& statement) {
    // Only a success or an error that isOutage() recognises changes the account; any other
    // database error just passes through.
    try {
        auto result = statement();
        noteAnswered();
        return result;
    } catch (const DatabaseError& e) {
        if (isOutage(e))
            noteOutage();
        throw;
    }
}

int run(db::Connection& conn, const QString& sql, const QHash<QString, Variant>& params,
        db::ResultSet* rows) {
    return accounted([&] { return conn.execute(sql, params, rows); });
}
} // namespace

// --- TField --------------------------------------------------------------------------------------

QString TField::asString() const {
    return m_value->toString();
}
double TField::asFloat() const {
    return m_value->toDouble();
}
int TField::asInteger() const {
    return m_value->toInt();
}
std::int64_t TField::asLargeInt() const {
    return m_value->toInt64();
}
double TField::asDateTime() const {
    return m_value->toDouble();
}

// --- TParam --------------------------------------------------------------------------------------

void TParam::setAsString(const QString& v) {
    m_value = Variant(v);
}
void TParam::setAsInteger(std::int64_t v) {
    m_value = Variant(v);
}
void TParam::setAsFloat(double v) {
    m_value = Variant(v);
}
void TParam::setAsDateTime(double days) {
    m_value = Variant::dateTime(days);
}
void TParam::setNull() {
    m_value = Variant::null();
}
void TParam::setValue(const Variant& v) {
    m_value = v;
}

// --- TQuery --------------------------------------------------------------------------------------

TQuery::TQuery(const QString& databaseName) : m_databaseName(databaseName) {}

TQuery::~TQuery() {
    // Detaches as well, so the component keeps no pointer to a destroyed query.
    close();
}

void TQuery::setDatabaseName(const QString& name) {
    close();
    m_databaseName = name;
}

void TQuery::setSql(const QString& text) {
    close();
    // Text with CR LF line ends comes out the same as text with LF alone.
    m_sql = text.split(u'\n');
    for (QString& line : m_sql)
        if (line.endsWith(u'\r'))
            line.chop(1);
    m_text = QString();
    // Values are lost here even for names that occur again in the new text; addSql() leaves them
    // for syncParams() to carry over.
    m_params.clear();
    m_paramsStale = true;
}

void TQuery::addSql(const QString& line) {
    close();
    m_sql << line;
    m_text = QString();
    m_paramsStale = true;
}

QString TQuery::sql() const {
    if (m_text.isNull())
        m_text = m_sql.join(QLatin1Char('\n'));
    return m_text;
}

// Keeps the value of every parameter whose name is still in the text. Runs when the parameters are
// next used, not on every edit, so a text built line by line is read once.
void TQuery::syncParams() const {
    if (!m_paramsStale)
        return;
    std::vector<std::unique_ptr<TParam>> params;
    // The new list follows the order of names in the text. A parameter that stays is moved as an
    // object, so a reference from paramByName() remains valid; one whose name is gone is destroyed
    // with the old list. Going from ":a :b" to ":b :c" keeps b with its value, creates c and drops
    // a.
    for (const QString& name : sql::cachedParameterNames(sql())) {
        auto old = std::find_if(m_params.begin(), m_params.end(), [&](const auto& p) {
            // Entries already moved to the new list are null in the old one and are skipped.
            return p && p->m_name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (old != m_params.end()) {
            params.push_back(std::move(*old));
        } else {
            params.push_back(std::make_unique<TParam>());
            params.back()->m_name = name;
            params.back()->m_key = name.toUpper();
        }
    }
    m_params = std::move(params);
    m_paramsStale = false;
}

TParam& TQuery::paramByName(const QString& name) {
    syncParams();
    for (auto& p : m_params)
        if (p->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return *p;
    throw DatabaseError(QStringLiteral("Parâmetro '%1' não encontrado").arg(name));
}

int TQuery::paramCount() const {
    syncParams();
    return static_cast<int>(m_params.size());
}

QHash<QString, Variant> TQuery::paramValues() const {
    syncParams();
    QHash<QString, Variant> values;
    for (const auto& p : m_params)
        values.insert(p->m_key, p->m_value);
    return values;
}

std::shared_ptr<db::Connection> TQuery::connect() {
    TDatabase* database = TDatabase::find(m_databaseName);
    if (!database)
        throw DatabaseError(QStringLiteral("Banco de dados não registrado: %1").arg(m_databaseName));
    database->open();
    std::shared_ptr<db::Connection> conn = db::connectionFor(database->handle());
    // Attached only after the steps that can fail for want of a connection, so such a failure
    // leaves the query unattached.
    database->attach(this);
    m_attachedTo = database;
    return conn;
}

void TQuery::open() {
    close();
    // This share keeps the connection object alive while the statement runs, even if the component
    // drops its handle meanwhile.
    const std::shared_ptr<db::Connection> conn = connect();
    // Filled apart from the query's own rows: a statement that throws leaves the query closed and
    // empty.
    db::ResultSet result;
    run(*conn, sql(), paramValues(), &result);
    take(std::move(result));
}

void TQuery::openTogether(const std::vector<TQuery*>& queries) {
    if (queries.empty())
        return;
    std::vector<db::Connection::Reading> readings;
    // Sized once and never grown, because each reading keeps a pointer to its element.
    std::vector<db::ResultSet> results(queries.size());
    std::shared_ptr<db::Connection> conn;
    for (std::size_t k = 0; k < queries.size(); ++k) {
        TQuery& q = *queries[k];
        // Throws before any statement has run, though the queries ahead of the odd one are closed
        // by then.
        if (q.m_databaseName.compare(queries.front()->m_databaseName, Qt::CaseInsensitive) != 0)
            throw DatabaseError(QStringLiteral("Consultas abertas juntas em bancos diferentes"));
        q.close();
        conn = q.connect();
        readings.push_back({q.sql(), q.paramValues(), &results[k]});
    }
    // The count runs from the first query: if 2 of 3 opened, the first two take their results and
    // the third stays closed.
    const std::size_t opened = accounted([&] { return conn->executeTogether(readings); });
    for (std::size_t k = 0; k < opened; ++k)
        queries[k]->take(std::move(results[k]));
}

void TQuery::openIfClosed() {
    if (!m_active)
        open();
}

void TQuery::take(db::ResultSet&& result) {
    // Oracle reports names in upper case unless the statement quoted them; BDE names a repeated
    // name NAME_1, NAME_2...
    if (result.names != m_reportedNames || result.quotedNames != m_reportedQuoted || m_fieldNames.isEmpty()) {
        m_fieldNames.clear();
        for (const QString& reported : result.names) {
            // A quoted name keeps the case it was reported in.
            const QString base = result.quotedNames.contains(reported) ? reported : reported.toUpper();
            QString name = base;
            // The test ignores case because findField() does. Reported names ID, id, ID become ID,
            // ID_1, ID_2.
            for (int n = 1; m_fieldNames.contains(name, Qt::CaseInsensitive); ++n)
                name = QStringLiteral("%1_%2").arg(base).arg(n);
            m_fieldNames << name;
        }
        m_reportedNames = result.names;
        m_reportedQuoted = result.quotedNames;
    }
    m_fields.resize(m_fieldNames.size());
    for (qsizetype i = 0; i < m_fieldNames.size(); ++i) {
        m_fields[i].m_name = m_fieldNames[i];
        // Set on every run, even when the names are reused, since the kinds can differ from one
        // result to the next.
        m_fields[i].m_kind = result.kinds[i];
    }
    // The rows must be in place before first(), which takes pointers into them.
    m_rows = std::move(result.rows);
    m_active = true;
    first();
}

void TQuery::execSql() {
    close();
    const std::shared_ptr<db::Connection> conn = connect();
    m_rowsAffected = run(*conn, sql(), paramValues(), nullptr);
}

void TQuery::execSqlWithNext() {
    close();
    const std::shared_ptr<db::Connection> conn = connect();
    conn->executeWithNext(sql(), paramValues());
    // The statement may not have run yet, so there is no count to report.
    m_rowsAffected = 0;
}

void TQuery::close() {
    if (m_attachedTo) {
        m_attachedTo->detach(this);
        m_attachedTo = nullptr;
    }
    m_active = false;
    // Fields go together with the rows they point into; references to them end here. The text, the
    // parameters and rowsAffected() stay.
    m_fields.clear();
    m_rows.clear();
    m_row = 0;
}

void TQuery::first() {
    m_row = 0;
    bindFieldsToRow();
}

void TQuery::next() {
    // Stops one past the last row: with 2 rows the position goes 0, 1, 2 and stays at 2, where
    // eof() is true.
    if (m_row < recordCount())
        ++m_row;
    bindFieldsToRow();
}

bool TQuery::eof() const {
    // Also true for an empty or closed query, as 0 >= 0.
    return m_row >= recordCount();
}

void TQuery::bindFieldsToRow() {
    // Any change to m_rows or m_row has to be followed by this call, or the fields show an old row
    // or freed memory.
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i].m_value = m_row < recordCount() ? &m_rows[m_row][i] : &kNoValue;
}

const TField* TQuery::findField(const QString& name) const {
    for (const TField& f : m_fields)
        if (f.m_name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

const TField& TQuery::fieldByName(const QString& name) const {
    if (const TField* f = findField(name))
        return *f;
    throw DatabaseError(QStringLiteral("Campo '%1' não encontrado").arg(name));
}

const TField& TQuery::field(int index) const {
    // A closed query has no fields, so every index throws.
    if (index < 0 || index >= fieldCount())
        throw DatabaseError(QStringLiteral("Índice de campo fora do intervalo: %1").arg(index));
    return m_fields[index];
}

} // namespace kapro
