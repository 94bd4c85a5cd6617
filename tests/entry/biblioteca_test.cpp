// The module's lifetime run in-process: DBSync's parameters and language, the clock check before a
// modal screen, and LibExit's order of destruction.
#include "host_session.h"

#include "data/U_Datamodule_Library.h"
#include "dialogs/U_Erro.h"
#include "entry/Biblioteca.h"
#include "entry/U_PesquisaGlobal.h"
#include "fixtures/ModalBox.h"
#include "platform/DateTime.h"
#include "reading/TThreadLeitura.h"
#include "screen/U_ProducaoAutomatizada.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace kapro;

namespace {

// Runs the library's entry functions inside the test process against a host session. Tests hand
// rows over, call sincronizarBanco to create and bind the library's global objects, then open the
// screen or shut down. The clocks are process-wide state that tests replace, so the fixture keeps
// a copy and puts it back. Its shutdown in TearDown comes while m_host still exists, and follows
// an explicit finalizarBiblioteca in one test, so a second call must be harmless.
class Biblioteca : public ::testing::Test {
protected:
    void TearDown() override {
        entry::relogios() = m_relogiosOriginais;
        entry::finalizarBiblioteca();
    }
    int idiomaAtivo() const { return DataModule_Library->siLangDispatcher_Main.activeLanguage(); }
    QStringList parametros() const { return DataModule_Library->Database1.params(); }

    test::HostSession m_host;
    entry::Relogios m_relogiosOriginais = entry::relogios();
};

} // namespace

TEST_F(Biblioteca, LanguageComesFromTheHostParameter) {
    const struct {
        std::optional<QString> language;
        int expected;
    } cases[] = {
        {QStringLiteral("3"), 3}, {QStringLiteral("2"), 2},      {std::nullopt, 1},
        {QString(), 1},           {QStringLiteral("inglês"), 1},
    };
    // The library is not shut down between cases. The absent row follows language 2, so expecting
    // 1 there also shows that the earlier language is not kept.
    for (const auto& c : cases) {
        QList<QPair<QString, QString>> rows{{QStringLiteral("USER NAME"), QStringLiteral("ana")}};
        if (c.language)
            rows.append({QStringLiteral("LANGUAGE"), *c.language});
        m_host.handOver(rows);
        entry::sincronizarBanco(m_host.handle());
        EXPECT_EQ(idiomaAtivo(), c.expected) << qPrintable(c.language.value_or("<absent>"));
    }
}

TEST_F(Biblioteca, DBSyncTwiceRebindsWithTheRowsOfTheMoment) {
    m_host.handOver({{QStringLiteral("USER NAME"), QStringLiteral("ana")},
                     {QStringLiteral("LANGUAGE"), QStringLiteral("3")}});
    entry::sincronizarBanco(m_host.handle());
    EXPECT_EQ(parametros(), QStringList({QStringLiteral("USER NAME=ana"), QStringLiteral("LANGUAGE=3")}));
    // The call consumes the handed-over rows, which is why the next one finds an empty list.
    EXPECT_EQ(m_host.handOverRows(), 0);

    entry::sincronizarBanco(m_host.handle()); // nothing written since: empty list, language 1, still bound
    EXPECT_TRUE(parametros().isEmpty());
    EXPECT_EQ(idiomaAtivo(), 1);
    EXPECT_EQ(DataModule_Library->Database1.handle(), m_host.handle());

    m_host.handOver({{QStringLiteral("DEFAULT COMPANY"), QStringLiteral("2")}});
    entry::sincronizarBanco(m_host.handle());
    EXPECT_EQ(parametros(), QStringList(QStringLiteral("DEFAULT COMPANY=2")));
    EXPECT_NE(F_Erro, nullptr);
}

TEST_F(Biblioteca, ModalScreenOpensOnlyWithinThreeHoursOfTheServerClock) {
    entry::sincronizarBanco(m_host.handle());
    // The limit is inclusive in both directions: 0.125 day is 10800 s and still opens the screen,
    // while one second more, 10801 s, brings the warning.
    const double servidor = 46000.5; // exact in binary, so 0.125 day is exact too
    const struct {
        double local;
        bool opens;
    } cases[] = {
        {servidor, true},
        {servidor + 0.125, true},
        {servidor - 0.125, true},
        {servidor + 0.125 + kOneSecond, false},
        {servidor - 0.125 - kOneSecond, false},
    };
    for (const auto& c : cases) {
        // The server's clock comes first, the local one second. Both closures capture by copy
        // because they stay installed after this iteration ends.
        entry::relogios() = {[=] { return servidor; }, [=] { return c.local; }};
        QString shown;
        // Must be armed before the screen is requested, since the modal call does not return until
        // its window closes. One string records the outcome: a message box leaves its text,
        // another window its class name.
        test::whenModal([&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                shown = box->text();
            else
                shown = QString::fromLatin1(w->metaObject()->className());
            w->close();
        });
        entry::exibirProducaoAutomatizada(true);
        EXPECT_EQ(shown, c.opens ? QStringLiteral("kapro::TF_ProducaoAutomatizada") : entry::avisoRelogio())
            << (c.local - servidor) * 86400 << " s";
        EXPECT_TRUE(F_ProducaoAutomatizada.isNull()); // destroyed in both branches
    }
}

