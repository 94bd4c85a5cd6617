/*
 * Implements the timer interface on a repeating QTimer, whose timeouts run aoDisparar through
 * guarded if one is set at that moment.
 */
#include "screen/Temporizador.h"

#include "dialogs/ErrorHandling.h"

#include <QTimer>

namespace kapro {

namespace {

class TemporizadorQt final : public Temporizador {
public:
    TemporizadorQt() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (aoDisparar)
                guarded(aoDisparar);
        });
    }
    void setIntervalo(int ms) override { m_timer.setInterval(ms); }
    int intervalo() const override { return m_timer.interval(); }
    void setAtivo(bool ativo) override {
        // start on a running QTimer would begin its interval again, so switching on an active
        // timer leaves the current count alone.
        if (ativo && !m_timer.isActive())
            m_timer.start();
        else if (!ativo)
            m_timer.stop();
    }
    bool ativo() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<Temporizador> criarTemporizadorQt() {
    return std::make_unique<TemporizadorQt>();
}

} // namespace kapro
