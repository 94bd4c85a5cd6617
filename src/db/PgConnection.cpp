#include "db/PgConnection.h"

#include "db/DatabaseError.h"
#include "platform/DateTime.h"
#include "platform/Resources.h"
#include "server/NlsValues.h"
#include "server/Server.h"

#include <QDate>
#include <QRegularExpression>
#include <QTimeZone>
#include <chrono>
#include <cstring>
#include <libpq-fe.h>
#include <optional>

namespace kapro::db {

namespace {

constexpr int kCacheLimit = 512; // distinct statements kept prepared per connection

// Built-in type oids (pg_type.h).
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kChar = 18,
    kName = 19,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestamptz = 1184,
    kInterval = 1186,
    kNumeric = 1700,
};

// The schemas of the ERP, and the one with its number formats.
const QStringList kErpSchemas{QStringLiteral("kapro"),     QStringLiteral("kapro_pcp"),
                              QStringLiteral("kapro_ven"), QStringLiteral("kapro_pec"),
                              QStringLiteral("kapro_mat"), QStringLiteral("kapro_fis"),
                              QStringLiteral("kapro_nls")};

QString quoted(QString text) {
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// A date of the layer (days since 30 Dec 1899, local time) as the server's timestamp text.
QByteArray timestampText(double days) {
    return formatIsoDateTime(days).toLatin1();
}

// "YYYY-MM-DD[ HH:MM:SS[.ffffff]][+zz]" (DateStyle ISO) as days since 30 Dec 1899.
double daysOf(const char* text) {
    const QByteArray t(text);
    const QDate date = QDate::fromString(QString::fromLatin1(t.left(10)), QStringLiteral("yyyy-MM-dd"));
    double seconds = 0;
    if (t.size() >= 19) {
        seconds = t.mid(11, 2).toInt() * 3600.0 + t.mid(14, 2).toInt() * 60.0 + t.mid(17, 2).toInt();
        if (t.size() > 19 && t[19] == '.') {
            qsizetype end = 20;
            while (end < t.size() && t[end] >= '0' && t[end] <= '9')
                ++end;
            seconds += QByteArray("0." + t.mid(20, end - 20)).toDouble();
        }
    }
    return delphiDate(date) + seconds / 86400.0;
}

// Whether the server text refers to $n.
bool usesParameter(const QString& text, int n) {
    const QRegularExpression placeholder(QStringLiteral("\\$%1(?!\\d)").arg(n));
    return placeholder.match(text).hasMatch();
}

// An interval in the server's output ("[-]N days [-]HH:MM:SS[.ffffff]", parts left out when zero) as days.
double daysOfInterval(const QByteArray& text) {
    double days = 0;
    const QList<QByteArray> parts = text.split(' ');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray& part = parts[i];
        if (part.contains(':')) {
            const bool negative = part.startsWith('-');
            const QList<QByteArray> hms = part.mid(negative ? 1 : 0).split(':');
            const double seconds =
                hms.value(0).toDouble() * 3600 + hms.value(1).toDouble() * 60 + hms.value(2).toDouble();
            days += (negative ? -seconds : seconds) / 86400.0;
        } else if (i + 1 < parts.size() && parts[i + 1].startsWith("day")) {
            days += part.toDouble();
            ++i;
        }
    }
    return days;
}

// A parameter value as text for the server, with its type: numbers with a fraction go as numeric and
// dates as timestamps; the rest as text of unknown type, so the server reads it as the column or
// operator beside it needs (as Oracle converts).
struct Bound {
    QByteArray text;
    Oid type = 0;
    bool null = false;
    bool whole = false; // a whole number, sent as text of unknown type
};

Bound bound(const Variant& v) {
    Bound b;
    if (v.isEmptyOrNull() || (v.isText() && v.toString().isEmpty())) { // Oracle: '' is NULL
        b.null = true;
    } else if (v.isDate()) {
        b.text = timestampText(v.toDouble());
        b.type = kTimestamp;
    } else if (v.isText()) {
        b.text = v.toString().toUtf8();
    } else if (v.isInteger() || v.kind() == Variant::Kind::Boolean) {
        b.text = QByteArray::number(static_cast<qlonglong>(v.toInt64()));
        b.whole = true;
    } else {
        b.text = QByteArray::number(v.toDouble(), 'g', 17);
        b.type = kNumeric;
    }
    return b;
}

bool isNumberType(Oid type) {
    return type == kNumeric || type == kInt2 || type == kInt4 || type == kInt8 || type == kFloat4 ||
           type == kFloat8;
}

// A text value as the type the server inferred for its parameter: Oracle reads text bound to a number
// or a date under the session's settings ("12,5", "1.234,5"; "15/12/2026 10:30:00"; blanks as NULL),
// and refuses any other with its error. A number (or number text) where the server inferred an interval
// (date + :n) is a number of days, as Oracle's date arithmetic counts; the server would read '1' as one
// second. Other values, and text for text, go as they are.
Bound asInferred(const Variant& v, Bound b, Oid inferred) {
    if (b.null || !(v.isText() || (b.whole && inferred == kInterval)))
        return b;
    try {
        if (inferred == kInterval) {
            const std::optional<double> days =
                b.whole ? std::optional<double>(v.toDouble()) : server::parseNlsNumber(v.toString());
            b.null = !days.has_value();
            b.text = days ? QByteArray::number(*days, 'g', 17) + " days" : QByteArray();
        } else if (isNumberType(inferred)) {
            // Checked as the embedded file reads it, passed as decimal text (no binary rounding).
            b.null = !server::parseNlsNumber(v.toString()).has_value();
            QString text = v.toString().trimmed();
            if (text.contains(u','))
                text = text.remove(u'.').replace(u',', u'.');
            b.text = text.toUtf8();
        } else if (inferred == kTimestamp || inferred == kDate) {
            const std::optional<double> days = server::parseNlsDate(v.toString());
            b.null = !days.has_value();
            b.text = days ? timestampText(*days) : QByteArray();
        }
    } catch (const std::runtime_error& e) {
        throw DatabaseError(QString::fromUtf8(e.what()));
    }
    return b;
}

char signatureOf(const Bound& b) {
    return b.type == kNumeric ? 'n' : b.type == kTimestamp ? 'd' : b.whole ? 'i' : 't';
}

Variant valueOf(const char* text, int length, FieldKind kind, Oid type) {
    switch (kind) {
    case FieldKind::Integer: {
        if (type == kBool)
            return Variant(text[0] == 't' ? 1 : 0);
        bool ok = false;
        const qlonglong v = QByteArray::fromRawData(text, length).toLongLong(&ok);
        if (!ok)
            return Variant(QByteArray::fromRawData(text, length).toDouble());
        if (v >= INT32_MIN && v <= INT32_MAX)
            return Variant(static_cast<int>(v));
        return Variant(static_cast<std::int64_t>(v));
    }
    case FieldKind::Float:
        if (type == kInterval) // the difference of two dates: Oracle gives days
            return Variant(daysOfInterval(QByteArray(text, length)));
        return Variant(QByteArray::fromRawData(text, length).toDouble());
    case FieldKind::DateTime:
        return Variant::dateTime(daysOf(text));
    case FieldKind::Memo:
        if (type == kBytea) { // bytes as an 8-bit string: toLatin1() gives them back
            size_t size = 0;
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
            const QString value = QString::fromLatin1(reinterpret_cast<const char*>(bytes), qsizetype(size));
            PQfreemem(bytes);
            return Variant::ofKind(Variant::Kind::String, value);
        }
        [[fallthrough]];
    default:
        if (length == 0) // Oracle has no empty text: substr, trim... give NULL
            return Variant::null();
        return Variant(QString::fromUtf8(text, length));
    }
}

// The session: the ERP's number formats (kapro_nls) and orafce's functions before the built-in ones, dates
// read day first as the station's national settings write them, the client's time zone for sysdate, and the
// layer's session user.
QString sessionSettings(const QString& user) {
    const QString zone = quoted(QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    return QStringLiteral(
               "SET search_path = kapro_nls, oracle, pg_catalog, public; SET DateStyle = 'ISO, DMY'; "
               "SET TimeZone = %1; SET orafce.timezone = %1; "
               "SELECT set_config('kapro.user', %2, false);")
        .arg(zone, quoted(user));
}

[[noreturn]] void refuse(const QString& name, const QString& problem) {
    throw OpenError(QStringLiteral("Banco de dados %1: %2").arg(name, problem));
}

// The schema's version in the database; 0 when it has none.
int storedVersion(PgConnection& conn) {
    if (conn.value(QStringLiteral("SELECT to_regclass('kapro.versao_esquema') IS NOT NULL")) != u"t")
        return 0;
    return conn.value(QStringLiteral("SELECT max(versao) FROM kapro.versao_esquema")).toInt();
}

bool hasErpSchemas(PgConnection& conn) {
    QStringList names;
    for (const QString& s : kErpSchemas)
        names << quoted(s);
    return conn.value(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname IN (%1)")
                          .arg(names.join(u", ")))
               .toInt() > 0;
}

// The server routines, Oracle conversions and the running totals' triggers (CREATE OR REPLACE:
// loading them again brings them up to this program's; the totals are summed again from the rows).
void loadRoutines(PgConnection& conn) {
    conn.exec(resourceText(QStringLiteral(":/server/pg/routines.sql")));
    conn.exec(resourceText(QStringLiteral(":/server/pg/nls.sql")));
    conn.exec(resourceText(QStringLiteral(":/server/pg/totais.sql")));
}

void writeVersion(PgConnection& conn) {
    conn.exec(QStringLiteral(
                  "DELETE FROM kapro.versao_esquema; INSERT INTO kapro.versao_esquema (versao) VALUES (%1)")
                  .arg(server::schemaVersion()));
}

void createSchema(PgConnection& conn) {
    conn.exec(resourceText(QStringLiteral(":/server/pg/schema.sql")));
    conn.exec(server::serverWeighingRecord());
    loadRoutines(conn);
    writeVersion(conn);
}

// A database of version `from` (1 up to this program's) gets each upgrade step, then the routines
// again (they change with the program also at the same version), then the version row.
void upgradeSchema(PgConnection& conn, int from) {
    for (int version = from; version < server::schemaVersion(); ++version)
        conn.exec(server::serverUpgradeStep(version));
    loadRoutines(conn);
    writeVersion(conn);
}

// Runs `change` in one transaction of its own: on failure nothing of it stays and the database is
// refused with the server's reason.
void inTransaction(PgConnection& conn, const QString& name, const std::function<void()>& change) {
    conn.savepoint(name);
    try {
        change();
    } catch (const DatabaseError& e) {
        conn.rollbackTo(name);
        refuse(conn.path(), e.message());
    }
    conn.release(name);
}

// The server's notices ("... does not exist, skipping") are no news for an operator's terminal.
void silenceNotices(PGconn* conn) {
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
}

std::shared_ptr<PgConnection> connect(const QString& name, const QString& user) {
    const QString shown = describeServer(name);
    // A server that does not answer is given up after a while: at connect, and on a network that went
    // away under an open session (TCP keepalives: about 25 s, then the session counts as lost). The
    // name may set its own values.
    const QByteArray conninfo = name.toUtf8();
    const char* keywords[] = {"connect_timeout",
                              "keepalives_idle",
                              "keepalives_interval",
                              "keepalives_count",
                              "tcp_user_timeout",
                              "fallback_application_name",
                              "dbname",
                              nullptr};
    const char* values[] = {"10", "10", "5", "3", "25000", "kapro", conninfo.constData(), nullptr};
    PGconn* raw = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(raw) != CONNECTION_OK) {
        const QString reason = QString::fromUtf8(PQerrorMessage(raw)).trimmed();
        PQfinish(raw);
        throw OpenError(
            QStringLiteral("Não foi possível conectar ao banco de dados %1: %2").arg(shown, reason));
    }
    silenceNotices(raw);
    auto conn = std::make_shared<PgConnection>(raw, shown, user);
    conn->exec(sessionSettings(user));
    if (conn->value(QStringLiteral("SELECT count(*) FROM pg_available_extensions WHERE name = 'orafce'")) !=
        u"1")
        refuse(shown, QStringLiteral("o servidor não tem a extensão orafce (pacote postgresql-15-orafce)"));
    return conn;
}

void startSession(PgConnection& conn) {
    conn.exec(resourceText(QStringLiteral(":/server/pg/session.sql")));
}

} // namespace

