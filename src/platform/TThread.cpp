#include "platform/TThread.h"

#include "platform/UiThread.h"

#include <QScopeGuard>

namespace kapro {

namespace {
// Threads started and not yet through their last call on the UI thread.
std::atomic<int> g_running{0};
} // namespace

int TThread::running() {
    return g_running.load();
}

TThread::TThread(bool createSuspended) {
    if (!createSuspended)
        start();
}

TThread::~TThread() {
    *m_alive = false;
    std::lock_guard lock(m_startLock);
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
}

void TThread::start() {
    std::lock_guard lock(m_startLock);
    if (!m_thread.joinable() && !m_finished) {
        ++g_running;
        m_thread = std::thread([this] { run(); });
    }
}

void TThread::terminate() {
    m_terminated = true;
}

void TThread::waitFor() {
    std::lock_guard lock(m_startLock);
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void TThread::synchronize(const std::function<void()>& fn) {
    runOnUiThread(fn);
}

void TThread::queue(std::function<void()> fn) {
    queueOnUiThread(std::move(fn));
}

void TThread::run() {
    try {
        execute();
    } catch (...) {
        // execute() owns its error handling; nothing may escape a thread.
    }
    m_finished = true;
    queueOnUiThread([this, alive = m_alive] {
        const auto done = qScopeGuard([] { --g_running; });
        if (!*alive)
            return;
        if (onTerminate)
            onTerminate();
        if (m_freeOnTerminate)
            delete this;
    });
}

} // namespace kapro
