#pragma once
// Thread base with the semantics the module relies on: created suspended, a terminate request
// that execute() polls, free-on-terminate, an on-terminate handler run on the UI thread,
// and queued / synchronous calls to the UI thread.
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace kapro {

class TThread {
public:
    explicit TThread(bool createSuspended = true);
    virtual ~TThread(); // joins the thread if it is still running (never call from execute())
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void start();     // starts a suspended thread; no effect when already started
    void terminate(); // asks execute() to end: sets terminated()
    bool terminated() const { return m_terminated.load(); }
    bool finished() const { return m_finished.load(); }
    void waitFor(); // blocks until execute() has returned (from another thread than this one)
    // Threads started whose run has not yet ended with its on-terminate call (and, when free on
    // terminate, its deletion) on the UI thread. Zero means no thread of the process is left.
    static int running();

    // When set before start, the object deletes itself on the UI thread after onTerminate ran.
    // The owner must then drop every pointer to it in onTerminate.
    void setFreeOnTerminate(bool v) { m_freeOnTerminate = v; }
    // When set before start, execute() runs on a thread the process keeps for reuse: one that ended
    // such a run and waits for the next, or a new one when none waits (so a start never waits for
    // another run). Everything else about the object stays as it is. For short runs started often.
    void setReuseThread(bool v) { m_reuseThread = v; }
    bool freeOnTerminate() const { return m_freeOnTerminate; }
    // Runs on the UI thread once execute() has returned (queued, so after every earlier queued call).
    std::function<void()> onTerminate;

protected:
    virtual void execute() = 0;
    void synchronize(const std::function<void()>& fn); // runs fn on the UI thread and waits
    void queue(std::function<void()> fn);              // runs fn on the UI thread later, in order

private:
    void run();

    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_finished{false};
    bool m_freeOnTerminate = false;
    bool m_reuseThread = false;
    std::mutex m_startLock; // guards m_thread's creation and join, and m_ended
    std::thread m_thread;
    // Of a run on a reused thread: ready once run() has returned (the thread then serves others).
    std::shared_future<void> m_ended;
    std::atomic<std::thread::id> m_runner{}; // the thread running execute(), while it runs
    // Cleared by the destructor, so an on-terminate call still queued never reaches a freed object.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kapro