bool isServerName(const QString& name) {
    static const QRegularExpression keyValue(QStringLiteral(R"(^\s*[A-Za-z_]+\s*=)"));
    return name.startsWith(QLatin1String("postgresql://")) || name.startsWith(QLatin1String("postgres://")) ||
           keyValue.match(name).hasMatch();
}

QString describeServer(const QString& name) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(name.toUtf8().constData(), &error);
    if (!options) {
        const QString reason = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("sem memória");
        PQfreemem(error);
        throw OpenError(QStringLiteral("Nome de banco de dados inválido: %1").arg(reason));
    }
    QHash<QString, QString> given;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val && *o->val)
            given.insert(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    PQconninfoFree(options);
    QString text = QStringLiteral("postgresql://");
    if (given.contains(QStringLiteral("user")))
        text += given.value(QStringLiteral("user")) + u'@';
    const QString host = given.value(QStringLiteral("host"));
    if (!host.startsWith(u'/'))
        text += host;
    if (given.contains(QStringLiteral("port")))
        text += u':' + given.value(QStringLiteral("port"));
    text += u'/' + given.value(QStringLiteral("dbname"));
    if (host.startsWith(u'/'))
        text += QStringLiteral("?host=") + host;
    return text;
}

QString serverDatabaseName(const QString& name) {
    return describeServer(name).section(u'?', 0, 0).section(u'/', -1); // the socket folder may follow
}

