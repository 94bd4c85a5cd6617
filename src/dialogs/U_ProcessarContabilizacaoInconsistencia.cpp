/*
 * Lists the accounting inconsistencies found by one query in a grid with a row count, and prints
 * them as a report. The constructor lays out the screen, opens the query and fills the grid; the
 * grid is filled again at each show. Screen and paper share no row data: each reads
 * Q_Inconsistencia through rowsOf when needed, so the query must be open at both moments. The
 * company and period texts are set at construction and copied into the report header when it is
 * generated.
 */
#include "dialogs/U_ProcessarContabilizacaoInconsistencia.h"

#include "data/DatabaseRoutines.h"
#include "dialogs/ErrorHandling.h"
#include "platform/DateTime.h"
#include "platform/Resources.h"
#include "report/Document.h"
#include "report/Output.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kapro {

namespace {
// Plain character pointers let the table be constexpr. Captions hold accents and are read as
// UTF-8, field names as Latin-1.
struct GridColumn {
    const char* caption;
    const char* field;
    int width; // 0: the remaining width
    Qt::Alignment align;
};
// The order here is the column order of the model, and the position also selects the width. The
// column with width 0 has to stay last, since the grid stretches only its last section.
constexpr GridColumn kColumns[] = {
    {"Empresa", "CODIGO_EMPRESA", 76, Qt::AlignRight},
    {"Data", "DATA", 74, Qt::AlignLeft},
    {"Chave", "CHAVE", 69, Qt::AlignRight},
    {"Espécie", "ESPECIE", 126, Qt::AlignLeft},
    {"Documento", "DOCUMENTO", 146, Qt::AlignLeft},
    {"Descrição", "DESCRICAO", 0, Qt::AlignLeft},
};

// Builds the fixed layout without any data. Measures are in millimetres, as the A4 paper size
// shows.
report::Report relatorioLayout() {
    using namespace report;
    const Font italic{QStringLiteral("Arial"), 9, false, true};
    const Font caption{QStringLiteral("Arial"), 8};
    const Font detail{QStringLiteral("Arial"), 8};
    const Font footer{QStringLiteral("Arial"), 9};
    constexpr double kWidth = 202.142;
    constexpr double kRow = 3.704;

    Report r;
    r.name = QStringLiteral("Relatorio");
    r.paper = QSizeF(210.079, 296.863);
    r.margins = QMarginsF(6.35, 6.35, 6.35, 19.05);

    r.header.height = 38.1;
    // The two empty labels are placeholders that RelatorioBeforePrint finds by name; a name
    // changed here must be changed there too.
    r.header.elements = {
        label(QStringLiteral("Relação Inconsistências Contabilização"), QRectF(99.748, 11.377, 97.102, 0),
              Font{QStringLiteral("Arial"), 14, true}, Qt::AlignRight | Qt::AlignTop),
        hline(0, 18.256, kWidth),
        label(QStringLiteral("Empresa:"), QRectF(0.794, 20.638, 0, 0), italic),
        named(label(QString(), QRectF(15.61, 20.638, 113.242, 0), italic), QStringLiteral("pplbEmpresa")),
        label(QStringLiteral("Período:"), QRectF(2.117, 25.4, 0, 0), italic),
        named(label(QString(), QRectF(15.61, 25.4, 67.733, 0), italic), QStringLiteral("pplbPeriodo")),
        hline(0, 32.808, kWidth),
        hline(0, 37.306, kWidth),
    };
    // Kept apart from the detail cells, so moving a column means changing both. The captions sit
    // at 33.338, between the rules at 32.808 and 37.306.
    const std::pair<const char*, double> captions[] = {{"Empresa", 0.794},    {"Data", 13.229},
                                                       {"Chave", 40.217},     {"Espécie", 49.477},
                                                       {"Documento", 86.519}, {"Descrição", 107.95}};
    for (const auto& [text, left] : captions)
        r.header.elements.push_back(label(QString::fromUtf8(text), QRectF(left, 33.338, 0, 0), caption));

    r.detail.height = kRow;
    // Each cell ends before the next begins: CHAVE runs from 30.956 to 48.419 and ESPECIE starts
    // at 49.213.
    r.detail.elements = {
        dataText(QStringLiteral("CODIGO_EMPRESA"), QRectF(0.529, 0, 11.113, kRow), detail, Qt::AlignRight),
        dataText(QStringLiteral("DATA"), QRectF(13.229, 0, 16.933, kRow), detail),
        dataText(QStringLiteral("CHAVE"), QRectF(30.956, 0, 17.463, kRow), detail, Qt::AlignRight),
        dataText(QStringLiteral("ESPECIE"), QRectF(49.213, 0, 35.983, kRow), detail),
        dataText(QStringLiteral("DOCUMENTO"), QRectF(86.519, 0, 20.638, kRow), detail),
        memo(QStringLiteral("DESCRICAO_ERRO"), QRectF(107.95, 0, 85.461, kRow), detail),
    };

    r.footer.height = 5.027;
    // The page number gets the width left up to the end of the rule, 202.142 - 194.998 = 7.144,
    // and is aligned right so that it ends flush with it.
    r.footer.elements = {
        hline(0, 0, kWidth),
        label(QStringLiteral("Kapro - Sistemas Corporativos - RB"), QRectF(0, 0.8, 0, 0), footer),
        label(QStringLiteral("Emissão:"), QRectF(138.377, 0.8, 0, 0), footer),
        variable(SystemVariable::PrintDate, QPointF(153.723, 0.8), footer),
        label(QStringLiteral("Pag.:"), QRectF(178.859, 0.8, 0, 0), footer),
        variable(SystemVariable::PageNumber, QPointF(194.998, 0.8), footer, Qt::AlignRight, kWidth - 194.998),
    };
    return r;
}
} // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : TF_Single_Form5(parent), Q_Inconsistencia(QStringLiteral("Data_Base")),
      m_relatorio(std::make_unique<report::Report>(relatorioLayout())) {
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(885, 560);

    ToolBar1->addSeparator(); // ToolButton1
    B_Imprime = addToolButton(QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"),
                              style()->standardIcon(QStyle::SP_FileIcon));
    QFont bold = B_Imprime->font();
    bold.setBold(true);
    B_Imprime->setFont(bold);
    connect(B_Imprime, &QToolButton::clicked, this, [this] { guarded([&] { B_ImprimeClick(); }); });

    m_model = new QStandardItemModel(this);
    QStringList captions;
    for (const GridColumn& c : kColumns)
        captions << QString::fromUtf8(c.caption);
    m_model->setHorizontalHeaderLabels(captions);
    cxGrid1 = new QTableView(this);
    cxGrid1->setModel(m_model);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setAlternatingRowColors(true);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    // Runs after setModel, because the header has no sections to size before that. The model took
    // its columns from kColumns, so the index is valid in both.
    for (int i = 0; i < m_model->columnCount(); ++i)
        if (kColumns[i].width > 0)
            cxGrid1->setColumnWidth(i, kColumns[i].width);
    clientLayout()->addWidget(cxGrid1, 1);

    footerTotal = new QLabel(this);
    // As wide as the first column, so that the total stands under it.
    footerTotal->setFixedWidth(kColumns[0].width);
    footerTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    footerTotal->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    clientLayout()->addWidget(footerTotal, 0, Qt::AlignLeft);

    // Both callbacks run when the report is generated, not here, so a printout has the rows the
    // query gives at that moment. Capturing this is sound because the form owns the report.
    m_relatorio->pipeline = [this] { return report::rowsOf(Q_Inconsistencia, {QStringLiteral("DATA")}); };
    m_relatorio->beforePrint = [this] { RelatorioBeforePrint(); };

    Q_Inconsistencia.setSql(resourceText(QStringLiteral(":/dialogs/sql/Q_Inconsistencia.sql")));
    // Has to precede refreshGrid, which reads the rows of the open query.
    Q_Inconsistencia.open();
    FormCreate();
    refreshGrid();
}

