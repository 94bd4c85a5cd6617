#pragma once
// Time source of the reading cycle: elapsed time for the weighing window and the pauses between
// polls, injectable so that tests move time instead of sleeping.
#include <cstdint>

namespace kapro {

class Relogio {
public:
    virtual ~Relogio() = default;
    virtual std::int64_t decorridoMs() const = 0; // monotonic milliseconds (never jumps at midnight)
    virtual void pausar(int ms) = 0;              // sleeps the calling thread
};

Relogio& relogioSistema(); // steady clock and a real sleep

} // namespace kapro