// Counts one round trip to the server and the time the connection waits for it.
struct PgConnection::RoundTrip {
    explicit RoundTrip(PgConnection& c) : conn(c), start(std::chrono::steady_clock::now()) {
        ++conn.m_roundTrips;
    }
    ~RoundTrip() {
        conn.m_waitNs +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                .count();
    }
    RoundTrip(const RoundTrip&) = delete;
    RoundTrip& operator=(const RoundTrip&) = delete;
    PgConnection& conn;
    std::chrono::steady_clock::time_point start;
};

QString PgConnection::preparedKey(const QString& oracleSql, const QByteArray& signature) {
    return QString::fromLatin1(signature) + u'\x1f' + oracleSql;
}

struct PgConnection::Prepared {
    std::shared_ptr<const sql::AdaptedSql> adapted;
    std::vector<QByteArray> names;          // server-side statement names, one per step
    std::vector<std::vector<Oid>> inferred; // per step, the type the server gave each parameter
};

PgConnection::PgConnection(pg_conn* conn, QString name, QString user)
    : Connection(std::move(name), std::move(user)), m_conn(conn) {}

PgConnection::~PgConnection() {
    PQfinish(m_conn);
}

void PgConnection::fail(pg_result* result) {
    QString message;
    if (const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr)
        message = QString::fromUtf8(primary);
    else
        message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QString sqlState = state ? QString::fromLatin1(state) : QString();
    const char* rule = result ? PQresultErrorField(result, PG_DIAG_CONSTRAINT_NAME) : nullptr;
    const QString constraint = rule ? QString::fromUtf8(rule) : QString();
    PQclear(result);
    if (!usable())
        throw DatabaseError(
            QStringLiteral("Conexão com o banco de dados %1 perdida: %2").arg(path(), message),
            sqlState.isEmpty() ? QStringLiteral("08006") : sqlState);
    throw DatabaseError(message, sqlState, constraint);
}