// Defined here because the header only declares report::Report, and unique_ptr needs the complete
// type to delete it.
TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() = default;

// Runs once per form, so a later printout carries these same texts unless the caller changes the
// public strings.
void TF_ProcessarContabilizacaoInconsistencia::FormCreate() {
    sEmpresaContabil = NomeEmpresa(EmpresaAtual().toDouble());
    sPeriodoContabil =
        formatDate(DataHoraServidor()) + QStringLiteral(" a ") + formatDate(DataHoraServidor());
}

void TF_ProcessarContabilizacaoInconsistencia::refreshGrid() {
    // Read before the grid is emptied, so if this throws the old rows stay visible.
    const report::RowSet rows = report::rowsOf(Q_Inconsistencia, {QStringLiteral("DATA")});
    // Removes the rows but keeps the column headers, which clear would drop as well.
    m_model->setRowCount(0);
    for (int r = 0; r < static_cast<int>(rows.rows.size()); ++r) {
        QList<QStandardItem*> items;
        for (const GridColumn& c : kColumns) {
            auto* item = new QStandardItem(rows.value(r, QString::fromLatin1(c.field)));
            item->setTextAlignment(c.align | Qt::AlignVCenter);
            items << item;
        }
        m_model->appendRow(items);
    }
    // The Brazilian locale groups thousands with a point: 12345 rows give "Total:12.345".
    footerTotal->setText(QStringLiteral("Total:") +
                         QLocale(QLocale::Portuguese, QLocale::Brazil).toString(m_model->rowCount()));
}

void TF_ProcessarContabilizacaoInconsistencia::showEvent(QShowEvent* event) {
    // Fills the grid before the base class handles the event, picking up a query reopened since
    // construction. It is guarded on its own, so the base class still gets the event when reading
    // fails.
    guarded([&] { refreshGrid(); });
    TF_Single_Form5::showEvent(event);
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick() {
    // Generation runs the pipeline and RelatorioBeforePrint first, so the print dialog receives a
    // finished document.
    report::printWithDialog(report::Document::generate(*m_relatorio), this);
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint() {
    // The result of find is used unchecked: both labels must exist in the layout under exactly
    // these names.
    m_relatorio->find(QStringLiteral("pplbEmpresa"))->text = sEmpresaContabil;
    m_relatorio->find(QStringLiteral("pplbPeriodo"))->text = sPeriodoContabil;
}

} // namespace kapro