TEST_F(Biblioteca, ModalScreenStaysUpAndRunningAfterTheStartUntilClosed) {
    entry::sincronizarBanco(m_host.handle());
    entry::relogios() = {[] { return 46000.0; }, [] { return 46000.0; }};
    bool rodando = false;
    test::whenModal([&](QWidget* w) {
        auto* tela = qobject_cast<TF_ProducaoAutomatizada*>(w);
        ASSERT_NE(tela, nullptr);
        // Replaces the thread factory before the start button is clicked, so the run uses a real
        // reading thread but no peripherals.
        tela->fabricaThread = [](PainelLeitura& painel, const DadosPainel& dados) {
            auto thread =
                std::make_unique<TThreadLeitura>(painel, dados, TThreadLeitura::Perifericos::Nenhum);
            thread->fonteLeitura = [](TThreadLeitura& t) {
                // Keeps the reading pending until the thread is told to stop. Checking every 2 ms
                // lets it end promptly; without the check the thread would never finish.
                while (!t.terminated())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return QString();
            };
            return thread;
        };
        tela->DBLookupComboBox1->setCurrentIndex(0); // "TODAS", the only line of an empty plant
        // setCurrentIndex does not emit activated, which Qt reserves for a user's choice, so the
        // signal is sent by hand.
        emit tela->DBLookupComboBox1->activated(0);
        tela->btnInicio->click(); // the title bar loses its close button: the window is re-shown
        // The checks wait 200 ms so that the event loop can process the re-show first. With tela
        // as context, the timer is dropped if the screen is destroyed earlier, and rodando then
        // stays false.
        QTimer::singleShot(200, tela, [&rodando, tela] {
            rodando = tela->isVisible() && QApplication::activeModalWidget() == tela &&
                      tela->btnInicio->text() == QLatin1String("Parar") && tela->ThreadLeitura() != nullptr;
            // The same button now stops the run, so the thread is told to end before the screen
            // closes.
            tela->btnInicio->click();
            tela->close();
        });
    });
    entry::exibirProducaoAutomatizada(true);
    EXPECT_TRUE(rodando);
    EXPECT_TRUE(F_ProducaoAutomatizada.isNull());
}

TEST_F(Biblioteca, NonModalScreenSkipsTheClockCheck) {
    entry::sincronizarBanco(m_host.handle());
    // The clocks are a whole day apart, eight times the limit, so a modal opening would be refused
    // here.
    entry::relogios() = {[] { return 46000.0; }, [] { return 46001.0; }};
    entry::exibirProducaoAutomatizada(false);
    ASSERT_FALSE(F_ProducaoAutomatizada.isNull());
    EXPECT_TRUE(F_ProducaoAutomatizada->isVisible());
    F_ProducaoAutomatizada->close();
    // Waiting runs the event loop, so a destruction deferred until after close() is still seen.
    EXPECT_TRUE(QTest::qWaitFor([] { return F_ProducaoAutomatizada.isNull(); }, 5000));
}

namespace {

// Child of a library object: records, while its parent is being destroyed, whether the parent's
// global reference was already empty.
class Sonda : public QObject {
public:
    // Passing the parent to QObject makes it the owner, so the probe is deleted with the library
    // object. The list is held by reference and must outlive every probe.
    Sonda(QObject* parent, QString nome, std::function<bool()> referenciaVazia, QStringList& registro)
        : QObject(parent), m_nome(std::move(nome)), m_vazia(std::move(referenciaVazia)),
          m_registro(registro) {}
    // The reference is queried here, at the moment of destruction, not when the probe is created.
    ~Sonda() override {
        m_registro << m_nome + (m_vazia() ? QStringLiteral(": vazia") : QStringLiteral(": viva"));
    }

private:
    QString m_nome;
    std::function<bool()> m_vazia;
    QStringList& m_registro;
};

} // namespace

TEST_F(Biblioteca, LibExitClearsEachReferenceBeforeDestroyingItsObject) {
    entry::sincronizarBanco(m_host.handle());
    QStringList registro;
    new Sonda(
        F_PesquisaGlobal, QStringLiteral("F_PesquisaGlobal"), [] { return F_PesquisaGlobal.isNull(); },
        registro);
    new Sonda(
        F_PesquisaGlobal2, QStringLiteral("F_PesquisaGlobal2"), [] { return F_PesquisaGlobal2.isNull(); },
        registro);
    new Sonda(
        F_PesquisaGlobal5, QStringLiteral("F_PesquisaGlobal5"), [] { return F_PesquisaGlobal5.isNull(); },
        registro);
    new Sonda(
        F_PesquisaGlobal5Report, QStringLiteral("F_PesquisaGlobal5Report"),
        [] { return F_PesquisaGlobal5Report.isNull(); }, registro);
    new Sonda(
        F_Erro, QStringLiteral("F_Erro"), [] { return F_Erro.isNull(); }, registro);
    new Sonda(
        DataModule_Library, QStringLiteral("DataModule_Library"), [] { return DataModule_Library.isNull(); },
        registro);

    entry::finalizarBiblioteca();
    // The list is compared in order, so this checks the sequence of destruction as well as the
    // empty references: search screens first, then F_Erro, and the data module last.
    EXPECT_EQ(
        registro,
        QStringList({QStringLiteral("F_PesquisaGlobal: vazia"), QStringLiteral("F_PesquisaGlobal2: vazia"),
                     QStringLiteral("F_PesquisaGlobal5: vazia"),
                     QStringLiteral("F_PesquisaGlobal5Report: vazia"), QStringLiteral("F_Erro: vazia"),
                     QStringLiteral("DataModule_Library: vazia")}));
    EXPECT_FALSE(entry::bibliotecaIniciada());
    // The database must also be gone from the lookup by name, not just from the global reference.
    EXPECT_EQ(TDatabase::find(QStringLiteral("Data_Base")), nullptr);
}
