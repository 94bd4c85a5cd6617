#include "platform/TThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <latch>
#include <thread>

namespace kapro {
namespace {

// A run that records the thread it ran on and may wait for a latch before it ends.
class Corrida : public TThread {
public:
    explicit Corrida(std::latch* segurar = nullptr) : m_segurar(segurar) { setReuseThread(true); }
    std::thread::id executor;

protected:
    void execute() override {
        executor = std::this_thread::get_id();
        if (m_segurar)
            m_segurar->arrive_and_wait();
    }

private:
    std::latch* m_segurar;
};

// Waits until no run of the process is left (each ends with a call on the UI thread).
void esperarFimDasCorridas() {
    QElapsedTimer relogio;
    relogio.start();
    while (TThread::running() > 0 && relogio.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(TThread::running(), 0);
}

// Runs one after the other take the thread of the run before; runs at the same time each get a thread
// at once (none waits for another's end); the object's end (waitFor, its destructor, free on
// terminate with its on-terminate call) is as with a thread of its own.
TEST(TThreadReuse, RunsInTurnShareAThreadAndRunsAtOnceDoNotWait) {
    std::thread::id anterior;
    for (int i = 0; i < 3; ++i) {
        Corrida c;
        c.start();
        c.waitFor();
        EXPECT_TRUE(c.finished());
        if (i > 0) {
            EXPECT_EQ(c.executor, anterior);
        }
        anterior = c.executor;
        esperarFimDasCorridas();
    }

    std::latch juntas(3); // each run waits until all three run
    Corrida a(&juntas), b(&juntas);
    a.start();
    b.start();
    juntas.arrive_and_wait();
    a.waitFor();
    b.waitFor();
    EXPECT_NE(a.executor, b.executor);
    esperarFimDasCorridas();

    bool terminou = false;
    auto* solta = new Corrida;
    solta->setFreeOnTerminate(true);
    solta->onTerminate = [&terminou] { terminou = true; };
    solta->start();
    esperarFimDasCorridas();
    EXPECT_TRUE(terminou);
}

} // namespace
} // namespace kapro
