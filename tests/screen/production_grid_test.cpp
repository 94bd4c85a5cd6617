// The production grid: which events of which day and line it lists, in which order, how it shows
// them, and the error colours of its rows.
#include "data/CatalogoErros.h"
#include "db/TQuery.h"
#include "dialogs/U_MensagemPadrao.h"
#include "fixtures/DbFixture.h"
#include "fixtures/Eventually.h"
#include "fixtures/ModalBox.h"
#include "platform/DateTime.h"
#include "screen/MainTableModel.h"
#include "screen/PainelIndicadores.h"
#include "screen/TelaTeste.h"

#include <QBackingStore>
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

namespace kapro::test {
namespace {

TEST(CorMensagemErro, ColoursRowsByTheCodeAtPositions7To10) {
    const struct {
        Variant mensagem;
        QColor cor;
    } casos[] = {
        {"ERROR_0001: Não leitura de pré-etiqueta na balança", kCorErro9999},
        {"ERROR_0005: Caixa já produzida", kCorErro0005},
        {"ERROR_9999: Erro não identificado", kCorErro9999},
        {"  ERROR_0006: sem ordem  ", kCorErro9999}, // trimmed first
        {"Gerado Lote Entrada", QColor()},
        {"", QColor()},
        {Variant::null(), QColor()},
        {"ERROR_0000", QColor()},
        {"ERROR_ABCD: not a code", QColor()},
        {"Leitura ERROR_0005", QColor()}, // "ERROR" elsewhere: positions 7-10 are "a ER"
    };
    for (const auto& c : casos)
        EXPECT_EQ(corMensagemErro(c.mensagem), c.cor) << c.mensagem.toString().toStdString();
}

TEST(FormatarPeso, UsesTheModuleSeparatorsAndThreeDecimals) {
    EXPECT_EQ(formatarPeso(1234.5), "1.234,500");
    EXPECT_EQ(formatarPeso(-0.25), "-0,250");
    EXPECT_EQ(formatarPeso(0), "0,000");
}

// The grid's columns share its width: their desired widths while they fit beside the message's
// minimum; else each gives up its room above its minimum in proportion, never below it.
TEST(DistribuirLarguras, ColumnsShrinkInProportionToTheirRoomBeforeTheMessageGoesBelowItsMinimum) {
    const struct {
        int disponivel;
        std::vector<int> esperadas; // columns 0, 1 and the elastic 2
    } casos[] = {
        {1000, {300, 200, 500}}, // room to spare: the message takes it
        {700, {300, 200, 200}},  // exactly the minimum left
        {600, {225, 175, 200}},  // 100 px short: 75 from the first (room 150), 25 from the second (room 50)
        {501, {150, 151, 200}},  // one pixel above the minimums: the rounding's pixel from the first
        {400, {150, 150, 200}},  // no room left: the minimums, the message keeps its own
    };
    for (const auto& c : casos)
        EXPECT_EQ(distribuirLarguras({300, 200, 0}, {150, 150, 200}, 2, c.disponivel), c.esperadas)
            << c.disponivel;
}

class GradeTest : public DbFixtureTest {
protected:
    void SetUp() override {
        db.empresa();
        db.parametros();
        linhaA = db.linha({{"descricao", "LINHA A"}});
        linhaB = db.linha({{"descricao", "LINHA B"}});
        hoje = delphiDate(QDate::currentDate());
        db.produto({{"codigo_produto", 4711}, {"descricao", "PICANHA"}, {"tara_producao", 0}});
        const Id pe = db.preEtiqueta({{"id_linha_producao", linhaA}});
        const Id le = db.loteEntrada(
            {{"peso", 1234.5}, {"tara_total", 0.75}, {"quantidade", 3}, {"numero_caixa", "00000077"}});
        evento(linhaA, hoje + 0.30, "Gerado Lote Entrada",
               {{"id_pre_etiqueta", pe}, {"id_lote_entrada", le}});
        evento(linhaA, hoje + 0.40, "ERROR_0005: caixa já utilizada");
        evento(linhaB, hoje + 0.50, "ERROR_0001: sem pré-etiqueta");
        evento(linhaA, hoje - 0.5, "ERROR_0002: ontem");
        evento(Variant::null(), hoje + 0.60, "ERROR_9996: sem linha");
    }