// A lost connection is opened again before the next statement that starts outside a transaction
// (inside one, the transaction is gone with the session: its statements fail until it ends). The new
// session gets what the first one got: the layer's settings and session objects, then the session
// steps of the connection's users (addSessionStep); the statements are prepared again as they come.
// Until all of that succeeded no other statement runs in it. Attempts are spaced, so that callers that
// try often (timers) do not wait on a server that does not answer each time; in between, the last
// attempt's failure is raised again.
void PgConnection::reconnectIfLost() {
    const bool open = usable();
    if (transactionDepth > 0 || (open && (m_sessionReady || m_settingUp)))
        return;
    const auto lost = [this] {
        return DatabaseError(QStringLiteral("Conexão com o banco de dados %1 perdida: %2")
                                 .arg(path(), QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()),
                             QStringLiteral("08006"));
    };
    const auto now = std::chrono::steady_clock::now();
    if (m_settingUp || now - m_lastReconnect < kReconnectSpacing) {
        if (open && m_setupFailure)
            throw *m_setupFailure;
        throw lost();
    }
    m_lastReconnect = now;
    m_sessionReady = false;
    m_setupFailure.reset();
    reopen();
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw lost();
    m_prepared.clear();
    m_outerSavepoint.clear();
    m_beginPending = false;
    m_queued.clear();
    m_settingUp = true;
    try {
        exec(sessionSettings(user()));
        startSession(*this);
        runSessionSteps();
    } catch (const DatabaseError& e) {
        m_settingUp = false;
        m_setupFailure = e;
        throw;
    } catch (const std::exception& e) {
        m_settingUp = false;
        m_setupFailure = DatabaseError(QString::fromUtf8(e.what()));
        throw *m_setupFailure;
    }
    m_settingUp = false;
    m_sessionReady = true;
}

// A new connection with the options of the lost one, rather than PQreset: a session lost in the
// middle of a pipeline leaves the connection in pipeline mode, which a reset keeps.
void PgConnection::reopen() {
    PQconninfoOption* options = PQconninfo(m_conn);
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (PQconninfoOption* o = options; o && o->keyword; ++o)
        if (o->val) {
            keywords.push_back(o->keyword);
            values.push_back(o->val);
        }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* fresh = PQconnectdbParams(keywords.data(), values.data(), 0);
    PQconninfoFree(options);
    silenceNotices(fresh);
    PQfinish(m_conn);
    m_conn = fresh;
}

bool PgConnection::usable() const {
    return PQstatus(m_conn) == CONNECTION_OK && PQpipelineStatus(m_conn) == PQ_PIPELINE_OFF;
}

void PgConnection::check(pg_result* result) {
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
        fail(result);
    PQclear(result);
}

void PgConnection::command(const QString& serverSql) {
    PGresult* result = nullptr;
    {
        const RoundTrip trip(*this);
        result = PQexec(m_conn, serverSql.toUtf8().constData());
    }
    check(result);
}

void PgConnection::exec(const QString& serverSql) {
    std::lock_guard lock(mutex());
    flush();
    command(serverSql);
}

QString PgConnection::value(const QString& serverSql) {
    std::lock_guard lock(mutex());
    flush();
    PGresult* result = nullptr;
    {
        const RoundTrip trip(*this);
        result = PQexec(m_conn, serverSql.toUtf8().constData());
    }
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        fail(result);
    const QString v = PQntuples(result) > 0 ? QString::fromUtf8(PQgetvalue(result, 0, 0)) : QString();
    PQclear(result);
    return v;
}

bool PgConnection::isTable(const QString& name) {
    if (name == u"kapro.kapro_session" || name == u"kapro.clausula_in")
        return true;
    if (auto it = m_tables.constFind(name); it != m_tables.constEnd())
        return *it;
    const QByteArray utf8 = name.toUtf8();
    const char* values[] = {utf8.constData()};
    const RoundTrip trip(*this);
    PGresult* result =
        PQexecParams(m_conn, "SELECT to_regclass($1) IS NOT NULL", 1, nullptr, values, nullptr, nullptr, 0);
    const bool table = PQresultStatus(result) == PGRES_TUPLES_OK && PQgetvalue(result, 0, 0)[0] == 't';
    PQclear(result);
    m_tables.insert(name, table);
    return table;
}

std::shared_ptr<const sql::AdaptedSql> PgConnection::adapt(const QString& oracleSql) {
    if (auto it = m_adapted.constFind(oracleSql); it != m_adapted.constEnd())
        return *it;
    auto adapted = std::make_shared<const sql::AdaptedSql>(sql::adaptOracle(
        oracleSql, [this](const QString& name) { return isTable(name); }, sql::Target::Postgres));
    if (!adapted->error.isEmpty())
        throw DatabaseError(adapted->error);
    if (adapted->cacheable) {
        if (m_adapted.size() >= kCacheLimit)
            m_adapted.clear();
        m_adapted.insert(oracleSql, adapted);
    }
    return adapted;
}

