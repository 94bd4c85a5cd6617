#include "screen/GradeProducao.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <utility>

namespace kapro {

namespace {

constexpr qsizetype kTextosMedidos = 4096;  // the texts of a few screens of rows
constexpr int kLinhasMedidasNoMaximo = 400; // rows looked at when the columns are measured again

} // namespace

std::vector<int> distribuirLarguras(const std::vector<int>& desejadas, const std::vector<int>& minimas,
                                    int elastica, int disponivel) {
    std::vector<int> larguras = desejadas;
    int outras = 0;
    int folgaTotal = 0;
    for (int c = 0; c < static_cast<int>(desejadas.size()); ++c) {
        if (c == elastica)
            continue;
        outras += desejadas[c];
        folgaTotal += std::max(0, desejadas[c] - minimas[c]);
    }
    const int minimaElastica = minimas[elastica];
    int excesso = outras + minimaElastica - disponivel;
    if (excesso > 0) {
        if (excesso >= folgaTotal) {
            for (int c = 0; c < static_cast<int>(larguras.size()); ++c)
                if (c != elastica)
                    larguras[c] = std::min(desejadas[c], minimas[c]);
        } else {
            // Each column gives up its share of the excess, rounded down; the pixels left over come
            // from the columns in order, one each, while they still have room above their minimum.
            int cortado = 0;
            for (int c = 0; c < static_cast<int>(larguras.size()); ++c) {
                if (c == elastica)
                    continue;
                const int folga = std::max(0, desejadas[c] - minimas[c]);
                const int corte = static_cast<int>(static_cast<long long>(excesso) * folga / folgaTotal);
                larguras[c] -= corte;
                cortado += corte;
            }
            for (int c = 0; cortado < excesso; c = (c + 1) % static_cast<int>(larguras.size()))
                if (c != elastica && larguras[c] > minimas[c]) {
                    --larguras[c];
                    ++cortado;
                }
        }
    }
    int usado = 0;
    for (int c = 0; c < static_cast<int>(larguras.size()); ++c)
        if (c != elastica)
            usado += larguras[c];
    larguras[elastica] = std::max(minimaElastica, disponivel - usado);
    return larguras;
}

GradeProducao::GradeProducao(QWidget* parent) : QTableView(parent) {
    // The table lays its rows out again and repaints all of them whenever its row count changes
    // (rowCountChanged, connected to the vertical header by name). contagemMudou takes its place and
    // hands every change but rows on top back to it. Should the connection ever take another form,
    // the disconnection fails and the table keeps its own slot: every row repainted, nothing wrong.
    m_rolagem = disconnect(verticalHeader(), SIGNAL(sectionCountChanged(int, int)), this,
                           SLOT(rowCountChanged(int, int)));
    if (m_rolagem)
        connect(verticalHeader(), &QHeaderView::sectionCountChanged, this, &GradeProducao::contagemMudou);
    // A row's new height repaints everything below it; the heights the view sets itself are
    // repainted once for all of them (linhaRedimensionada).
    if (disconnect(verticalHeader(), SIGNAL(sectionResized(int, int, int)), this,
                   SLOT(rowResized(int, int, int))))
        connect(verticalHeader(), &QHeaderView::sectionResized, this, &GradeProducao::linhaRedimensionada);
    setWordWrap(true);
    horizontalHeader()->setStretchLastSection(false);
}

void GradeProducao::definirColunas(std::vector<int> largurasPadrao, int elastica) {
    m_padrao = std::move(largurasPadrao);
    m_elastica = elastica;
    for (int c = 0; c < static_cast<int>(m_padrao.size()); ++c)
        horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
    ajustarColunas();
}

void GradeProducao::setModel(QAbstractItemModel* model) {
    for (const auto& c : std::exchange(m_modelo, {}))
        disconnect(c);
    QTableView::setModel(model);
    m_medidas.assign(model ? model->rowCount() : 0, 0);
    if (!model)
        return;
    // Rows are marked unmeasured before the view hears of them (the header's count changes first).
    m_modelo << connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
                        &GradeProducao::linhasAChegar)
             << connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                        [this](const QModelIndex& pai, int primeira, int ultima) {
                            if (!pai.isValid() && ultima < static_cast<int>(m_medidas.size()))
                                m_medidas.erase(m_medidas.begin() + primeira, m_medidas.begin() + ultima + 1);
                        })
             << connect(model, &QAbstractItemModel::modelReset, this, [this] {
                    m_medidas.assign(this->model()->rowCount(), 0);
                    linhasMudaram();
                });
}