    void evento(const Variant& linha, double criacao, const QString& mensagem, Row extra = {}) {
        Row r{{"id_linha_producao", linha},
              {"data_criacao", Variant::dateTime(criacao)},
              {"mensagem_erro", mensagem},
              {"id_pre_etiqueta", Variant::null()},
              {"id_lote_entrada", Variant::null()}};
        for (auto& [k, v] : extra)
            r[k] = v;
        db.producaoAutomatica(r);
    }

    QStringList mensagens(TF_ProducaoAutomatizada& tela) {
        QStringList m;
        for (int i = 0; i < tela.DS_MainTable->rowCount(); ++i)
            m << tela.DS_MainTable->valor(i, kColunaMensagem).toString();
        return m;
    }

    Id linhaA = 0, linhaB = 0;
    double hoje = 0;
};

TEST_F(GradeTest, RefreshListsTheDaysEventsOfTheLineNewestFirstWithTheirColours) {
    TelaTeste t;
    t.tela->show();
    EXPECT_EQ(t.tela->DS_MainTable->rowCount(), 0); // nothing until the first refresh

    t.escolherLinha("LINHA A");
    t.atualizar();
    MainTableModel& grade = *t.tela->DS_MainTable;
    ASSERT_EQ(mensagens(*t.tela), QStringList({"ERROR_0005: caixa já utilizada", "Gerado Lote Entrada"}));
    EXPECT_EQ(grade.corLinha(0), kCorErro0005);
    EXPECT_FALSE(grade.corLinha(1).isValid());
    EXPECT_EQ(grade.data(grade.index(0, 3), Qt::BackgroundRole).value<QColor>(), kCorErro0005);

    // The recorded box shows its product, weights (gross = net + tare) and box number.
    auto texto = [&](int coluna) { return grade.data(grade.index(1, coluna), Qt::DisplayRole).toString(); };
    EXPECT_EQ(texto(2), "4711");
    EXPECT_EQ(texto(3), "PICANHA");
    EXPECT_EQ(texto(4), "1.235,250");
    EXPECT_EQ(texto(5), "0,750");
    EXPECT_EQ(texto(6), "1.234,500");
    EXPECT_EQ(texto(7), "3");
    EXPECT_EQ(texto(9), "00000077");
    EXPECT_EQ(grade.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "Peso Bruto");

    t.escolherLinha("TODAS");
    t.atualizar();
    EXPECT_EQ(mensagens(*t.tela), QStringList({"ERROR_9996: sem linha", "ERROR_0001: sem pré-etiqueta",
                                               "ERROR_0005: caixa já utilizada", "Gerado Lote Entrada"}));

    // For review under Xvfb: the running screen with coloured rows and the monitor log.
    t.tela->cbMonitorar->click();
    t.tela->btnInicioClick();
    t.tela->Monitoragem("Inicia While");
    ASSERT_EVENTUALLY_EQ(t.tela->edtprogresso->text(), QString("ERP Disponível - Aguardando..."));
    screenshot(t.tela.data(), "production_screen_running");
    t.tela->btnInicioClick();
    ASSERT_EVENTUALLY_EQ(t.tela->threadsVivas(), 0);

    // A new date shows nothing new until the refresh button is pressed.
    t.tela->cxDateEdit1->setDate(QDate::currentDate().addDays(-1));
    EXPECT_EQ(grade.rowCount(), 4);
    t.atualizar();
    EXPECT_EQ(mensagens(*t.tela), QStringList({"ERROR_0002: ontem"}));
}

// After a recorded event the grid gets the rows recorded since it was loaded, on top, exactly as a
// refresh shows them, without reading the day again; a grid loaded for another line is refreshed.
TEST_F(GradeTest, EventsAfterTheRefreshAreAddedOnTopAsTheRefreshShowsThem) {
    TelaTeste t;
    t.tela->show();
    MainTableModel& grade = *t.tela->DS_MainTable;
    int recargas = 0;
    QObject::connect(&grade, &QAbstractItemModel::modelReset, [&] { ++recargas; });
    const auto linhas = [&] {
        std::vector<std::vector<QString>> todas;
        for (int r = 0; r < grade.rowCount(); ++r) {
            todas.emplace_back();
            for (int c = 0; c < grade.columnCount(); ++c)
                todas.back().push_back(grade.data(grade.index(r, c), Qt::DisplayRole).toString());
        }
        return todas;
    };

    t.escolherLinha("LINHA A");
    t.acrescentar(); // not loaded yet: a refresh
    EXPECT_EQ(recargas, 1);
    ASSERT_EQ(grade.rowCount(), 2);

    for (int caixa = 1; caixa <= 2; ++caixa) { // the second box after the first
        const Id pe = db.preEtiqueta({{"id_linha_producao", linhaA}});
        const Id le = db.loteEntrada({{"peso", 20.0 + caixa}, {"tara_total", 0.5}, {"quantidade", 4}});
        evento(linhaA, hoje + 0.70 + caixa / 100.0, "Gerado Lote Entrada",
               {{"id_pre_etiqueta", pe}, {"id_lote_entrada", le}});
        evento(linhaB, hoje + 0.71 + caixa / 100.0, "ERROR_0001: outra linha");
        evento(linhaA, hoje + 0.72 + caixa / 100.0, QStringLiteral("ERROR_0005: caixa %1").arg(caixa));
        recargas = 0;
        t.acrescentar();
        EXPECT_EQ(recargas, 0) << "box " << caixa;
        ASSERT_EQ(grade.rowCount(), 2 + 2 * caixa);
        EXPECT_EQ(grade.valor(0, kColunaMensagem).toString(),
                  QStringLiteral("ERROR_0005: caixa %1").arg(caixa));
        EXPECT_EQ(grade.corLinha(0), kCorErro0005);
        const auto acrescentadas = linhas();
        t.atualizar();
        EXPECT_EQ(linhas(), acrescentadas) << "box " << caixa;
    }

    t.acrescentar(); // nothing new
    EXPECT_EQ(grade.rowCount(), 6);
    recargas = 0;
    t.escolherLinha("TODAS"); // choosing a line reloads the grid
    EXPECT_EQ(recargas, 1);
    EXPECT_EQ(grade.rowCount(), 10);
    t.acrescentar();
    EXPECT_EQ(recargas, 1);
    t.escolherLinha("LINHA B");
    EXPECT_EQ(mensagens(*t.tela), QStringList({"ERROR_0001: outra linha", "ERROR_0001: outra linha",
                                               "ERROR_0001: sem pré-etiqueta"}));
}

// Events whose transaction committed after newer ones (two stations on one line, a slow commit)
// still reach the grid and the line figures, where a refresh shows them; events already shown are
// not added twice.
TEST_F(GradeTest, AnEventCommittedAfterNewerOnesStillReachesTheGridAndTheFigures) {
    TelaTeste t;
    t.tela->show();
    t.escolherLinha("LINHA A");
    t.tela->cbIndicadores->click();
    t.esperarConsultas();
    const auto comId = [&](std::int64_t id, const QString& mensagem) {
        db.producaoAutomatica({{"id_producao_automatica", id},
                               {"id_linha_producao", linhaA},
                               {"data_criacao", Variant::dateTime(hoje + 0.9)},
                               {"mensagem_erro", mensagem}});
    };
    const struct {
        std::int64_t id;
        const char* mensagem;
    } chegadas[] = {{1000, "ERROR_0008: primeira"},
                    {1005, "ERROR_0008: segunda"},
                    {1003, "ERROR_0009: atrasada"}, // drew its id before 1005, committed after
                    {1001, "ERROR_0009: mais atrasada"}};
    for (const auto& c : chegadas) {
        comId(c.id, QString::fromUtf8(c.mensagem));
        t.acrescentar();
        t.acrescentar(); // a second look adds nothing twice
    }
    const QStringList acrescentadas = mensagens(*t.tela);
    EXPECT_EQ(acrescentadas.mid(0, 4), QStringList({"ERROR_0008: segunda", "ERROR_0009: atrasada",
                                                    "ERROR_0009: mais atrasada", "ERROR_0008: primeira"}));
    QStringList contagens; // the figures' line of each code: "ERROR_0008 ...: 2"
    for (int i = 0; i < t.tela->pnlIndicadores->lstErros->count(); ++i) {
        const QString texto = t.tela->pnlIndicadores->lstErros->item(i)->text();
        contagens << texto.left(10) + texto.mid(texto.lastIndexOf(u':'));
    }
    EXPECT_EQ(contagens, QStringList({"ERROR_0005: 1", "ERROR_0008: 2", "ERROR_0009: 2"}));
    t.atualizar();
    EXPECT_EQ(mensagens(*t.tela), acrescentadas);
}

// What the screen shows of a widget: its pixels in the window's backing store, where the view moves
// the rows it has drawn when rows come on top.
QImage mostrado(QWidget& w) {
    const auto* janela = dynamic_cast<const QImage*>(w.window()->backingStore()->paintDevice());
    if (!janela)
        return {};
    return janela->copy(QRect(w.mapTo(w.window(), QPoint()), w.size())).convertToFormat(QImage::Format_RGB32);
}

// Boxes recorded while the grid is in view: the screen shows, pixel for pixel, what painting the whole
// grid afresh shows (rows moved down, the new ones on top in their colours), the operator's selected
// row stays selected and current, and under an error filter exactly the other rows are hidden; the
// first box and the second after it, at the top of the grid, scrolled down a page, and with only one
// error's rows shown.
TEST_F(GradeTest, RowsOnTopShowAsAFreshPaintAndTheOperatorsRowStaysSelected) {
    for (int i = 0; i < 40; ++i)
        evento(linhaA, hoje + 0.01 + i / 10000.0,
               i % 3 ? "ERROR_0001: sem pré-etiqueta" : "Gerado Lote Entrada");
    const struct {
        int rolagem;
        const char* filtro;
        int escolhida; // the row the operator selects
    } casos[] = {{0, "", 2}, {5, "", 7}, {0, "ERROR_0005", 0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << "scrolled " << c.rolagem << ", filter '" << c.filtro << "'");
        TelaTeste t;
        t.tela->show();
        t.tela->setWindowState(Qt::WindowNoState);
        t.tela->resize(1100, 600);
        t.escolherLinha("LINHA A");
        t.atualizar();
        t.tela->filtrarErro(c.filtro);
        QTableView* grade = t.tela->cxGrid1DBTableView1;
        const MainTableModel& modelo = *t.tela->DS_MainTable;
        grade->verticalScrollBar()->setValue(c.rolagem);
        int escolhida = c.escolhida;
        while (grade->isRowHidden(escolhida))
            ++escolhida;
        grade->selectRow(escolhida);
        const Variant id = modelo.idLinha(escolhida);
        QTest::qWait(50); // the view lays out and paints from the event loop
        ASSERT_FALSE(mostrado(*grade->viewport()).isNull());

        for (int caixa = 1; caixa <= 2; ++caixa) {
            evento(linhaA, hoje + 0.80 + caixa / 100.0, "Gerado Lote Entrada");
            evento(linhaA, hoje + 0.81 + caixa / 100.0, QStringLiteral("ERROR_0005: caixa %1").arg(caixa));
            t.acrescentar();
            QTest::qWait(50);
            const int linha = grade->currentIndex().row();
            EXPECT_EQ(modelo.idLinha(linha), id) << "box " << caixa;
            EXPECT_EQ(grade->selectionModel()->selectedRows(), QModelIndexList{modelo.index(linha, 0)});
            for (int r = 0; r < modelo.rowCount(); ++r)
                EXPECT_EQ(grade->isRowHidden(r),
                          !modelo.valor(r, kColunaMensagem).toString().startsWith(QLatin1String(c.filtro)))
                    << "box " << caixa << ", row " << r;
            EXPECT_EQ(mostrado(*grade->viewport()),
                      grade->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32))
                << "box " << caixa;
        }
    }
}

// Whether every widget shown inside the window lies wholly inside it, and every cell of the grid's
// rows in view shows its whole text: inside the grid, each word within its column, the text wrapped
// at the cell's width no taller than the row (measured here by the font metrics, not by the grid).
void verificarTudoVisivel(TF_ProducaoAutomatizada& tela, bool comLinhas) {
    const QRect janela = tela.rect();
    for (const QWidget* w : tela.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow())
            continue;
        EXPECT_TRUE(janela.contains(QRect(w->mapTo(&tela, QPoint()), w->size())))
            << w->metaObject()->className() << " at " << w->mapTo(&tela, QPoint()).x() << ","
            << w->mapTo(&tela, QPoint()).y() << " " << w->width() << "x" << w->height();
    }
    QTableView* grade = tela.cxGrid1DBTableView1;
    const QAbstractItemModel& modelo = *grade->model();
    const QFontMetrics fonte(grade->font());
    const int margem = grade->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grade) + 1;
    const QRect vista = grade->viewport()->rect();
    int linhasVistas = 0;
    for (int r = std::max(0, grade->rowAt(0)); r < modelo.rowCount(); ++r) {
        if (grade->rowViewportPosition(r) + grade->rowHeight(r) > vista.height())
            break;
        ++linhasVistas;
        for (int c = 0; c < modelo.columnCount(); ++c) {
            const QString texto = modelo.data(modelo.index(r, c), Qt::DisplayRole).toString();
            const QRect celula = grade->visualRect(modelo.index(r, c));
            const QRect util = celula.adjusted(margem, 0, -margem, 0); // the cell less the grid line
            const std::string onde = std::string(kColunasGrade[c].titulo) + ", row " + std::to_string(r) +
                                     ": " + texto.toStdString();
            EXPECT_TRUE(vista.contains(celula))
                << onde << " " << celula.x() << "+" << celula.width() << " in " << vista.width();
            for (const QString& palavra : texto.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                EXPECT_LE(fonte.horizontalAdvance(palavra), util.width()) << onde;
            EXPECT_LE(fonte.boundingRect(QRect(0, 0, util.width(), 10000), Qt::TextWordWrap, texto).height(),
                      util.height())
                << onde;
        }
    }
    EXPECT_EQ(linhasVistas > 0, comLinhas);
}

