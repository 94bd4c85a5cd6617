#pragma once
// Test helpers of the peripherals: a clock that moves only when paused, a captured operator-message
// display, a pseudo-terminal pair and an in-memory database named "Data_Base".
#include "db/Connection.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "peripherals/Avisos.h"
#include "peripherals/Relogio.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

namespace kapro::test {

class RelogioFalso final : public Relogio {
public:
    std::int64_t decorridoMs() const override { return agora; }
    void pausar(int ms) override {
        agora += ms;
        pausas.push_back(ms);
        if (aoPausar)
            aoPausar(agora);
    }
    std::int64_t agora = 1'000'000;
    std::vector<int> pausas;
    std::function<void(std::int64_t)> aoPausar; // lets a test change the world as time passes
};

// Captures every operator message for the test's lifetime.
class AvisosCapturados {
public:
    AvisosCapturados() {
        definirExibidorAviso([this](const Aviso& a) { avisos.push_back(a); });
    }
    ~AvisosCapturados() { definirExibidorAviso(nullptr); }
    AvisosCapturados(const AvisosCapturados&) = delete;
    AvisosCapturados& operator=(const AvisosCapturados&) = delete;
    QStringList textos() const {
        QStringList t;
        for (const Aviso& a : avisos)
            t << a.texto;
        return t;
    }
    std::vector<Aviso> avisos;
};

// A pseudo-terminal: the test plays the device on the master side; the port opens slaveName.
class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    const QString& slaveName() const { return m_slave; }
    void escrever(const QByteArray& dados);
    QByteArray lerTudo(int esperaMs); // what the port sent to the device
    void fecharMestre();              // the device vanishes

private:
    int m_master = -1;
    int m_slaveFd = -1; // held open so the master never sees a hang-up before the port opens
    QString m_slave;
};

// Delivers events until pred holds or the time is over; returns pred().
bool processarAte(const std::function<bool()>& pred, int maxMs = 3000);

// Fresh in-memory database with the full schema, adopted by "Data_Base"; a folder for PORT.INI.
class BaseTeste {
public:
    BaseTeste();
    ~BaseTeste();
    BaseTeste(const BaseTeste&) = delete;
    BaseTeste& operator=(const BaseTeste&) = delete;
    void exec(const QString& sql);
    QString pastaTrabalho() const;

private:
    QTemporaryDir m_temp;
    QByteArray m_tmpAnterior;
    DbHandle m_handle = 0;
    std::unique_ptr<TDatabase> m_db;
};

} // namespace kapro::test
