#pragma once
// Thread base with the semantics the module relies on: created suspended, a terminate request
// that execute() polls, free-on-terminate, an on-terminate handler run on the UI thread,
// and queued / synchronous calls to the UI thread.
#include <atomic>
#include <functional>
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
    std::mutex m_startLock; // guards m_thread's creation and join
    std::thread m_thread;
    // Cleared by the destructor, so an on-terminate call still queued never reaches a freed object.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kapro