// The screen on a 1024 x 768 panel PC, a 1366 x 768 laptop and a 1920 x 1080 monitor (the window
// maximised on each), with a demo day's rows: the demo's longest product description, its box
// numbers, the longest messages a reading records. Every cell shows its whole text (the message
// wraps, and so does a column the grid had to narrow), no widget leaves the window; at each size
// idle, then after a run with errors. A grid too narrow even for that cuts a text and shows it whole
// in the cell's tooltip.
// The server goes silent (its process for the screen's session stopped: no answer and no refusal)
// while the operator asks for something of it: the screen's event loop keeps turning, and what was
// asked for comes once the server answers again. Each row: what is asked while silent, what the
// screen shows meanwhile, what it shows once the server answered.
TEST_F(GradeTest, ASilentServerNeverHoldsTheScreenAndWhatWasAskedComesWhenItAnswers) {
    if (!onServer())
        GTEST_SKIP() << "a server's process to stop";
    QStringList avisos; // the message boxes shown
    const struct {
        const char* nome;
        std::function<void(TelaTeste&)> pedir;
        std::function<void(TelaTeste&)> aoSilencio; // what the screen shows while the server is silent
        std::function<void(TelaTeste&)> depois;     // ... and once it answered
    } casos[] = {
        {"a box recorded and the operator's refresh",
         [this](TelaTeste& t) {
             t.tela->AtualizarGrade();
             t.tela->btnatualizarClick();
         },
         [this](TelaTeste& t) {
             EXPECT_EQ(mensagens(*t.tela), QStringList({"ERROR_0005: caixa já utilizada",
                                                        "Gerado Lote Entrada"})); // nothing came meanwhile
             EXPECT_TRUE(t.tela->consultando());
         },
         [this](TelaTeste& t) {
             t.esperarConsultas();
             EXPECT_EQ(mensagens(*t.tela),
                       QStringList({"ERROR_0005: depois do silêncio", "ERROR_0005: caixa já utilizada",
                                    "Gerado Lote Entrada"}));
         }},
        {"a reprint, asked twice, of a row without a box",
         [&avisos](TelaTeste& t) {
             whenModal([&avisos](QWidget* w) {
                 if (auto* m = qobject_cast<TF_MensagemPadrao*>(w))
                     avisos << m->lblMsg->text();
                 w->close();
             });
             t.tela->cxGrid1DBTableView1->selectRow(0); // "ERROR_0005: caixa já utilizada"
             t.tela->btnReimprimirClick();
             t.tela->btnReimprimirClick();
         },
         [&avisos](TelaTeste& t) {
             EXPECT_TRUE(t.tela->reimpressaoEmAndamento());
             EXPECT_FALSE(t.tela->btnReimprimir->isEnabled());
             EXPECT_TRUE(avisos.isEmpty());
         },
         [&avisos](TelaTeste& t) {
             KAPRO_ASSERT_EVENTUALLY_MS(!t.tela->reimpressaoEmAndamento(), 30000);
             EXPECT_EQ(avisos, QStringList{"Este registro não tem caixa para reimprimir!"});
             EXPECT_TRUE(t.tela->btnReimprimir->isEnabled());
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        avisos.clear();
        TelaTeste t;
        t.tela->show();
        t.escolherLinha("LINHA A");
        const qint64 pid = db.scalar("select pg_backend_pid() from dual").toInt64();
        evento(linhaA, hoje + 0.80, "ERROR_0005: depois do silêncio");
        ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
        const auto retomar = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });
        // Should the screen hang after all, the server answers again a while later and the gap shows it.
        QProcess::startDetached(
            QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("sleep 8; kill -CONT %1 2>/dev/null").arg(pid)});

        QElapsedTimer relogio;
        qint64 maiorIntervalo = 0;
        QTimer tique;
        tique.setInterval(20);
        QObject::connect(&tique, &QTimer::timeout,
                         [&] { maiorIntervalo = std::max(maiorIntervalo, relogio.restart()); });
        relogio.start();
        tique.start();
        c.pedir(t);
        QTest::qWait(3000);
        tique.stop();
        EXPECT_LT(maiorIntervalo, 1000) << "the UI thread waited on the silent server";
        c.aoSilencio(t);

        ::kill(pid_t(pid), SIGCONT);
        c.depois(t);
    }
}