int GradeProducao::margemTexto() const {
    return style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
}

const GradeProducao::Medida& GradeProducao::medida(const QString& texto) const {
    if (font() != m_fonteMedidas || m_medidasTexto.size() >= kTextosMedidos) {
        m_medidasTexto.clear();
        m_fonteMedidas = font();
    }
    auto it = m_medidasTexto.find(texto);
    if (it == m_medidasTexto.end()) {
        const QFontMetricsF metricas(font());
        Medida m;
        m.largura = static_cast<int>(std::ceil(metricas.horizontalAdvance(texto)));
        for (const QString& palavra : texto.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            m.maiorPalavra =
                std::max(m.maiorPalavra, static_cast<int>(std::ceil(metricas.horizontalAdvance(palavra))));
        it = m_medidasTexto.insert(texto, m);
    }
    return *it;
}

int GradeProducao::alturaTexto(const QString& texto, int largura) const {
    const int util = largura - (showGrid() ? 1 : 0) - 2 * margemTexto();
    if (texto.isEmpty() || medida(texto).largura <= util)
        return fontMetrics().height();
    // As the style lays out a wrapped item text.
    QTextLayout layout(texto, font());
    QTextOption opcao;
    opcao.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(opcao);
    qreal altura = 0;
    layout.beginLayout();
    for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
        linha.setLineWidth(util);
        linha.setPosition(QPointF(0, altura));
        altura += linha.height();
    }
    layout.endLayout();
    return static_cast<int>(std::ceil(altura));
}

bool GradeProducao::textoInteiro(const QModelIndex& index) const {
    const QRect celula = visualRect(index);
    if (!viewport()->rect().contains(celula))
        return false;
    // The cell's rectangle is the column's and the row's less the grid line.
    const QString texto = index.data(Qt::DisplayRole).toString();
    const int util = celula.width() - 2 * margemTexto();
    return medida(texto).maiorPalavra <= util &&
           alturaTexto(texto, columnWidth(index.column())) <= celula.height();
}

void GradeProducao::medirTexto(int coluna, const QString& texto) {
    if (texto.isEmpty())
        return;
    const Medida& m = medida(texto);
    const int margens = 2 * margemTexto() + (showGrid() ? 1 : 0);
    m_minimas[coluna] = std::max(m_minimas[coluna], m.maiorPalavra + margens);
    if (coluna != m_elastica)
        m_desejadas[coluna] = std::max(m_desejadas[coluna], m.largura + margens);
}

void GradeProducao::ajustarColunas() {
    if (m_padrao.empty())
        return;
    const int colunas = static_cast<int>(m_padrao.size());
    m_desejadas.assign(colunas, 0);
    m_minimas.assign(colunas, 0);
    QHeaderView* cabecalho = horizontalHeader();
    for (int c = 0; c < colunas; ++c) {
        const int titulo = cabecalho->sectionSizeHint(c);
        m_desejadas[c] = std::max(m_padrao[c], titulo);
        m_minimas[c] = c == m_elastica ? 0 : titulo;
    }
    if (model()) {
        // The rows in view (as many as the grid holds at the standard row height).
        const int primeira = std::max(0, rowAt(0));
        const int cabem = viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()) + 1;
        const int ultima = std::min(model()->rowCount(), primeira + std::min(cabem, kLinhasMedidasNoMaximo));
        for (int r = primeira; r < ultima; ++r)
            for (int c = 0; c < colunas; ++c)
                medirTexto(c, model()->index(r, c).data(Qt::DisplayRole).toString());
    }
    aplicarLarguras();
}

void GradeProducao::alargarColunas(int linhas) {
    if (m_padrao.empty() || !model())
        return;
    for (int r = 0; r < linhas; ++r)
        for (int c = 0; c < static_cast<int>(m_padrao.size()); ++c)
            medirTexto(c, model()->index(r, c).data(Qt::DisplayRole).toString());
    aplicarLarguras();
}