std::shared_ptr<PgConnection::Prepared>
PgConnection::prepare(const QString& oracleSql, const std::shared_ptr<const sql::AdaptedSql>& adapted,
                      const QByteArray& signature) {
    const QString key = preparedKey(oracleSql, signature);
    if (auto it = m_prepared.constFind(key); it != m_prepared.constEnd())
        return *it;
    if (m_prepared.size() >= kCacheLimit) {
        flush(); // the queued statements name prepared ones
        m_prepared.clear();
        check(PQexec(m_conn, "DEALLOCATE ALL"));
    }
    std::vector<Oid> types;
    for (char c : signature)
        types.push_back(c == 'n' ? Oid(kNumeric) : c == 'd' ? Oid(kTimestamp) : Oid(0));
    auto prepared = std::make_shared<Prepared>();
    prepared->adapted = adapted;
    for (const QString& text : adapted->statements) {
        const QByteArray name = "kapro_" + QByteArray::number(m_nextStatement++);
        // A step of a block gets every value of the block: the ones it does not use go as text.
        std::vector<Oid> stepTypes = types;
        for (std::size_t k = 0; k < stepTypes.size(); ++k)
            if (!usesParameter(text, int(k) + 1))
                stepTypes[k] = kText;
        std::vector<Oid> inferred = prepareStep(name, text, stepTypes);
        // date - :n: the server takes the parameter for a date; Oracle subtracts n days.
        bool retyped = false;
        for (std::size_t k = 0; k < inferred.size() && k < stepTypes.size(); ++k)
            if (signature[qsizetype(k)] == 'i' && (inferred[k] == kTimestamp || inferred[k] == kDate)) {
                stepTypes[k] = kNumeric;
                retyped = true;
            }
        if (retyped) {
            check(PQexec(m_conn, ("DEALLOCATE " + name).constData()));
            inferred = prepareStep(name, text, stepTypes);
        }
        prepared->names.push_back(name);
        prepared->inferred.push_back(std::move(inferred));
    }
    m_prepared.insert(key, prepared);
    return prepared;
}

std::vector<unsigned int> PgConnection::prepareStep(const QByteArray& name, const QString& text,
                                                    const std::vector<unsigned int>& types) {
    const RoundTrip prepareTrip(*this);
    check(PQprepare(m_conn, name.constData(), text.toUtf8().constData(), int(types.size()), types.data()));
    const RoundTrip describeTrip(*this);
    PGresult* described = PQdescribePrepared(m_conn, name.constData());
    if (PQresultStatus(described) != PGRES_COMMAND_OK)
        fail(described);
    std::vector<Oid> inferred(std::size_t(PQnparams(described)));
    for (std::size_t k = 0; k < inferred.size(); ++k)
        inferred[k] = PQparamtype(described, int(k));
    PQclear(described);
    return inferred;
}

void PgConnection::executeWithNext(const QString& oracleSql, const QHash<QString, Variant>& params) {
    std::lock_guard lock(mutex());
    if (inTransaction()) {
        const std::shared_ptr<const sql::AdaptedSql> adapted = adapt(oracleSql);
        QByteArray signature;
        for (const QString& name : adapted->parameters)
            signature += params.contains(name) ? signatureOf(bound(params.value(name))) : 't';
        if (adapted->cacheable)
            if (const auto it = m_prepared.constFind(preparedKey(oracleSql, signature));
                it != m_prepared.constEnd()) {
                m_queued.push_back(Queued{*it, valuesOf(**it, params)});
                return;
            }
    }
    execute(oracleSql, params, nullptr);
}

int PgConnection::execute(const QString& oracleSql, const QHash<QString, Variant>& params, ResultSet* rows) {
    std::lock_guard lock(mutex());
    reconnectIfLost();
    const std::shared_ptr<const sql::AdaptedSql> adapted = adapt(oracleSql);
    QByteArray signature;
    for (const QString& name : adapted->parameters) {
        const auto it = params.constFind(name);
        if (it == params.constEnd() || it->isEmpty())
            throw DatabaseError(QStringLiteral("Parâmetro sem valor: %1").arg(name));
        signature += signatureOf(bound(*it));
    }
    // A block succeeds or fails as a whole, as an Oracle anonymous block does; inside a transaction so
    // does every statement, also one the server refuses when preparing it (Oracle undoes a failed
    // statement only, the server would spoil the whole transaction).
    const bool wrapped = inTransaction() || adapted->statements.size() > 1;
    if (inTransaction() && adapted->cacheable)
        if (const auto it = m_prepared.constFind(preparedKey(oracleSql, signature));
            it != m_prepared.constEnd()) {
            std::vector<Wanted> current{{Queued{*it, valuesOf(**it, params)}, rows}};
            pipeline(current, false);
            return current.front().changed;
        }
    flush();
    Prepared unnamed{adapted, {}, {}};
    if (wrapped)
        savepoint(QStringLiteral("kapro_statement"));
    try {
        const std::shared_ptr<Prepared> prepared =
            adapted->cacheable ? prepare(oracleSql, adapted, signature) : nullptr;
        const int changed = run(prepared ? *prepared : unnamed, params, rows);
        if (wrapped)
            release(QStringLiteral("kapro_statement"));
        return changed;
    } catch (const DatabaseError&) {
        if (wrapped && usable())
            rollbackTo(QStringLiteral("kapro_statement"));
        throw;
    }
}

std::vector<std::vector<PgConnection::Value>> PgConnection::valuesOf(const Prepared& prepared,
                                                                     const QHash<QString, Variant>& params) {
    std::vector<Variant> given;
    for (const QString& name : prepared.adapted->parameters)
        given.push_back(params.value(name));
    for (const QString& fixed : prepared.adapted->fixedValues)
        given.emplace_back(fixed);
    std::vector<std::vector<Value>> steps;
    for (std::size_t s = 0; s < prepared.adapted->statements.size(); ++s) {
        std::vector<Value> values;
        for (std::size_t k = 0; k < given.size(); ++k) {
            const Oid inferred = s < prepared.inferred.size() && k < prepared.inferred[s].size()
                                     ? prepared.inferred[s][k]
                                     : Oid(0);
            const Bound b = asInferred(given[k], bound(given[k]), inferred);
            values.push_back(Value{b.text, b.type, b.null});
        }
        steps.push_back(std::move(values));
    }
    return steps;
}

