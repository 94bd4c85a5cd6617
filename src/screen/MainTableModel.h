#pragma once
// The grid of the production screen: a read-only table model over a snapshot of MainTable's rows.
// Rows whose message carries an error code take the error colours of the legend (background
// role), so every cell of an error row is coloured; a box whose label failed takes the colour
// "Sem etiqueta" until a reprint succeeds. UI thread only.
#include "platform/Variant.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QSet>
#include <QString>
#include <array>
#include <deque>
#include <vector>

namespace kapro {

class TQuery;

inline const QColor kCorErro9999{255, 117, 117};    // "Erros gerais"
inline const QColor kCorErro0005{255, 255, 128};    // "Caixa já utilizada"
inline const QColor kCorSemEtiqueta{150, 190, 255}; // "Sem etiqueta": the box's label failed

// Background of a row from its message: kCorErro0005 for code 5, kCorErro9999 for codes 1-4 and
// 6-9999, an invalid colour (the grid's default) otherwise. The code is read at positions 7 to 10
// of the trimmed text once the text contains "ERROR".
QColor corMensagemErro(const Variant& mensagem);

struct ColunaGrade {
    enum class Formato { Texto, DataHora, Peso, Numero };
    const char* titulo;
    const char* campo;
    int largura;
    Formato formato;
};

inline constexpr std::array<ColunaGrade, 11> kColunasGrade{{
    {"Registro", "data_criacao", 142, ColunaGrade::Formato::DataHora},
    {"Serial", "id_pre_etiqueta", 61, ColunaGrade::Formato::Texto},
    {"Produto", "codigo_produto", 70, ColunaGrade::Formato::Texto},
    {"Descrição", "descproduto", 203, ColunaGrade::Formato::Texto},
    {"Peso Bruto", "peso", 96, ColunaGrade::Formato::Peso},
    {"Tara", "tara", 65, ColunaGrade::Formato::Peso},
    {"Peso Liquido", "peso_liquido", 105, ColunaGrade::Formato::Peso},
    {"Qtd", "qtd_pecas", 54, ColunaGrade::Formato::Numero},
    {"OP", "op", 83, ColunaGrade::Formato::Numero},
    {"Número", "numero_caixa", 89, ColunaGrade::Formato::Texto},
    {"Mensagem", "mensagem", 117, ColunaGrade::Formato::Texto},
}};
inline constexpr int kColunaProduto = 2;
inline constexpr int kColunaDescricao = 3;
inline constexpr int kColunaMensagem = 10;

// ",0.000;-,0.000" with the module's separators: "1.234,500", "-0,250".
QString formatarPeso(double valor);

class MainTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the rows with those of an open query (the query is read from its first row).
    void carregar(TQuery& consulta);
    // Puts the rows of an open query (newest first, every one newer than the grid's) above the grid's
    // rows, as a reload would show them.
    void acrescentar(TQuery& consulta);
    void limpar();
    // id_producao_automatica of the newest event in the grid; 0 when it has none.
    double ultimoEvento() const { return m_ultimoEvento; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const Variant& valor(int linha, int coluna) const { return m_linhas[linha].valores[coluna]; }
    QColor corLinha(int linha) const { return m_linhas[linha].cor; }
    // The row's id_producao_automatica (the key of a reprint).
    const Variant& idLinha(int linha) const { return m_linhas[linha].id; }

private:
    struct Linha {
        std::array<Variant, kColunasGrade.size()> valores;
        Variant id;
        QColor cor;
    };
    // The query's rows from its first; the newest event's id goes to m_ultimoEvento.
    std::vector<Linha> lerLinhas(TQuery& consulta);

    std::deque<Linha> m_linhas; // newest first; new events go to the front
    double m_ultimoEvento = 0;
    // The texts of the columns whose values repeat from row to row (product, description,
    // message), so the day's rows share one copy of each.
    QSet<QString> m_textosRepetidos;
};

} // namespace kapro
