#include "screen/GradeProducao.h"

#include <QHeaderView>
#include <utility>

namespace kapro {

GradeProducao::GradeProducao(QWidget* parent) : QTableView(parent) {
    // The table lays its rows out again and repaints all of them whenever its row count changes
    // (rowCountChanged, connected to the vertical header by name). contagemMudou takes its place and
    // hands every change but rows on top back to it. Should the connection ever take another form,
    // the disconnection fails and the table keeps its own slot: every row repainted, nothing wrong.
    m_rolagem = disconnect(verticalHeader(), SIGNAL(sectionCountChanged(int, int)), this,
                           SLOT(rowCountChanged(int, int)));
    if (m_rolagem)
        connect(verticalHeader(), &QHeaderView::sectionCountChanged, this, &GradeProducao::contagemMudou);
}

void GradeProducao::setModel(QAbstractItemModel* model) {
    disconnect(m_anuncio);
    QTableView::setModel(model);
    if (model && m_rolagem)
        m_anuncio =
            connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &GradeProducao::linhasAChegar);
}

void GradeProducao::linhasAChegar(const QModelIndex& pai, int primeira, int ultima) {
    m_novasNoTopo = 0;
    if (pai.isValid() || primeira != 0 || model()->rowCount() == 0)
        return;
    m_novasNoTopo = ultima + 1;
    m_topoAntes = rowViewportPosition(0);
}

void GradeProducao::contagemMudou(int antes, int depois) {
    const int novas = std::exchange(m_novasNoTopo, 0);
    // Alternating colours would change with the rows' parity, so those rows are painted again too.
    if (novas == 0 || depois - antes != novas || alternatingRowColors() || !viewport()->isVisible()) {
        rowCountChanged(antes, depois);
        return;
    }
    updateGeometries();
    const int deslocamento = rowViewportPosition(novas) - m_topoAntes;
    if (deslocamento <= 0 || deslocamento >= viewport()->height()) {
        viewport()->update();
        return;
    }
    // Moves what the view shows and repaints the strip uncovered at the top.
    viewport()->scroll(0, deslocamento);
}

} // namespace kapro
