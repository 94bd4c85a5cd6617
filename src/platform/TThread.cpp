#include "platform/TThread.h"

#include "platform/UiThread.h"

#include <QScopeGuard>
#include <chrono>
#include <condition_variable>
#include <deque>

namespace kapro {

namespace {
// Threads started and not yet through their last call on the UI thread.
std::atomic<int> g_running{0};

// Threads kept for runs that reuse one: a thread that ended its run waits a while for the next. A
// run's end is told (`ended`) once its thread waits, so a run started after that one's end takes it.
class ThreadsKept {
public:
    using Ended = std::shared_ptr<std::promise<void>>;
    void run(std::function<void()> job, Ended ended) {
        std::unique_lock lock(m_lock);
        if (m_waiting > m_jobs.size()) {
            m_jobs.push_back({std::move(job), std::move(ended)});
            lock.unlock();
            m_wake.notify_one();
            return;
        }
        std::thread([this, first = Job{std::move(job), std::move(ended)}]() mutable {
            serve(std::move(first));
        }).detach();
    }

private:
    struct Job {
        std::function<void()> run;
        Ended ended;
    };

    void serve(Job job) {
        for (;;) {
            job.run();
            std::unique_lock lock(m_lock);
            const bool stays = m_waiting < kMostWaiting;
            if (stays)
                ++m_waiting;
            job.ended->set_value();
            job = {};
            if (!stays)
                return;
            const bool woken = m_wake.wait_for(lock, kWaitForNext, [this] { return !m_jobs.empty(); });
            --m_waiting;
            if (!woken)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
    }

    static constexpr std::size_t kMostWaiting = 4;
    static constexpr std::chrono::seconds kWaitForNext{60};
    std::mutex m_lock; // guards the two below
    std::size_t m_waiting = 0;
    std::deque<Job> m_jobs; // handed over, not yet taken by a waiting thread
    std::condition_variable m_wake;
};

// Never destroyed: detached threads may wait on it while the process ends.
ThreadsKept& threadsKept() {
    static auto* kept = new ThreadsKept;
    return *kept;
}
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
    if (m_ended.valid() && m_runner.load() != std::this_thread::get_id())
        m_ended.wait();
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
}

void TThread::start() {
    std::lock_guard lock(m_startLock);
    if (m_thread.joinable() || m_ended.valid() || m_finished)
        return;
    ++g_running;
    if (!m_reuseThread) {
        m_thread = std::thread([this] { run(); });
        return;
    }
    auto ended = std::make_shared<std::promise<void>>();
    m_ended = ended->get_future().share();
    // `this` may be gone once run() has returned: the promise is the job's own.
    threadsKept().run([this] { run(); }, std::move(ended));
}

void TThread::terminate() {
    m_terminated = true;
}

void TThread::waitFor() {
    std::lock_guard lock(m_startLock);
    if (m_ended.valid() && m_runner.load() != std::this_thread::get_id())
        m_ended.wait();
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
    m_runner = std::this_thread::get_id();
    try {
        execute();
    } catch (...) {
        // execute() owns its error handling; nothing may escape a thread.
    }
    m_runner = std::thread::id();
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
