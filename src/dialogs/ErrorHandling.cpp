#include "dialogs/ErrorHandling.h"

#include "db/DatabaseError.h"
#include "db/Outage.h"
#include "platform/UiThread.h"

#include <QApplication>
#include <QMessageBox>
#include <QtGlobal>

namespace kapro {

namespace {
// Read and written on the UI thread only (installation by DBSync, calls by handleException).
ExceptionHandler& installedHandler() {
    static ExceptionHandler handler;
    return handler;
}

// An outage of the database shows the operator one message, however many statements fail while it
// lasts (the screen's timers keep trying); the others go to the log only. UI thread.
bool jaAvisada(const std::exception_ptr& e) {
    static int avisada = -1;
    try {
        std::rethrow_exception(e);
    } catch (const DatabaseError& error) {
        if (!isOutage(error))
            return false;
        if (avisada == outageNumber())
            return true;
        avisada = outageNumber();
    } catch (...) {
    }
    return false;
}

void dispatch(const std::exception_ptr& e) noexcept {
    try {
        if (jaAvisada(e))
            qWarning("%s", qUtf8Printable(exceptionMessage(e)));
        else if (installedHandler())
            installedHandler()(e);
        else
            qCritical("%s", qUtf8Printable(exceptionMessage(e)));
    } catch (...) {
        // The handler itself failed (for example the accounting clean-up after a "CTB_ONLINE"
        // failure): the operator still gets the second failure in a plain message box.
        const QString falha = exceptionMessage(std::current_exception());
        qCritical("%s (ao exibir: %s)", qUtf8Printable(exceptionMessage(e)), qUtf8Printable(falha));
        try {
            if (qobject_cast<QApplication*>(QCoreApplication::instance()))
                QMessageBox::critical(nullptr, QStringLiteral("Erro"), falha);
        } catch (...) {
        }
    }
}
} // namespace

QString exceptionMessage(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const DatabaseError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido.");
    }
}

void setExceptionHandler(ExceptionHandler handler) {
    installedHandler() = std::move(handler);
}

void handleException(std::exception_ptr e) noexcept {
    if (!e)
        return;
    try {
        if (isUiThread())
            dispatch(e);
        else
            queueOnUiThread([e] { dispatch(e); });
    } catch (...) {
        qCritical("%s", qUtf8Printable(exceptionMessage(e)));
    }
}

} // namespace kapro