// Takes the result of one step: the rows of the last one into `rows`, the count of changed rows.
void PgConnection::take(pg_result* result, bool last, ResultSet* rows, int& changed) {
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_TUPLES_OK) {
        if (rows && last)
            collect(result, *rows);
    } else if (status == PGRES_COMMAND_OK) {
        changed = QByteArray(PQcmdTuples(result)).toInt();
    } else if (status != PGRES_EMPTY_QUERY) {
        fail(result);
    }
    PQclear(result);
}

int PgConnection::run(const Prepared& prepared, const QHash<QString, Variant>& params, ResultSet* rows) {
    flush();
    const std::vector<std::vector<Value>> steps = valuesOf(prepared, params);
    if (rows)
        rows->quotedNames = prepared.adapted->quotedNames;
    int changed = 0;
    for (std::size_t s = 0; s < steps.size(); ++s) {
        std::vector<const char*> pointers;
        std::vector<Oid> types;
        for (const Value& v : steps[s]) {
            pointers.push_back(v.null ? nullptr : v.text.constData());
            types.push_back(v.type);
        }
        PGresult* result = nullptr;
        {
            const RoundTrip trip(*this);
            result =
                prepared.names.empty()
                    ? PQexecParams(m_conn, prepared.adapted->statements[s].toUtf8().constData(),
                                   int(pointers.size()), types.data(), pointers.data(), nullptr, nullptr, 0)
                    : PQexecPrepared(m_conn, prepared.names[s].constData(), int(pointers.size()),
                                     pointers.data(), nullptr, nullptr, 0);
        }
        take(result, s + 1 == steps.size(), rows, changed);
    }
    return changed;
}

// Statements in one round trip. Inside a transaction, each with its statement-level undo: the BEGIN
// a transaction still owes (with the setting of a commit that does not wait), the statements queued to
// go with the next one, then `current`, each as SAVEPOINT, its steps, RELEASE, and the COMMIT when
// `commit`; when a step fails the server skips the rest, its savepoint is rolled back (a second round
// trip, on failures only) and its error raised. Outside a transaction `current` are reads, each its own
// statement as the server runs one alone; the first failure is raised. The rows of each of `current`
// go to its ResultSet (those before a failure too), and the rows each changed to `changed`. Returns how
// many of `current` ran; with `raiseCurrent` false the failure of one of them is not raised.
std::size_t PgConnection::pipeline(std::vector<Wanted>& current, bool commit, bool raiseCurrent) {
    std::vector<Queued> groups = std::move(m_queued);
    m_queued.clear();
    const std::size_t firstCurrent = groups.size();
    for (Wanted& w : current)
        groups.push_back(w.statement);
    const bool transaction = inTransaction();
    if (groups.empty() && !m_beginPending && !commit)
        return 0;
    if (PQenterPipelineMode(m_conn) != 1)
        fail(nullptr);
    const auto control = [&](const char* sql) {
        return PQsendQueryParams(m_conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    };
    // What each query sent is: -1 a control statement of the transaction, else its group; the group's
    // steps are marked.
    struct Sent {
        int group;
        bool step;
    };
    std::vector<Sent> sent;
    bool ok = true;
    if (m_beginPending) {
        ok = control("BEGIN");
        sent.push_back({-1, false});
        if (ok && !m_commitWaits) {
            ok = control("SET LOCAL synchronous_commit = off");
            sent.push_back({-1, false});
        }
    }
    for (std::size_t g = 0; ok && g < groups.size(); ++g) {
        if (transaction) {
            ok = control("SAVEPOINT kapro_statement");
            sent.push_back({int(g), false});
        }
        const Prepared& prepared = *groups[g].prepared;
        for (std::size_t s = 0; ok && s < groups[g].values.size(); ++s) {
            std::vector<const char*> pointers;
            for (const Value& v : groups[g].values[s])
                pointers.push_back(v.null ? nullptr : v.text.constData());
            ok = PQsendQueryPrepared(m_conn, prepared.names[s].constData(), int(pointers.size()),
                                     pointers.data(), nullptr, nullptr, 0) == 1;
            sent.push_back({int(g), true});
        }
        if (transaction) {
            ok = ok && control("RELEASE SAVEPOINT kapro_statement");
            sent.push_back({int(g), false});
        }
    }
    if (ok && commit) {
        ok = control("COMMIT");
        sent.push_back({-1, false});
    }
    std::optional<RoundTrip> trip(std::in_place, *this);
    if (!ok || PQpipelineSync(m_conn) != 1) {
        PQexitPipelineMode(m_conn);
        fail(nullptr); // a lost connection: the transaction went with it
    }
    m_beginPending = false;
    PGresult* error = nullptr;
    int failedGroup = -1;
    // The steps' results of each of `current`, taken once out of the pipeline.
    std::vector<std::vector<PGresult*>> results(current.size());
    // One result and its end (NULL) per query sent, then the pipeline's sync.
    for (const Sent& q : sent) {
        while (PGresult* result = PQgetResult(m_conn)) {
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_FATAL_ERROR && !error) {
                error = result;
                failedGroup = q.group;
            } else if (q.step && q.group >= int(firstCurrent) && status != PGRES_PIPELINE_ABORTED && !error) {
                results[std::size_t(q.group) - firstCurrent].push_back(result);
            } else {
                PQclear(result);
            }
        }
        if (PQstatus(m_conn) != CONNECTION_OK)
            break;
    }
    if (PQstatus(m_conn) == CONNECTION_OK) {
        PQclear(PQgetResult(m_conn)); // the sync
        PQexitPipelineMode(m_conn);
    }
    trip.reset();
    // The statements before a failed one ran: their rows are given all the same.
    std::size_t ran = 0;
    for (std::size_t k = 0; k < current.size(); ++k) {
        const bool complete = results[k].size() == current[k].statement.values.size();
        if (complete && ran == k && (!error || int(firstCurrent + k) < failedGroup)) {
            ++ran;
            if (current[k].rows)
                current[k].rows->quotedNames = current[k].statement.prepared->adapted->quotedNames;
            for (std::size_t s = 0; s < results[k].size(); ++s)
                take(results[k][s], s + 1 == results[k].size(), current[k].rows, current[k].changed);
        } else {
            for (PGresult* r : results[k])
                PQclear(r);
        }
    }
    if (error || !usable()) {
        if (error && transaction && failedGroup >= 0 && usable()) {
            try {
                command(QStringLiteral(
                    "ROLLBACK TO SAVEPOINT kapro_statement; RELEASE SAVEPOINT kapro_statement"));
            } catch (const DatabaseError&) {
                PQclear(error);
                throw;
            }
        }
        if (error && !raiseCurrent && failedGroup >= int(firstCurrent) && usable()) {
            PQclear(error);
            return ran;
        }
        fail(error);
    }
    return ran;
}

