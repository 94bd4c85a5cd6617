/*
 * Backs the clock interface with steady_clock and a thread sleep, handed out as one shared object.
 */
#include "peripherals/Relogio.h"

#include <chrono>
#include <thread>

namespace kapro {

namespace {

class RelogioSistema final : public Relogio {
public:
    std::int64_t decorridoMs() const override {
        using namespace std::chrono;
        // The origin is arbitrary, so only differences between two calls mean anything.
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void pausar(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

} // namespace

Relogio& relogioSistema() {
    static RelogioSistema relogio;
    return relogio;
}

} // namespace kapro
