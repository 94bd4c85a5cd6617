/*
 * Hands work to the thread that owns the Qt application object, queued or blocking.
 */
#include "platform/UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <exception>

namespace kapro {

bool isUiThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void queueOnUiThread(std::function<void()> fn) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void runOnUiThread(const std::function<void()>& fn) {
    // A blocking queued call to the caller's own thread would deadlock.
    if (isUiThread()) {
        fn();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            // Qt's event loop must not be crossed by an exception, so it is caught there and
            // carried back to the waiting caller.
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

} // namespace kapro
