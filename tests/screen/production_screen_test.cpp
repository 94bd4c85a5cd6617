// The production screen's states, start and stop (button, F10), the restart timer and closing
// while a run is finishing.
#include "data/TsiLangDispatcher.h"
#include "db/TQuery.h"
#include "dialogs/U_MensagemPadrao.h"
#include "fixtures/DbFixture.h"
#include "fixtures/Eventually.h"
#include "fixtures/ModalBox.h"
#include "platform/Identificacao.h"
#include "platform/UiThread.h"
#include "screen/MainTableModel.h"
#include "screen/PainelIndicadores.h"
#include "screen/TelaTeste.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

namespace kapro::test {
namespace {

QColor corPainel(QWidget* w) {
    return w->palette().color(QPalette::Window);
}
QColor corTexto(QLineEdit* w) {
    return w->palette().color(QPalette::Text);
}

class ProducaoAutomatizadaTest : public DbFixtureTest {
protected:
    void SetUp() override {
        db.empresa();
        db.parametros();
        db.linha({{"descricao", "LINHA A"}, {"imprime_etiqueta_erro", 0}});
        db.linha({{"descricao", "LINHA B"}});
    }

    void mostrar(TelaTeste& t) {
        t.tela->show();
        ASSERT_TRUE(t.tela->isVisible());
    }
};

TEST_F(ProducaoAutomatizadaTest, ShowListsTheUsersLinesAndStaysNotReadyUntilOneIsChosen) {
    TelaTeste t;
    mostrar(t);
    // The test screen (800 x 600) is smaller than the form: the window opens maximised.
    EXPECT_TRUE(t.tela->windowState() & Qt::WindowMaximized);
    QComboBox* linhas = t.tela->DBLookupComboBox1;
    ASSERT_EQ(linhas->count(), 3);
    EXPECT_EQ(linhas->itemText(0), "LINHA A");
    EXPECT_EQ(linhas->itemText(1), "LINHA B");
    EXPECT_EQ(linhas->itemText(2), "TODAS");
    EXPECT_TRUE(linhas->currentText().isEmpty());
    EXPECT_FALSE(t.tela->edtestacao->text().isEmpty());
    EXPECT_EQ(t.tela->cxDateEdit1->date(), QDate::currentDate());
    EXPECT_EQ(t.tela->windowTitle(),
              "Produção Automática - Conexão Balança/Leitor Serial - versão " + versaoSoftware());
    EXPECT_EQ(t.tela->edtprogresso->text(), "Aguardando iniciar o processo...");
    EXPECT_FALSE(t.tela->pnInicio->isEnabled());
    EXPECT_EQ(corPainel(t.tela->pnInicio), kCorInicioBloqueado);

    // F10 with the start button disabled does nothing, wherever the focus is.
    QTest::keyClick(t.tela->cxGrid1DBTableView1, Qt::Key_F10);
    QTest::keyClick(t.tela.data(), Qt::Key_F10);
    EXPECT_EQ(t.threadsCriadas, 0);
    EXPECT_EQ(t.tela->btnInicio->text(), "Iniciar");

    t.escolherLinha("TODAS");
    EXPECT_TRUE(t.tela->pnInicio->isEnabled());
    EXPECT_EQ(corPainel(t.tela->pnInicio), kCorInicioIniciar);
}

// Start and stop change what the title bar offers on the same native window: its size, its state
// and the tooltips of its controls stay.
TEST_F(ProducaoAutomatizadaTest, F10StartsAndStopsARunWithTheStateColours) {
    TelaTeste t;
    mostrar(t);
    t.escolherLinha("LINHA A");
    t.tela->setWindowState(Qt::WindowNoState);
    t.tela->resize(1100, 700);
    const WId janela = t.tela->winId();
    const QWindow* nativa = t.tela->windowHandle();
    const auto mesmaJanela = [&] {
        EXPECT_EQ(t.tela->winId(), janela);
        EXPECT_EQ(t.tela->windowHandle(), nativa);
        EXPECT_EQ(t.tela->size(), QSize(1100, 700));
        EXPECT_TRUE(t.tela->isVisible());
        EXPECT_EQ(t.tela->windowHandle()->flags(), t.tela->windowFlags());
        EXPECT_EQ(t.tela->btnatualizar->toolTip(), "Atualiza Informações");
    };

    QTest::keyClick(t.tela->cxGrid1DBTableView1, Qt::Key_F10, Qt::ControlModifier);
    ASSERT_EQ(t.threadsCriadas, 1);
    ASSERT_NE(t.tela->ThreadLeitura(), nullptr);
    EXPECT_EQ(t.tela->btnInicio->text(), "Parar");
    EXPECT_EQ(corPainel(t.tela->pnInicio), kCorInicioParar);
    EXPECT_FALSE(t.tela->DBLookupComboBox1->isEnabled());
    EXPECT_FALSE(t.tela->cxDateEdit1->isEnabled());
    EXPECT_FALSE(t.tela->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(t.tela->windowFlags() & Qt::WindowMaximizeButtonHint);
    mesmaJanela();
    EXPECT_TRUE(t.timer->ativo());
    EXPECT_EQ(t.timer->intervalo(), 1500000);
    ASSERT_EVENTUALLY_EQ(t.tela->edtprogresso->text(), QString("ERP Disponível - Aguardando..."));

    QTest::keyClick(t.tela.data(), Qt::Key_F10);
    EXPECT_EQ(t.tela->btnInicio->text(), "Iniciar");
    EXPECT_EQ(corPainel(t.tela->pnInicio), kCorInicioIniciar);
    EXPECT_TRUE(t.tela->DBLookupComboBox1->isEnabled());
    EXPECT_TRUE(t.tela->windowFlags() & Qt::WindowCloseButtonHint);
    mesmaJanela();
    EXPECT_FALSE(t.timer->ativo());
    ASSERT_EVENTUALLY_EQ(t.tela->threadsVivas(), 0);
    EXPECT_EQ(t.tela->ThreadLeitura(), nullptr);
    EXPECT_EQ(t.tela->edtprogresso->text(), "Parado");
    EXPECT_EQ(db.count("kapro_pcp.producao_automatica"), 0);
}

// F1, wherever the focus is, shows the software's identification: the version and the SHA-256 of the
// file the screen's code was loaded from (here the test program; in a station the module library).
TEST_F(ProducaoAutomatizadaTest, F1ShowsTheVersionAndTheSha256OfTheLoadedModule) {
    QFile programa(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(programa.open(QIODevice::ReadOnly));
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(programa.readAll(), QCryptographicHash::Sha256).toHex());
    TelaTeste t;
    mostrar(t);
    for (QWidget* foco :
         {static_cast<QWidget*>(t.tela.data()), static_cast<QWidget*>(t.tela->cxGrid1DBTableView1)}) {
        QString texto;
        whenModal([&](QWidget* w) {
            auto* caixa = qobject_cast<TF_MensagemPadrao*>(w);
            ASSERT_NE(caixa, nullptr);
            texto = caixa->lblMsg->text();
            caixa->btnOk->click();
        });
        QTest::keyClick(foco, Qt::Key_F1);
        // The box breaks its lines where it needs to.
        EXPECT_TRUE(texto.simplified().contains("Versão " + versaoSoftware())) << texto.toStdString();
        EXPECT_TRUE(texto.simplified().contains("SHA-256: " + digest)) << texto.toStdString();
    }
    EXPECT_EQ(t.threadsCriadas, 0); // F1 is not F10
}

TEST_F(ProducaoAutomatizadaTest, ReturnAndEnterInAnyInputNeitherStartNorStop) {
    TelaTeste t;
    mostrar(t);
    t.escolherLinha("LINHA A");
    QList<QWidget*> entradas{t.tela.data()};
    for (QWidget* w : t.tela->findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus && w->isVisible())
            entradas << w;
    ASSERT_GE(entradas.size(), 6); // line, date, start, progress, grid, monitor option...
    const auto teclar = [&] {
        for (QWidget* w : entradas)
            for (Qt::Key tecla : {Qt::Key_Return, Qt::Key_Enter}) {
                w->setFocus();
                QTest::keyClick(w, tecla);
            }
    };

    teclar();
    EXPECT_EQ(t.threadsCriadas, 0);
    EXPECT_EQ(t.tela->btnInicio->text(), "Iniciar");

    QTest::keyClick(t.tela->cxGrid1DBTableView1, Qt::Key_F10);
    ASSERT_EQ(t.tela->btnInicio->text(), "Parar");
    teclar();
    EXPECT_EQ(t.threadsCriadas, 1);
    EXPECT_EQ(t.tela->btnInicio->text(), "Parar");

    QTest::mouseClick(t.tela->btnInicio, Qt::LeftButton); // the button still stops
    EXPECT_EQ(t.tela->btnInicio->text(), "Iniciar");
    ASSERT_EVENTUALLY_EQ(t.tela->threadsVivas(), 0);
}

TEST_F(ProducaoAutomatizadaTest, ProgressTextIsRedOnlyWhenExactlyParado) {
    TelaTeste t;
    const struct {
        const char* texto;
        QColor cor;
    } casos[] = {{"Parado", QColor(255, 0, 0)},
                 {"Aguardando a pesagem...", QColor(Qt::black)},
                 {"parado", QColor(Qt::black)},
                 {"Parado ", QColor(Qt::black)}};
    for (const auto& c : casos) {
        t.tela->edtprogresso->setText(QString::fromUtf8(c.texto));
        EXPECT_EQ(corTexto(t.tela->edtprogresso), c.cor) << c.texto;
    }
}

TEST_F(ProducaoAutomatizadaTest, RestartTimerReplacesTheThreadAndKeepsRunning) {
    TelaTeste t;
    mostrar(t);
    t.escolherLinha("LINHA A");
    t.tela->btnInicioClick();
    TThreadLeitura* primeira = t.tela->ThreadLeitura();
    ASSERT_NE(primeira, nullptr);

    t.timer->disparar();
    EXPECT_EQ(t.threadsCriadas, 2);
    TThreadLeitura* segunda = t.tela->ThreadLeitura();
    EXPECT_NE(segunda, nullptr);
    EXPECT_NE(segunda, primeira);
    EXPECT_EQ(t.tela->btnInicio->text(), "Parar");
    EXPECT_TRUE(t.timer->ativo());

    // The old thread ends in the background; its end leaves the new run alone.
    ASSERT_EVENTUALLY_EQ(t.tela->threadsVivas(), 1);
    EXPECT_EQ(t.tela->ThreadLeitura(), segunda);
    EXPECT_EQ(t.tela->btnInicio->text(), "Parar");
    EXPECT_FALSE(segunda->terminated());

    t.tela->btnInicioClick();
    ASSERT_EVENTUALLY_EQ(t.tela->threadsVivas(), 0);
}

TEST_F(ProducaoAutomatizadaTest, ClosingWhileAThreadFinishesWaitsAndDeliversItsCalls) {
    std::atomic<bool> esperando{false};
    std::atomic<bool> terminou{false};
    // The thread's last step needs the UI thread (as closing a port does) after the close began.
    TelaTeste t([&](TThreadLeitura& thread) {
        esperando = true;
        esperarParada(thread);
        runOnUiThread([] {});
        terminou = true;
        return QString();
    });
    mostrar(t);
    t.escolherLinha("LINHA A");
    t.tela->btnInicioClick();
    ASSERT_EQ(t.tela->threadsVivas(), 1);
    ASSERT_EVENTUALLY(esperando.load()); // the run is inside its wait for a reading

    t.tela->close();
    EXPECT_TRUE(terminou);
    ASSERT_EVENTUALLY(t.tela.isNull()); // freed on close
}

TEST_F(ProducaoAutomatizadaTest, AnUnexpectedErrorOfTheRunReturnsTheScreenToReady) {
    TelaTeste t([](TThreadLeitura&) -> QString { throw std::runtime_error("falha do teste"); });
    mostrar(t);
    t.tela->cbMonitorar->click();
    t.escolherLinha("LINHA A");
    t.tela->btnInicioClick();
    ASSERT_EVENTUALLY_EQ(t.tela->threadsVivas(), 0);
    EXPECT_TRUE(t.tela->vErroThread);
    EXPECT_EQ(t.tela->btnInicio->text(), "Iniciar");
    EXPECT_EQ(t.tela->edtprogresso->text(), "Parado");
    EXPECT_FALSE(t.timer->ativo());
    EXPECT_EQ(t.tela->ThreadLeitura(), nullptr);
    EXPECT_TRUE(t.tela->MainTable->active()); // the error row is listed
    ASSERT_EVENTUALLY(
        t.tela->mmMonitorar->toPlainText().contains("ERRO: \"except on E : Exception do\"falha do teste"));
}

TEST_F(ProducaoAutomatizadaTest, MonitorLogIsTimeStampedAndBounded) {
    TelaTeste t;
    t.tela->cbMonitorar->click();
    t.tela->Monitoragem("Inicia While");
    ASSERT_EVENTUALLY(!t.tela->mmMonitorar->toPlainText().isEmpty());
    const QString linha = t.tela->mmMonitorar->toPlainText();
    EXPECT_TRUE(QDateTime::fromString(linha.left(19), "dd/MM/yyyy hh:mm:ss").isValid())
        << linha.toStdString();
    EXPECT_TRUE(linha.endsWith(": Inicia While"));

    for (int i = 0; i < TF_ProducaoAutomatizada::kMaxLinhasMonitor + 10; ++i)
        t.tela->Monitoragem(QString::number(i));
    ASSERT_EVENTUALLY(t.tela->mmMonitorar->toPlainText().endsWith(
        QString::number(TF_ProducaoAutomatizada::kMaxLinhasMonitor + 9)));
    EXPECT_EQ(t.tela->mmMonitorar->blockCount(), TF_ProducaoAutomatizada::kMaxLinhasMonitor);

    // Hidden, the log keeps nothing (showing it again clears it anyway).
    t.tela->cbMonitorar->click();
    t.tela->Monitoragem("oculta");
    QCoreApplication::processEvents();
    EXPECT_FALSE(t.tela->mmMonitorar->toPlainText().endsWith("oculta"));
}

// What the screen's own widgets say, widget by widget: texts, tooltips, the window title, the grid's
// titles. The line names (from the database) and the workstation name are not the screen's own.
std::map<QString, QString> textosProprios(TF_ProducaoAutomatizada& tela) {
    std::map<QString, QString> textos;
    const auto guardar = [&](const QObject* dono, const char* qual, const QString& texto) {
        if (!texto.isEmpty())
            textos[QStringLiteral("%1 %2").arg(quintptr(dono)).arg(QLatin1String(qual))] = texto;
    };
    guardar(&tela, "title", tela.windowTitle());
    for (const QWidget* w : tela.findChildren<QWidget*>()) {
        if (w == tela.edtestacao || w->parent() == tela.DBLookupComboBox1 || w->parent() == tela.cxDateEdit1)
            continue;
        guardar(w, "tooltip", w->toolTip());
        if (const auto* rotulo = qobject_cast<const QLabel*>(w))
            guardar(w, "text", rotulo->text());
        if (const auto* botao = qobject_cast<const QAbstractButton*>(w))
            guardar(w, "text", botao->text());
        if (const auto* edicao = qobject_cast<const QLineEdit*>(w))
            guardar(w, "text", edicao->text());
        for (const QAction* acao : w->actions())
            guardar(acao, "text", acao->text());
    }
    const QAbstractItemModel& grade = *tela.DS_MainTable;
    for (int c = 0; c < grade.columnCount(); ++c)
        guardar(&grade, kColunasGrade[c].campo,
                grade.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    return textos;
}

// LANGUAGE 3 and 2 as DBSync sets them: no text of the screen's own stays Portuguese ("F10" is the
// same in every language, a few words the same in Spanish), the lines from the database stay as stored; back
// to LANGUAGE 1, every text is the Portuguese one again.
TEST_F(ProducaoAutomatizadaTest, InEnglishAndSpanishNoneOfTheScreensOwnTextsStaysPortuguese) {
    TelaTeste t;
    mostrar(t);
    t.escolherLinha("LINHA A");
    t.tela->cbIndicadores->click();
    t.esperarConsultas();
    const std::map<QString, QString> portugues = textosProprios(*t.tela);
    ASSERT_GT(portugues.size(), 30u);
    TsiLangDispatcher idioma;
    const QStringList mesmasEmEspanhol = {"Iniciar", "Indicadores",   "Registro",
                                          "Tara",    "Mostrar todas", "Verificar etiqueta"};
    const struct {
        int linguagem;
        const char* iniciar;
        const char* titulo;
    } casos[] = {{3, "Start", "Automatic production - Scale/serial reader connection - version "},
                 {2, "Iniciar", "Producción automática - Conexión balanza/lector serie - versión "}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linguagem);
        idioma.setActiveLanguage(c.linguagem);
        QCoreApplication::processEvents();
        EXPECT_EQ(t.tela->btnInicio->text(), c.iniciar);
        EXPECT_EQ(t.tela->windowTitle(), c.titulo + versaoSoftware());
        EXPECT_EQ(t.tela->DBLookupComboBox1->currentText(), "LINHA A");
        const std::map<QString, QString> traduzidos = textosProprios(*t.tela);
        for (const auto& [onde, texto] : portugues) {
            if (texto == u"F10" || (c.linguagem == 2 && mesmasEmEspanhol.contains(texto)))
                continue;
            EXPECT_NE(traduzidos.at(onde), texto) << onde.toStdString() << ": " << texto.toStdString();
        }
    }
    idioma.setActiveLanguage(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(textosProprios(*t.tela), portugues);
}

} // namespace
} // namespace kapro::test