TEST_F(GradeTest, EveryCellShowsItsWholeTextAtThePanelAndMonitorSizes) {
    db.produto({{"codigo_produto", 30100}, {"descricao", "COSTELA BOVINA CONGELADA EXPORTAÇÃO"}});
    const Id pe = db.preEtiqueta({{"id_pre_etiqueta", Variant(std::int64_t{9000000041})}});
    const Id le = db.loteEntrada({{"peso", 20.45},
                                  {"tara_total", 0.8},
                                  {"quantidade", 12},
                                  {"numero_caixa", "00000002007"},
                                  {"id_tabela_pcp", 100123}});
    QString maisLonga;
    for (const ErrorCatalogueEntry& e : errorCatalogue())
        if (leitura::erroLeitura(QString::fromLatin1(e.codigo)).size() > maisLonga.size())
            maisLonga = leitura::erroLeitura(QString::fromLatin1(e.codigo));
    const QStringList mensagensDia = {
        maisLonga,
        QStringLiteral("ERROR_0022: Operação não permitida! A O.P ( 100123 ), falta pesar 1.234,50 Kg, é "
                       "necessário concluir a mesma!"),
        leitura::erroLeitura("ERROR_0004"), leitura::erroLeitura("ERROR_0005"),
        leitura::erroLeitura("ERROR_0018")};
    for (int i = 0; i < mensagensDia.size(); ++i)
        evento(linhaA, hoje + 0.95 - i / 100.0, mensagensDia[i]);
    evento(linhaA, hoje + 0.99, "Gerado Lote Entrada", {{"id_pre_etiqueta", pe}, {"id_lote_entrada", le}});
    for (int i = 0; i < 20; ++i) // the run's events draw their ids after the fixture's
        db.scalar(QStringLiteral("select kapro_pcp.sq_producao_automatica.nextval from dual"));

    const QSize tamanhos[] = {{1024, 768}, {1366, 768}, {1920, 1080}};
    for (const QSize& tamanho : tamanhos) {
        const QString nome =
            QStringLiteral("production_screen_%1x%2").arg(tamanho.width()).arg(tamanho.height());
        SCOPED_TRACE(nome.toStdString());
        // The run reads two misread pre-labels, then waits.
        std::atomic<int> leituras{0};
        TelaTeste t([&leituras](TThreadLeitura& thread) {
            return leituras++ < 2 ? QStringLiteral("1023400XX?X?XX?XX?11206%12345g") : esperarParada(thread);
        });
        t.tela->show();
        t.tela->setWindowState(Qt::WindowNoState);
        t.tela->resize(tamanho);
        QCoreApplication::processEvents();
        verificarTudoVisivel(*t.tela, false);
        screenshot(t.tela.data(), nome + QStringLiteral("_idle"));

        // A misread pre-label's row names no line: "TODAS" lists it.
        t.escolherLinha("TODAS");
        t.tela->cbIndicadores->click();
        t.esperarConsultas();
        const int antes = t.tela->DS_MainTable->rowCount();
        t.tela->btnInicioClick();
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.tela->DS_MainTable->rowCount() == antes + 2; }));
        t.tela->btnInicioClick();
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.tela->threadsVivas() == 0; }));
        QCoreApplication::processEvents();
        verificarTudoVisivel(*t.tela, true);
        screenshot(t.tela.data(), nome + QStringLiteral("_errors"));
    }

    TelaTeste t;
    t.tela->show();
    t.tela->setWindowState(Qt::WindowNoState);
    t.tela->resize(640, 480);
    t.escolherLinha("LINHA A");
    QCoreApplication::processEvents();
    GradeProducao* grade = t.tela->cxGrid1DBTableView1;
    const MainTableModel& modelo = *t.tela->DS_MainTable;
    const auto dica = [&](int linha, int coluna) {
        const QModelIndex celula = modelo.index(linha, coluna);
        const QPoint ponto = grade->visualRect(celula).intersected(grade->viewport()->rect()).center();
        QHelpEvent evento(QEvent::ToolTip, ponto, grade->viewport()->mapToGlobal(ponto));
        QCoreApplication::sendEvent(grade->viewport(), &evento);
    };
    int cortada = -1;
    for (int r = 0; r < modelo.rowCount() && cortada < 0; ++r)
        if (!grade->textoInteiro(modelo.index(r, kColunaMensagem)))
            cortada = r;
    ASSERT_GE(cortada, 0);
    dica(cortada, kColunaMensagem);
    EXPECT_EQ(QToolTip::text(), modelo.valor(cortada, kColunaMensagem).toString());
    dica(0, kColunaProduto); // fits
    ASSERT_EVENTUALLY(QToolTip::text().isEmpty());
}

