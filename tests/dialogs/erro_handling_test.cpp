// kapro::guarded / handleException: whatever an event handler throws reaches the installed handler
// on the UI thread, with the text the operator will see.
#include "db/DatabaseError.h"
#include "dialogs/ErrorHandling.h"
#include "fixtures/ModalBox.h"

#include <QMessageBox>

#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace kapro;

namespace {

// Collects what the installed handler receives. The handler captures this, so it must be removed
// in TearDown before the fixture is destroyed; that also removes a handler a test has put in its
// place.
class Handling : public ::testing::Test {
protected:
    void SetUp() override {
        setExceptionHandler([this](std::exception_ptr e) {
            m_messages << exceptionMessage(e);
            // qApp lives on the UI thread, so comparing with its thread tells where the handler
            // ran.
            m_onUiThread = QThread::currentThread() == qApp->thread();
        });
    }
    void TearDown() override { setExceptionHandler(nullptr); }

    QStringList m_messages;
    bool m_onUiThread = false;
};

} // namespace

TEST_F(Handling, GuardedHandsEveryKindOfExceptionToTheHandler) {
    guarded([] { throw DatabaseError(QStringLiteral("ORA-00942: tabela não existe")); });
    guarded([] { throw std::runtime_error("Tipo de dado inválido!"); });
    // An int is not a std::exception and has no text to offer, hence the fixed "Erro
    // desconhecido.". The empty function that follows adds nothing, so four calls leave three
    // messages.
    guarded([] { throw 42; });
    guarded([] {});
    EXPECT_EQ(m_messages,
              QStringList({QStringLiteral("ORA-00942: tabela não existe"),
                           QStringLiteral("Tipo de dado inválido!"), QStringLiteral("Erro desconhecido.")}));
}

TEST_F(Handling, FailuresOfOtherThreadsAreHandledOnTheUiThread) {
    std::thread worker([] { guarded([] { throw std::runtime_error("porta COM3 indisponível"); }); });
    // After the join the failure has certainly been handed over, yet no event has been processed
    // on this thread, so the list must still be empty.
    worker.join();
    EXPECT_TRUE(m_messages.isEmpty()); // queued, not run on the worker
    // Waiting here runs the event loop, which delivers the queued call; it gives up after two
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_messages.isEmpty(); }, 2000));
    EXPECT_EQ(m_messages, QStringList(QStringLiteral("porta COM3 indisponível")));
    EXPECT_TRUE(m_onUiThread);
}

TEST_F(Handling, AThrowingHandlerDoesNotEscape) {
    // Replaces the collecting handler from SetUp. The box must then show "handler", the text of
    // the second exception, and not the "x" that started it.
    setExceptionHandler([](std::exception_ptr) { throw std::logic_error("handler"); });
    QString shown;
    kapro::test::whenModal([&](QWidget* box) { // the second failure, in a plain box
        shown = qobject_cast<QMessageBox*>(box) ? qobject_cast<QMessageBox*>(box)->text() : QString();
        box->close();
    });
    EXPECT_NO_THROW(guarded([] { throw std::runtime_error("x"); }));
    EXPECT_EQ(shown, QStringLiteral("handler"));
}
