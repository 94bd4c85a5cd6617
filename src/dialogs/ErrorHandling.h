#pragma once
// No exception may escape into the Qt event loop: every event handler of the module (slot, timer,
// queued call, key handler, paint/close override) runs its body through kapro::guarded, which hands
// whatever it throws to the application's exception handler. DBSync installs the error dialog's
// Translate as that handler; until then (and in unit tests) the failure is written to the log.
#include <QString>
#include <exception>
#include <functional>
#include <utility>

namespace kapro {

// The text of an exception as the operator sees it: DatabaseError's message, what() of any other
// std::exception (UTF-8), "Erro desconhecido." for anything else.
QString exceptionMessage(const std::exception_ptr& e);

using ExceptionHandler = std::function<void(std::exception_ptr)>;

// Installs the application's exception handler (an empty one restores the log-only default).
// UI thread only.
void setExceptionHandler(ExceptionHandler handler);

// Hands an exception to the installed handler. Callable from any thread: off the UI thread the call
// is queued to the UI thread. Never throws; a handler that throws is logged, not rethrown.
void handleException(std::exception_ptr e) noexcept;

// Runs f; anything it throws goes to handleException. Usage in a slot:
//   connect(button, &QPushButton::clicked, this, [this] { kapro::guarded([&] { doWork(); }); });
template <class F> void guarded(F&& f) noexcept {
    try {
        std::forward<F>(f)();
    } catch (...) {
        handleException(std::current_exception());
    }
}

} // namespace kapro
