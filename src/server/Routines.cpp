// Server routines (the ERP's packages and functions) as SQL functions of one connection.
// Each connection has its own Session: the state an Oracle session keeps in package variables.
// SQLite calls a connection's functions from one thread at a time (the database layer serialises
// every statement of a connection), so the session needs no lock.
#include "platform/DateTime.h"
#include "server/NlsValues.h"
#include "server/Server.h"
#include "server/Sqlite.h"

#include <QDate>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>

namespace kapro::server {

namespace {

struct Session {
    std::optional<std::int64_t> empresa; // KAPRO.PKG_KAPRO company; none until SET_EMPRESA
};

using Args = sqlite3_value**;
using Body = std::function<void(sqlite3_context*, int, Args)>;

struct Routine {
    Body body;
};

void callRoutine(sqlite3_context* ctx, int argc, Args argv) {
    auto* routine = static_cast<Routine*>(sqlite3_user_data(ctx));
    try {
        routine->body(ctx, argc, argv);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void define(sqlite3* db, const char* name, int argc, Body body, int flags = 0) {
    auto* routine = new Routine{std::move(body)};
    // On failure SQLite runs the destructor itself, so the routine is never leaked.
    const int rc =
        sqlite3_create_function_v2(db, name, argc, SQLITE_UTF8 | flags, routine, callRoutine, nullptr,
                                   nullptr, [](void* p) { delete static_cast<Routine*>(p); });
    if (rc != SQLITE_OK)
        throw std::runtime_error(std::string("cannot register ") + name + ": " + sqlite3_errmsg(db));
}

bool isNull(sqlite3_value* v) {
    return sqlite3_value_type(v) == SQLITE_NULL;
}

QString text(sqlite3_value* v) {
    if (isNull(v))
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

double number(sqlite3_value* v) {
    return nlsNumber(v).value_or(0.0);
}

void resultNumber(sqlite3_context* ctx, std::optional<double> value) {
    if (value)
        sqlite3_result_double(ctx, *value);
    else
        sqlite3_result_null(ctx);
}

void resultText(sqlite3_context* ctx, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

sqlite3* dbOf(sqlite3_context* ctx) {
    return sqlite3_context_db_handle(ctx);
}

// ---- KAPRO ------------------------------------------------------------------------------------

// SET ROLE: succeeds only with the role's configured password; the stand-in grants nothing more.
void setRole(sqlite3_context* ctx, Args argv) {
    const QString role = text(argv[0]).trimmed().toUpper();
    const QString password = text(argv[1]);
    Statement q(dbOf(ctx), "SELECT salt, iteracoes, hash FROM \"kapro.senha_role\" WHERE role = ?");
    q.bind(1, role);
    RoleSecret secret;
    if (q.step())
        secret = RoleSecret{q.text(0), static_cast<int>(q.integer(1)), q.text(2)};
    if (!matchesRoleSecret(secret, password))
        throw std::runtime_error(
            QStringLiteral("ORA-01979: missing or invalid password for role '%1'").arg(role).toStdString());
    sqlite3_result_null(ctx);
}

// The first translation (lowest prioridade, then id) whose text occurs in the raw message wins;
// a message nothing matches is returned as it came.
void mensagemErro(sqlite3_context* ctx, Args argv) {
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString raw = text(argv[0]);
    Statement q(dbOf(ctx), "SELECT texto_erro, mensagem FROM \"kapro.erro_traducao\" "
                           "ORDER BY prioridade, id_erro_traducao");
    while (q.step()) {
        const QString pattern = q.text(0);
        if (!pattern.isEmpty() && raw.contains(pattern)) {
            resultText(ctx, q.text(1));
            return;
        }
    }
    resultText(ctx, raw);
}

// ---- KAPRO_FIS --------------------------------------------------------------------------------

void gravaInconsistencia(sqlite3_context* ctx) {
    execScript(dbOf(ctx),
               QStringLiteral("INSERT INTO \"kapro_fis.inconsistencia_contabilizacao\" "
                              "(codigo_empresa, data, chave, especie, documento, descricao_erro) "
                              "SELECT codigo_empresa, data, chave, especie, documento, descricao_erro "
                              "FROM \"kapro_fis.inconsistencia_pendente\""));
    sqlite3_result_null(ctx);
}

void zeraInconsistencia(sqlite3_context* ctx) {
    execScript(dbOf(ctx), QStringLiteral("DELETE FROM \"kapro_fis.inconsistencia_pendente\""));
    sqlite3_result_null(ctx);
}

// ---- KAPRO_VEN --------------------------------------------------------------------------------

void setarDataUtilizacao(sqlite3_context* ctx, Args argv) {
    Statement(dbOf(ctx), "UPDATE \"kapro_ven.layout_exp\" SET data_utilizacao = ? WHERE id_layout_exp = ?")
        .bind(1, nowDateTime())
        .bind(2, nlsNumber(argv[0]))
        .run();
    sqlite3_result_null(ctx);
}

// Gross weight of a packed product: net weight + boxes x the packaging's weight + extra tare.
// Arguments: sequencial_produto, net weight, pieces (does not change the packaging), boxes, tare.
void pesoBrutoProduto(sqlite3_context* ctx, Args argv) {
    Statement q(dbOf(ctx), "SELECT e.peso FROM \"kapro_ven.produto\" p "
                           "LEFT JOIN \"kapro_ven.embalagem\" e ON e.id_embalagem = p.id_embalagem "
                           "WHERE p.sequencial_produto = ?");
    q.bind(1, nlsNumber(argv[0]));
    if (!q.step()) {
        sqlite3_result_null(ctx);
        return;
    }
    const double packaging = q.isNull(0) ? 0.0 : q.real(0);
    sqlite3_result_double(ctx, number(argv[1]) + number(argv[3]) * packaging + number(argv[4]));
}

// ---- KAPRO_PCP --------------------------------------------------------------------------------

void setarPortaSerialBalanca(sqlite3_context* ctx, Args argv) {
    Statement(dbOf(ctx), "UPDATE \"kapro_pcp.parametro_balanca_item\" SET porta = ? "
                         "WHERE id_parametro_balanca_item = ?")
        .bind(1, text(argv[1]))
        .bind(2, nlsNumber(argv[0]))
        .run();
    sqlite3_result_null(ctx);
}

QString padded(std::int64_t value, qsizetype width) {
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// Text of a separation lot's label from the destination's format: DD, MM, AAAA/YYYY, AA/YY are the
// lot date's parts, a run of P the product code and a run of S the lot sequence, zero-padded to the
// run's length; anything else is copied. No format: "DDMMAA-SSS".
void etiquetaLote(sqlite3_context* ctx, Args argv) {
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QDate date = fromDelphiDate(number(argv[0])).date();
    const auto produto = static_cast<std::int64_t>(std::llround(number(argv[1])));
    const auto sequencia = static_cast<std::int64_t>(std::llround(number(argv[2])));
    QString format = text(argv[3]).trimmed();
    if (format.isEmpty())
        format = QStringLiteral("DDMMAA-SSS");
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        const QStringView rest = QStringView(format).mid(i);
        if (rest.startsWith(u"AAAA") || rest.startsWith(u"YYYY")) {
            out += padded(date.year(), 4);
            i += 4;
        } else if (rest.startsWith(u"AA") || rest.startsWith(u"YY")) {
            out += padded(date.year() % 100, 2);
            i += 2;
        } else if (rest.startsWith(u"DD")) {
            out += padded(date.day(), 2);
            i += 2;
        } else if (rest.startsWith(u"MM")) {
            out += padded(date.month(), 2);
            i += 2;
        } else if (rest[0] == u'P' || rest[0] == u'S') {
            qsizetype run = 1;
            while (run < rest.size() && rest[run] == rest[0])
                ++run;
            out += padded(rest[0] == u'P' ? produto : sequencia, run);
            i += run;
        } else {
            out += rest[0];
            ++i;
        }
    }
    resultText(ctx, out);
}

// The newest working-hours row of an order; false when the order has none.
bool newestHistory(sqlite3_context* ctx, sqlite3_value* order, QString* situacao, bool* open) {
    Statement q(dbOf(ctx), "SELECT situacao, data_fim FROM \"kapro_pcp.historico_horas_tabela_pcp\" "
                           "WHERE id_tabela_pcp = ? "
                           "ORDER BY data_inicio DESC, id_historico_horas_tabela_pcp DESC LIMIT 1");
    q.bind(1, nlsNumber(order));
    if (!q.step())
        return false;
    *situacao = q.text(0);
    *open = q.isNull(1);
    return true;
}

// "Iniciada" while the newest history row is open, "Finalizada" once it is closed, "Não Iniciada"
// without history.
void situacaoTabelaPcp(sqlite3_context* ctx, Args argv) {
    QString situacao;
    bool open = false;
    if (!newestHistory(ctx, argv[0], &situacao, &open))
        resultText(ctx, QStringLiteral("Não Iniciada"));
    else
        resultText(ctx, open ? QStringLiteral("Iniciada") : QStringLiteral("Finalizada"));
}

// The situation ('A', 'S') of the newest history row, NULL without history.
void situacaoHistorico(sqlite3_context* ctx, Args argv) {
    QString situacao;
    bool open = false;
    if (newestHistory(ctx, argv[0], &situacao, &open) && !situacao.isNull())
        resultText(ctx, situacao);
    else
        sqlite3_result_null(ctx);
}

// 1 when the order may run now: it has no shift, or the clock is inside its shift's hours
// (a shift whose end is before its start runs across midnight). 0 outside the shift; NULL for an
// unknown order or shift. The line and mode arguments are accepted for the call's shape.
void visualizaOpTurno(sqlite3_context* ctx, Args argv) {
    Statement q(dbOf(ctx), "SELECT t.id_turno, tu.id_turno, tu.hora_inicio, tu.hora_fim "
                           "FROM \"kapro_pcp.tabela_pcp\" t "
                           "LEFT JOIN \"kapro_pcp.turno\" tu ON tu.id_turno = t.id_turno "
                           "WHERE t.id_tabela_pcp = ?");
    q.bind(1, nlsNumber(argv[0]));
    if (!q.step() || (!q.isNull(0) && q.isNull(1))) {
        sqlite3_result_null(ctx);
        return;
    }
    if (q.isNull(0)) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    const auto timeOfDay = [](double days) { return days - std::floor(days); };
    const double now = timeOfDay(nowDateTime());
    const double start = timeOfDay(q.real(2));
    const double end = timeOfDay(q.real(3));
    bool inside = true;
    if (start < end)
        inside = now >= start && now < end;
    else if (start > end)
        inside = now >= start || now < end;
    sqlite3_result_int(ctx, inside ? 1 : 0);
}

} // namespace

void registerRoutines(sqlite3* db) {
    auto session = std::make_shared<Session>();

    define(db, "kapro.set_role", 2, [](sqlite3_context* c, int, Args a) { setRole(c, a); });
    // Every session already converts text as the module binds it (decimal comma, "dd/mm/yyyy hh24:mi:ss";
    // see NlsValues.h), so setting the national-language parameters has nothing left to change.
    define(db, "kapro.set_nls_parameters", 0, [](sqlite3_context* c, int, Args) { sqlite3_result_null(c); });
    define(db, "kapro.pkg_kapro.set_empresa", 1, [session](sqlite3_context* c, int, Args a) {
        if (isNull(a[0]))
            session->empresa.reset();
        else
            session->empresa = static_cast<std::int64_t>(std::llround(number(a[0])));
        sqlite3_result_null(c);
    });
    define(db, "kapro.pkg_kapro.get_empresa", 0, [session](sqlite3_context* c, int, Args) {
        if (session->empresa)
            sqlite3_result_int64(c, *session->empresa);
        else
            sqlite3_result_null(c);
    });
    define(db, "kapro.pkg_erro.mensagem_erro", 1,
           [](sqlite3_context* c, int, Args a) { mensagemErro(c, a); });

    define(db, "kapro_fis.pkg_inconsistencia_contabil.grava_inconsistencia", 0,
           [](sqlite3_context* c, int, Args) { gravaInconsistencia(c); });
    define(db, "kapro_fis.pkg_inconsistencia_contabil.zera_inconsistencia", 0,
           [](sqlite3_context* c, int, Args) { zeraInconsistencia(c); });

    define(db, "kapro_ven.pkg_layout_exp.setar_data_utilizacao", 1,
           [](sqlite3_context* c, int, Args a) { setarDataUtilizacao(c, a); });
    define(db, "kapro_ven.peso_bruto_produto", 5,
           [](sqlite3_context* c, int, Args a) { pesoBrutoProduto(c, a); });

    define(db, "kapro_pcp.pkg_parametro_balanca_item.setar_porta_serial_balanca", 2,
           [](sqlite3_context* c, int, Args a) { setarPortaSerialBalanca(c, a); });
    define(db, "kapro_pcp.pkg_lote_separacao.etiqueta_lote", 4,
           [](sqlite3_context* c, int, Args a) { etiquetaLote(c, a); });
    define(db, "kapro_pcp.pkg_historico_horas_tabela_pcp.situacao_tabela_pcp", 1,
           [](sqlite3_context* c, int, Args a) { situacaoTabelaPcp(c, a); });
    define(db, "kapro_pcp.pkg_historico_horas_tabela_pcp.situacao_historico", 1,
           [](sqlite3_context* c, int, Args a) { situacaoHistorico(c, a); });
    define(db, "kapro_pcp.pkg_linha_producao.visualizaopturno", 3,
           [](sqlite3_context* c, int, Args a) { visualizaOpTurno(c, a); });

    // Conversions used by the session triggers for values bound as text.
    define(
        db, "kapro.nls_numero", 1, [](sqlite3_context* c, int, Args a) { resultNumber(c, nlsNumber(a[0])); },
        SQLITE_DETERMINISTIC);
    define(
        db, "kapro.nls_data", 1, [](sqlite3_context* c, int, Args a) { resultNumber(c, nlsDate(a[0])); },
        SQLITE_DETERMINISTIC);
}

} // namespace kapro::server