void GradeProducao::aplicarLarguras() {
    if (m_padrao.empty())
        return;
    const int disponivel = viewport()->width();
    std::vector<int> minimas = m_minimas;
    minimas[m_elastica] = std::max(minimas[m_elastica], disponivel / 5);
    const std::vector<int> larguras = distribuirLarguras(m_desejadas, minimas, m_elastica, disponivel);
    bool mudou = false;
    QHeaderView* cabecalho = horizontalHeader();
    for (int c = 0; c < static_cast<int>(larguras.size()); ++c)
        if (cabecalho->sectionSize(c) != larguras[c]) {
            cabecalho->resizeSection(c, larguras[c]);
            mudou = true;
        }
    if (mudou)
        std::fill(m_medidas.begin(), m_medidas.end(), 0);
    linhasMudaram();
}

void GradeProducao::linhasMudaram() {
    if (medirLinhas()) {
        updateGeometries();
        viewport()->update();
    }
}

bool GradeProducao::medirLinha(int linha) {
    if (linha >= static_cast<int>(m_medidas.size()))
        m_medidas.resize(model()->rowCount(), 0);
    if (m_medidas[linha])
        return false;
    m_medidas[linha] = 1;
    const int padrao = verticalHeader()->defaultSectionSize();
    const int respiro = std::max(2, padrao - fontMetrics().height());
    int altura = padrao;
    for (int c = 0; c < model()->columnCount(); ++c)
        altura = std::max(
            altura,
            alturaTexto(model()->index(linha, c).data(Qt::DisplayRole).toString(), columnWidth(c)) + respiro);
    if (altura == rowHeight(linha))
        return false;
    const bool medindo = std::exchange(m_medindo, true);
    verticalHeader()->resizeSection(linha, altura);
    m_medindo = medindo;
    return true;
}

bool GradeProducao::medirLinhas() {
    if (!model() || m_padrao.empty())
        return false;
    bool mudou = false;
    const int linhas = model()->rowCount();
    const int altura = viewport()->height();
    int r = std::max(0, rowAt(0));
    for (int y = rowViewportPosition(r); r < linhas && y < altura; ++r) {
        if (isRowHidden(r))
            continue;
        mudou = medirLinha(r) || mudou;
        y += rowHeight(r);
    }
    return mudou;
}

void GradeProducao::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    aplicarLarguras();
}

void GradeProducao::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    if (dy != 0 && !m_medindo)
        linhasMudaram();
}

void GradeProducao::linhaRedimensionada(int linha, int antes, int depois) {
    if (!m_medindo)
        rowResized(linha, antes, depois);
}

void GradeProducao::linhasAChegar(const QModelIndex& pai, int primeira, int ultima) {
    m_novasNoTopo = 0;
    if (pai.isValid())
        return;
    if (primeira <= static_cast<int>(m_medidas.size()))
        m_medidas.insert(m_medidas.begin() + primeira, ultima - primeira + 1, 0);
    if (!m_rolagem || primeira != 0 || model()->rowCount() == 0)
        return;
    m_novasNoTopo = ultima + 1;
    m_topoAntes = rowViewportPosition(0);
}

void GradeProducao::contagemMudou(int antes, int depois) {
    const int novas = std::exchange(m_novasNoTopo, 0);
    // Alternating colours would change with the rows' parity, so those rows are painted again too.
    if (novas == 0 || depois - antes != novas || alternatingRowColors() || !viewport()->isVisible()) {
        rowCountChanged(antes, depois);
        medirLinhas();
        return;
    }
    // The new rows' heights decide how far the rows in view move.
    for (int r = 0; r < novas; ++r)
        if (!isRowHidden(r))
            medirLinha(r);
    updateGeometries();
    const int deslocamento = rowViewportPosition(novas) - m_topoAntes;
    if (deslocamento <= 0 || deslocamento >= viewport()->height()) {
        medirLinhas();
        viewport()->update();
        return;
    }
    // Moves what the view shows and repaints the strip uncovered at the top.
    viewport()->scroll(0, deslocamento);
}

} // namespace kapro