// The grid's own delegate paints each cell as the standard one does: texts aligned left and right,
// coloured rows, the selected row and a wrapped message.
TEST_F(GradeTest, CellsPaintAsTheStandardDelegatePaintsThem) {
    TelaTeste t;
    t.tela->show();
    t.tela->setWindowState(Qt::WindowNoState);
    t.tela->resize(1100, 600);
    evento(linhaA, hoje + 0.9, leitura::erroLeitura("ERROR_0017"));
    t.escolherLinha("TODAS");
    t.atualizar();
    QTableView* grade = t.tela->cxGrid1DBTableView1;
    grade->selectRow(1);
    QCoreApplication::processEvents();
    ASSERT_GT(grade->fontMetrics().horizontalAdvance(mensagens(*t.tela).first()),
              grade->columnWidth(kColunaMensagem)); // wrapped
    const auto pintura = [&] { return grade->viewport()->grab().toImage(); };
    const QImage propria = pintura();
    QStyledItemDelegate padrao;
    QAbstractItemDelegate* delegado = grade->itemDelegate();
    grade->setItemDelegate(&padrao);
    const QImage doEstilo = pintura();
    grade->setItemDelegate(delegado);
    EXPECT_EQ(propria, doEstilo);
}

} // namespace
} // namespace kapro::test
