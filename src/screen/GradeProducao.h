#pragma once
// GradeProducao: the production grid's table view.
//
// Layout: every text shows whole. Each column has a standard width and widens to the texts of the
// rows it has shown; the elastic column (the message) takes the rest of the grid and wraps its text.
// When the grid is too narrow for the other columns at those widths, they give up width, in
// proportion to what they hold beyond their narrowest (their title, their longest word), before
// anything would leave the grid; a text that no longer fits on one line wraps. A row is as high as
// its tallest cell. Rows are measured when they come into view (a busy day holds thousands of rows:
// a reload or a box measures what the grid shows, never the whole day).
//
// Painting: each box puts its rows on top of the grid, which moves every row in view down; the view
// moves the pixels it has already drawn by the new rows' height and paints only the strip they
// uncover, instead of painting every row in view again. Any other change of the rows (a reload, rows
// removed, rows added below the top) lays out and repaints the whole view as the standard table
// does. UI thread only.
#include <QHash>
#include <QTableView>
#include <vector>

namespace kapro {

// Widths of columns that share `disponivel` pixels: each non-elastic column its desired width; when
// they and the elastic column's minimum do not fit, the non-elastic columns give up what they hold
// beyond their minimum, in proportion to it, never below it. The elastic column takes what is left,
// at least its minimum (then the total may exceed `disponivel`: nothing else can shrink).
std::vector<int> distribuirLarguras(const std::vector<int>& desejadas, const std::vector<int>& minimas,
                                    int elastica, int disponivel);

class GradeProducao : public QTableView {
    Q_OBJECT
public:
    explicit GradeProducao(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // The standard widths of the columns and the column that stretches and wraps (call before the
    // first rows).
    void definirColunas(std::vector<int> largurasPadrao, int elastica);

    // Measures the columns again from their standard widths and the rows in view (after a reload).
    void ajustarColunas();
    // The first `linhas` rows are new: the columns widen for their texts (only they are measured, so
    // a box costs the same with a long day in the grid).
    void alargarColunas(int linhas);
    // Rows hidden or shown again: the rows now in view get their heights.
    void linhasMudaram();

    // Height of a cell's text laid out as the grid draws it in a column `largura` pixels wide.
    int alturaTexto(const QString& texto, int largura) const;
    // Whether a cell's whole text shows in what the grid shows of it.
    bool textoInteiro(const QModelIndex& index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Medida {
        int largura = 0;      // the whole text on one line
        int maiorPalavra = 0; // its widest word
    };
    const Medida& medida(const QString& texto) const;
    int margemTexto() const;
    void medirTexto(int coluna, const QString& texto);
    void aplicarLarguras();
    // Gives the rows in view that have not been measured at the current widths their heights.
    // Returns whether a height changed.
    bool medirLinhas();
    bool medirLinha(int linha);

    void linhasAChegar(const QModelIndex& pai, int primeira, int ultima);
    void contagemMudou(int antes, int depois);
    void linhaRedimensionada(int linha, int antes, int depois);

    std::vector<int> m_padrao;    // standard widths
    std::vector<int> m_desejadas; // standard widths widened to the texts shown
    std::vector<int> m_minimas;   // title and longest word
    int m_elastica = -1;
    // Per row: measured at the current widths (rows move with insertions and removals).
    std::vector<char> m_medidas;
    bool m_medindo = false; // heights being set by the view itself: no repaint per row

    mutable QHash<QString, Medida> m_medidasTexto; // at the grid's font (cleared when it changes)
    mutable QFont m_fonteMedidas;

    // Whether the table's own row-count slot was replaced by contagemMudou (see the constructor).
    bool m_rolagem = false;
    // Between the model's announcement of rows coming on top and the new row count: how many, and
    // where the first old row was in the viewport.
    int m_novasNoTopo = 0;
    int m_topoAntes = 0;
    QList<QMetaObject::Connection> m_modelo;
};

} // namespace kapro
