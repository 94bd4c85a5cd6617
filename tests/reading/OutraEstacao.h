#pragma once
// Another station on the test run's server: a session of the database outside the database layer,
// which holds rows a reading needs while the test decides when to let them go.
#include <QByteArray>
#include <QString>
#include <chrono>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <thread>

namespace kapro::test {

// A session of the database outside the database layer.
class OutraEstacao {
public:
    explicit OutraEstacao(const QString& conexao) : m_conn(PQconnectdb(conexao.toUtf8().constData())) {
        EXPECT_EQ(PQstatus(m_conn), CONNECTION_OK) << PQerrorMessage(m_conn);
    }
    ~OutraEstacao() { PQfinish(m_conn); }
    OutraEstacao(const OutraEstacao&) = delete;
    OutraEstacao& operator=(const OutraEstacao&) = delete;

    // The SQLSTATE of the failure; empty when the text ran.
    QString exec(const QString& sql) {
        PGresult* r = PQexec(m_conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(r);
        QString estado;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            estado = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        PQclear(r);
        return estado;
    }

    // Waits until another session of the database waits for a lock.
    bool esperarBloqueado() {
        for (int i = 0; i < 1000; ++i) {
            PGresult* r = PQexec(m_conn, "SELECT count(*) FROM pg_stat_activity "
                                         "WHERE datname = current_database() AND wait_event_type = 'Lock'");
            const bool espera =
                PQresultStatus(r) == PGRES_TUPLES_OK && QByteArray(PQgetvalue(r, 0, 0)) != "0";
            PQclear(r);
            if (espera)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    PGconn* m_conn;
};

} // namespace kapro::test
