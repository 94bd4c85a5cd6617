#pragma once
// The grid of the production screen: a read-only table model over a snapshot of MainTable's rows,
// kept as compact values (a busy day's grid holds thousands of rows: a row costs its values and the
// characters of its texts, about 250 bytes).
// Rows whose message carries an error code take the error colours of the legend (background
// role), so every cell of an error row is coloured; a box whose label failed takes the colour
// "Sem etiqueta" until a reprint succeeds. UI thread only.
#include "platform/Variant.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace kapro {

class TQuery;

inline const QColor kCorErro9999{255, 117, 117};         // "Erros gerais"
inline const QColor kCorErro0005{255, 255, 128};         // "Caixa já utilizada"
inline const QColor kCorSemEtiqueta{150, 190, 255};      // "Sem etiqueta": the box's label failed
inline const QColor kCorVerificarEtiqueta{255, 190, 90}; // "Verificar etiqueta": sent, not confirmed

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
    {QT_TRANSLATE_NOOP("MainTableModel", "Registro"), "data_criacao", 142, ColunaGrade::Formato::DataHora},
    {QT_TRANSLATE_NOOP("MainTableModel", "Serial"), "id_pre_etiqueta", 61, ColunaGrade::Formato::Texto},
    {QT_TRANSLATE_NOOP("MainTableModel", "Produto"), "codigo_produto", 70, ColunaGrade::Formato::Texto},
    {QT_TRANSLATE_NOOP("MainTableModel", "Descrição"), "descproduto", 203, ColunaGrade::Formato::Texto},
    {QT_TRANSLATE_NOOP("MainTableModel", "Peso Bruto"), "peso", 96, ColunaGrade::Formato::Peso},
    {QT_TRANSLATE_NOOP("MainTableModel", "Tara"), "tara", 65, ColunaGrade::Formato::Peso},
    {QT_TRANSLATE_NOOP("MainTableModel", "Peso Liquido"), "peso_liquido", 105, ColunaGrade::Formato::Peso},
    {QT_TRANSLATE_NOOP("MainTableModel", "Qtd"), "qtd_pecas", 54, ColunaGrade::Formato::Numero},
    {QT_TRANSLATE_NOOP("MainTableModel", "OP"), "op", 83, ColunaGrade::Formato::Numero},
    {QT_TRANSLATE_NOOP("MainTableModel", "Número"), "numero_caixa", 89, ColunaGrade::Formato::Texto},
    {QT_TRANSLATE_NOOP("MainTableModel", "Mensagem"), "mensagem", 117, ColunaGrade::Formato::Texto},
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
    // Puts the rows of an open query (newest first, none in the grid yet) where a reload would show
    // them: above the grid's rows, or among them for an event that committed after newer ones.
    // Returns how many rows from the top hold the new ones (0: none).
    int acrescentar(TQuery& consulta);
    void limpar();
    // The column titles in the active language (after a change of language).
    void traduzirTitulos() { emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); }
    // id_producao_automatica of the grid's newest events, newest first (at most `quantos`).
    std::vector<double> idsRecentes(int quantos) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    Variant valor(int linha, int coluna) const { return variant(m_linhas[linha].valores[coluna]); }
    QColor corLinha(int linha) const;
    // The row's id_producao_automatica (the key of a reprint).
    Variant idLinha(int linha) const { return variant(m_linhas[linha].id); }

private:
    // A value in 16 bytes: a number in place, a text as a stretch of m_textos.
    struct Celula {
        std::uint64_t bits = 0;   // an integer, a double's bits, or a text's start in m_textos
        std::int32_t tamanho = 0; // a text's length
        Variant::Kind tipo = Variant::Kind::Null;
    };
    struct Linha {
        std::array<Celula, kColunasGrade.size()> valores;
        Celula id;
        QRgb cor = 0; // 0: the grid's default (every colour of the legend is opaque)
    };
    // `repete`: a text that recurs from row to row (product, description, message), kept once.
    Celula celula(const Variant& v, bool repete);
    Variant variant(const Celula& c) const;
    // The query's rows from its first.
    std::vector<Linha> lerLinhas(TQuery& consulta);
    double idNumero(const Linha& linha) const { return variant(linha.id).toDouble(); }

    std::deque<Linha> m_linhas; // newest first (by id); new events go to the front
    QString m_textos;           // the characters of every text of the rows, one after another
    QHash<QString, qsizetype> m_inicioRepetidos; // the start in m_textos of each recurring text
};

} // namespace kapro