std::size_t PgConnection::executeTogether(const std::vector<Reading>& readings) {
    std::lock_guard lock(mutex());
    reconnectIfLost();
    std::size_t ran = 0;
    std::vector<Wanted> wanted;
    // Sends those that wait; true when all of them ran.
    const auto send = [&] {
        const std::size_t waiting = wanted.size();
        const std::size_t sent = waiting > 0 ? pipeline(wanted, false, false) : 0;
        ran += sent;
        wanted.clear();
        return sent == waiting;
    };
    for (const Reading& r : readings) {
        if (const std::shared_ptr<Prepared> prepared = preparedFor(r.oracleSql, r.params)) {
            wanted.push_back({Queued{prepared, valuesOf(*prepared, r.params)}, r.rows});
            continue;
        }
        // A statement not yet prepared is prepared and run on its own.
        if (!send())
            return ran;
        flush(); // what went with the next statement fails as itself
        try {
            execute(r.oracleSql, r.params, r.rows);
        } catch (const DatabaseError&) {
            if (!usable())
                throw;
            return ran;
        }
        ++ran;
    }
    send();
    return ran;
}

// The statement as already prepared for these kinds of values; null when it is not (or cannot be).
std::shared_ptr<PgConnection::Prepared> PgConnection::preparedFor(const QString& oracleSql,
                                                                  const QHash<QString, Variant>& params) {
    const std::shared_ptr<const sql::AdaptedSql> adapted = adapt(oracleSql);
    if (!adapted->cacheable)
        return nullptr;
    QByteArray signature;
    for (const QString& name : adapted->parameters) {
        const auto it = params.constFind(name);
        if (it == params.constEnd() || it->isEmpty())
            return nullptr; // execute() says which
        signature += signatureOf(bound(*it));
    }
    const auto it = m_prepared.constFind(preparedKey(oracleSql, signature));
    return it == m_prepared.constEnd() ? nullptr : *it;
}

void PgConnection::flush() {
    std::vector<Wanted> none;
    pipeline(none, false);
}

bool PgConnection::inTransaction() const {
    return m_beginPending || PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
}

FieldKind PgConnection::kindOfType(unsigned int oid, int modifier) {
    switch (oid) {
    case kBool:
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return FieldKind::Integer;
    case kFloat4:
    case kFloat8:
        return FieldKind::Float;
    case kNumeric: // numeric(p, 0) holds whole numbers; a bare numeric is read from its values
        return modifier >= 4 && ((modifier - 4) & 0xFFFF) == 0 ? FieldKind::Integer : FieldKind::Float;
    case kInterval:
        return FieldKind::Float;
    case kDate:
    case kTimestamp:
    case kTimestamptz:
        return FieldKind::DateTime;
    case kBytea:
        return FieldKind::Memo;
    case kText:
    case kVarchar:
    case kBpchar:
    case kName:
    case kChar:
        return FieldKind::Text;
    default:
        break;
    }
    if (auto it = m_typeKinds.constFind(oid); it != m_typeKinds.constEnd())
        return *it;
    // Other types (orafce's date and varchar2...): by the category of the type, or of its base type.
    const QString category =
        value(QStringLiteral("SELECT coalesce(b.typcategory, t.typcategory) FROM pg_type t "
                             "LEFT JOIN pg_type b ON b.oid = t.typbasetype WHERE t.oid = %1")
                  .arg(oid));
    const FieldKind kind = category == u"N"   ? FieldKind::Float
                           : category == u"D" ? FieldKind::DateTime
                           : category == u"B" ? FieldKind::Integer
                                              : FieldKind::Text;
    m_typeKinds.insert(oid, kind);
    return kind;
}

