#pragma once
// A single-shot-or-repeating timer behind an interface, so that the screen's 25-minute restart
// timer can be driven by tests without waiting. UI thread only.
#include <functional>
#include <memory>

namespace kapro {

class Temporizador {
public:
    virtual ~Temporizador() = default;
    virtual void setIntervalo(int ms) = 0;
    virtual int intervalo() const = 0;
    virtual void setAtivo(bool ativo) = 0; // switching on counts a full interval from now
    virtual bool ativo() const = 0;
    // Runs on the UI thread at every interval while active.
    std::function<void()> aoDisparar;
};

// The real one, on QTimer.
std::unique_ptr<Temporizador> criarTemporizadorQt();

} // namespace kapro
