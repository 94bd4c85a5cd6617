#pragma once
// GradeProducao: the production grid's table view. Each box puts its rows on top of the grid, which
// moves every row in view down; the view moves the pixels it has already drawn by the new rows'
// height and paints only the strip they uncover, instead of painting every row in view again. Any
// other change of the rows (a reload, rows removed, rows added below the top) lays out and repaints
// the whole view as the standard table does. UI thread only.
#include <QTableView>

namespace kapro {

class GradeProducao : public QTableView {
    Q_OBJECT
public:
    explicit GradeProducao(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

private:
    void linhasAChegar(const QModelIndex& pai, int primeira, int ultima);
    void contagemMudou(int antes, int depois);

    // Whether the table's own row-count slot was replaced by contagemMudou (see the constructor).
    bool m_rolagem = false;
    // Between the model's announcement of rows coming on top and the new row count: how many, and
    // where the first old row was in the viewport.
    int m_novasNoTopo = 0;
    int m_topoAntes = 0;
    QMetaObject::Connection m_anuncio;
};

} // namespace kapro