void PgConnection::collect(pg_result* result, ResultSet& rows) {
    const int columns = PQnfields(result);
    rows.names.clear();
    rows.kinds.clear();
    rows.rows.clear();
    // A bare numeric expression takes the kind of its first value that is not NULL, as expressions
    // do on the embedded back end; a bare numeric column is Float, as a REAL one is there.
    std::vector<int> undecided;
    for (int c = 0; c < columns; ++c) {
        rows.names << QString::fromUtf8(PQfname(result, c));
        const Oid type = PQftype(result, c);
        rows.kinds.push_back(kindOfType(type, PQfmod(result, c)));
        if (type == kNumeric && PQfmod(result, c) < 4 && PQftable(result, c) == InvalidOid)
            undecided.push_back(c);
    }
    const int count = PQntuples(result);
    rows.rows.reserve(count);
    for (int r = 0; r < count; ++r) {
        std::erase_if(undecided, [&](int c) {
            if (PQgetisnull(result, r, c))
                return false;
            rows.kinds[c] =
                std::strchr(PQgetvalue(result, r, c), '.') ? FieldKind::Float : FieldKind::Integer;
            return true;
        });
        std::vector<Variant> row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.push_back(PQgetisnull(result, r, c)
                              ? Variant::null()
                              : valueOf(PQgetvalue(result, r, c), PQgetlength(result, r, c), rows.kinds[c],
                                        PQftype(result, c)));
        rows.rows.push_back(std::move(row));
    }
}

// The outermost savepoint is the transaction itself (the server has savepoints only inside one). Its
// BEGIN goes with the transaction's first statement; a transaction that ran none costs no round trip.
void PgConnection::savepoint(const QString& name) {
    std::lock_guard lock(mutex());
    reconnectIfLost();
    if (!inTransaction()) {
        m_beginPending = true;
        m_outerSavepoint = name;
        return;
    }
    flush();
    command(QStringLiteral("SAVEPOINT ") + name);
}

// Statements still queued belong to the work undone: they are dropped unsent.
void PgConnection::rollbackTo(const QString& savepoint) {
    std::lock_guard lock(mutex());
    m_queued.clear();
    if (savepoint == m_outerSavepoint) {
        m_outerSavepoint.clear();
        if (m_beginPending) {
            m_beginPending = false;
            return;
        }
        command(QStringLiteral("ROLLBACK"));
    } else {
        command(QStringLiteral("ROLLBACK TO SAVEPOINT %1; RELEASE SAVEPOINT %1").arg(savepoint));
    }
}

void PgConnection::release(const QString& savepoint) {
    std::lock_guard lock(mutex());
    if (savepoint != m_outerSavepoint) {
        try {
            flush();
            command(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
        } catch (const DatabaseError&) {
            rollbackTo(savepoint);
            throw;
        }
        return;
    }
    m_outerSavepoint.clear();
    if (m_beginPending && m_queued.empty()) {
        m_beginPending = false;
        return;
    }
    // A transaction spoiled by an error would be rolled back by COMMIT without a word: say it.
    if (!m_beginPending && PQtransactionStatus(m_conn) != PQTRANS_INTRANS) {
        m_queued.clear();
        command(QStringLiteral("ROLLBACK"));
        throw DatabaseError(QStringLiteral("Transação desfeita: um comando dela falhou"));
    }
    // The statements still queued go with the COMMIT.
    try {
        std::vector<Wanted> none;
        pipeline(none, true);
    } catch (const DatabaseError&) {
        if (usable() && PQtransactionStatus(m_conn) != PQTRANS_IDLE)
            command(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void PgConnection::setCommitWaits(bool wait) {
    std::lock_guard lock(mutex());
    m_commitWaits = wait;
}

std::shared_ptr<Connection> openPostgres(const QString& name, const QString& user, OpenMode mode,
                                         int* previousVersion) {
    const std::shared_ptr<PgConnection> conn = connect(name, user);
    const int version = storedVersion(*conn);
    if (mode == OpenMode::Create && version == 0 && !hasErpSchemas(*conn)) {
        inTransaction(*conn, QStringLiteral("kapro_schema"), [&] { createSchema(*conn); });
    } else if (mode == OpenMode::Upgrade && version == 0) {
        refuse(conn->path(), QStringLiteral("não é um banco de dados da estação"));
    } else if (mode == OpenMode::Upgrade && version <= server::schemaVersion()) {
        inTransaction(*conn, QStringLiteral("kapro_upgrade"), [&] { upgradeSchema(*conn, version); });
    } else if (const QString problem = schemaVersionProblem(version); !problem.isEmpty()) {
        refuse(conn->path(), problem);
    }
    if (conn->value(QStringLiteral("SELECT count(*) FROM pg_extension WHERE extname = 'orafce'")) != u"1")
        refuse(conn->path(), QStringLiteral("a extensão orafce não está criada no banco"));
    if (previousVersion)
        *previousVersion = version;
    startSession(*conn);
    return conn;
}

std::shared_ptr<PgConnection> createPostgres(const QString& name, const QString& user, bool replace,
                                             const QString& transaction) {
    const std::shared_ptr<PgConnection> conn = connect(name, user);
    const bool existing = hasErpSchemas(*conn);
    if (existing && !replace)
        throw DatabaseError(
            QStringLiteral("Banco de dados %1 já tem o esquema da estação (use --force para substituir)")
                .arg(conn->path()));
    conn->savepoint(transaction);
    try {
        if (existing)
            conn->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(kErpSchemas.join(u", ")));
        createSchema(*conn);
        startSession(*conn);
    } catch (const DatabaseError& e) {
        conn->rollbackTo(transaction);
        refuse(conn->path(), e.message());
    }
    return conn;
}

std::shared_ptr<PgConnection> pgConnectionFor(DbHandle handle) {
    auto conn = std::dynamic_pointer_cast<PgConnection>(connectionFor(handle));
    if (!conn)
        throw DatabaseError(QStringLiteral("Conexão %1 não é de um servidor PostgreSQL").arg(handle));
    return conn;
}

} // namespace kapro::db
