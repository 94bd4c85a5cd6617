#pragma once
// One of the screen's queries at a time on a thread of its own, its result handed back to the UI
// thread: a statement that waits on a silent server, or behind the reading thread's statement on the
// shared connection, never holds the screen's event loop.
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>

namespace kapro {

class ConsultaTela {
public:
    // What the worker hands back: runs on the UI thread with the query's result (it may capture the
    // screen: it never runs once this object is gone).
    using Entrega = std::function<void()>;

    ConsultaTela();
    ~ConsultaTela(); // waits for the query in progress; its result is dropped

    ConsultaTela(const ConsultaTela&) = delete;
    ConsultaTela& operator=(const ConsultaTela&) = delete;

    // Runs `consulta` on the worker (it touches no widget and nothing of the UI thread's), then its
    // Entrega on the UI thread, or `falha` there with what it threw. Does nothing while a query is
    // running or its result not delivered yet (ocupada). UI thread.
    void pedir(std::function<Entrega()> consulta, std::function<void(std::exception_ptr)> falha);
    bool ocupada() const { return m_ocupada; }

private:
    bool m_ocupada = false;                                      // UI thread
    std::shared_ptr<bool> m_viva = std::make_shared<bool>(true); // read and cleared on the UI thread
    QThreadPool m_trabalhador;
};

} // namespace kapro
