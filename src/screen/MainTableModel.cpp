/*
 * Turns the rows of an open query into compact cells and serves them to a Qt view. lerLinhas reads
 * the query and has celula pack the values; variant unpacks them again when data, valor or
 * idNumero asks. The characters of the texts lie together in m_textos, so the text cells in
 * m_linhas mean something only with the m_textos they were packed into: carregar replaces both,
 * acrescentar adds to both and limpar empties both. The rows stand in descending id order, which
 * acrescentar relies on to find the place of a new one.
 */
#include "screen/MainTableModel.h"

#include "db/TQuery.h"
#include "platform/DateTime.h"
#include "reading/SituacaoEtiqueta.h"

#include <QLocale>
#include <algorithm>
#include <bit>
#include <utility>

namespace kapro {

namespace {

// The code at positions 7-10; 0 when those four characters are not an integer (as a strict
// string-to-integer conversion with a default would read them).
int codigoErro(const QString& texto) {
    // Index 6 is the seventh character: "ERROR_0005" gives "0005" and so 5. A text that ends
    // before it gives an empty string, which does not convert.
    const QString digitos = texto.mid(6, 4);
    bool ok = false;
    const int codigo = digitos.toInt(&ok);
    // toInt ignores surrounding blanks, so it is the comparison with the trimmed text that rejects
    // characters such as " 12 ".
    if (!ok || digitos.trimmed() != digitos)
        return 0;
    return codigo;
}

QString textoCelula(const Variant& v, ColunaGrade::Formato formato) {
    // Tested before the format, so a missing date or weight shows as an empty cell.
    if (v.isEmptyOrNull())
        return {};
    switch (formato) {
    case ColunaGrade::Formato::DataHora:
        return formatDateTime(v.toDateTime());
    case ColunaGrade::Formato::Peso:
        return formatarPeso(v.toDouble());
    case ColunaGrade::Formato::Numero:
    case ColunaGrade::Formato::Texto:
        break;
    }
    return v.toString();
}

bool alinhadoDireita(ColunaGrade::Formato formato) {
    return formato == ColunaGrade::Formato::Peso || formato == ColunaGrade::Formato::Numero;
}

} // namespace

QColor corMensagemErro(const Variant& mensagem) {
    if (mensagem.isEmptyOrNull())
        return {};
    // Trimmed first, because leading blanks would shift the fixed positions that codigoErro reads.
    const QString texto = mensagem.toString().trimmed();
    if (!texto.contains(QLatin1String("ERROR")))
        return {};
    const int codigo = codigoErro(texto);
    if (codigo == 5)
        return kCorErro0005;
    // Code 0, which also stands for an unreadable one, and a negative one such as "-001" fall
    // through to the default colour.
    if (codigo >= 1 && codigo <= 9999)
        return kCorErro9999;
    return {};
}

QString formatarPeso(double valor) {
    static const QLocale local(QLocale::Portuguese, QLocale::Brazil);
    return local.toString(valor, 'f', 3);
}

// Packs a value by its kind: a text as its start and length in m_textos, an integer or boolean as
// 64 bits, other numbers as the bit pattern of a double; empty and null keep just the kind. With
// `repete`, a text already stored lends its start: if "ABC" was first put at 40, later rows with
// it get start 40 and length 3, and m_textos does not grow.
MainTableModel::Celula MainTableModel::celula(const Variant& v, bool repete) {
    Celula c;
    c.tipo = v.kind();
    if (v.isText()) {
        const QString texto = v.toString();
        const auto igual = repete ? m_inicioRepetidos.constFind(texto) : m_inicioRepetidos.cend();
        qsizetype inicio = m_textos.size();
        if (igual != m_inicioRepetidos.cend())
            inicio = *igual;
        else
            m_textos.append(texto);
        // Appending to m_textos does not touch the hash, so `igual` still tells whether the text
        // was new.
        if (repete && igual == m_inicioRepetidos.cend())
            m_inicioRepetidos.insert(texto, inicio);
        c.bits = static_cast<std::uint64_t>(inicio);
        c.tamanho = static_cast<std::int32_t>(texto.size());
    } else if (v.isInteger() || v.kind() == Variant::Kind::Boolean) {
        c.bits = static_cast<std::uint64_t>(v.toInt64());
    } else if (!v.isEmptyOrNull()) {
        c.bits = std::bit_cast<std::uint64_t>(v.toDouble());
    }
    return c;
}

// The reverse of celula: both must agree on which kinds hold a text, a double or an integer, or
// the bits are read as the wrong type. The default branch takes what was stored as an integer,
// booleans included.
Variant MainTableModel::variant(const Celula& c) const {
    switch (c.tipo) {
    case Variant::Kind::Empty:
        return {};
    case Variant::Kind::Null:
        return Variant::null();
    case Variant::Kind::String:
    case Variant::Kind::UString:
        return Variant::ofKind(c.tipo, m_textos.mid(static_cast<qsizetype>(c.bits), c.tamanho));
    case Variant::Kind::Single:
    case Variant::Kind::Double:
    case Variant::Kind::Currency:
    case Variant::Kind::Date:
        return Variant::ofKind(c.tipo, std::bit_cast<double>(c.bits));
    default:
        return Variant::ofKind(c.tipo, static_cast<std::int64_t>(c.bits));
    }
}

QColor MainTableModel::corLinha(int linha) const {
    const QRgb cor = m_linhas[linha].cor;
    return cor ? QColor::fromRgba(cor) : QColor();
}

std::vector<MainTableModel::Linha> MainTableModel::lerLinhas(TQuery& consulta) {
    // A field follows the query's current row, so the pointers stay valid while it moves.
    std::array<const TField*, kColunasGrade.size()> campos{};
    for (std::size_t c = 0; c < kColunasGrade.size(); ++c)
        campos[c] = &consulta.fieldByName(QLatin1String(kColunasGrade[c].campo));
    const TField& id = consulta.fieldByName(QStringLiteral("id_producao_automatica"));
    const TField& situacao = consulta.fieldByName(QStringLiteral("situacao_etiqueta"));
    std::vector<Linha> linhas;
    linhas.reserve(consulta.recordCount());
    for (consulta.first(); !consulta.eof(); consulta.next()) {
        Linha linha;
        for (std::size_t c = 0; c < kColunasGrade.size(); ++c) {
            const int coluna = static_cast<int>(c);
            linha.valores[c] =
                celula(campos[c]->value(),
                       coluna == kColunaProduto || coluna == kColunaDescricao || coluna == kColunaMensagem);
        }
        linha.id = celula(id.value(), false);
        // The colour of an error message wins; the state of the label counts only when the message
        // gives none.
        QColor cor = corMensagemErro(campos[kColunaMensagem]->value());
        if (!cor.isValid() && situacao.asString() == etiqueta::kFalhou)
            cor = kCorSemEtiqueta;
        else if (!cor.isValid() && situacao.asString() == etiqueta::kVerificar)
            cor = kCorVerificarEtiqueta;
        linha.cor = cor.isValid() ? cor.rgba() : 0;
        linhas.push_back(linha);
    }
    return linhas;
}

void MainTableModel::carregar(TQuery& consulta) {
    // The rows shown keep their texts until the new ones are read: a query that fails leaves the
    // grid as it was.
    QString textos;
    // After the swaps these locals hold the old texts and starts, and lerLinhas fills the empty
    // members.
    QHash<QString, qsizetype> inicioRepetidos;
    m_textos.swap(textos);
    m_inicioRepetidos.swap(inicioRepetidos);
    std::vector<Linha> linhas;
    try {
        linhas = lerLinhas(consulta);
    } catch (...) {
        // m_linhas still has the old cells here, and their starts are valid only in the old texts.
        m_textos.swap(textos);
        m_inicioRepetidos.swap(inicioRepetidos);
        throw;
    }
    beginResetModel();
    m_linhas.assign(linhas.begin(), linhas.end());
    endResetModel();
}

int MainTableModel::acrescentar(TQuery& consulta) {
    std::vector<Linha> novas = lerLinhas(consulta);
    if (novas.empty())
        return 0;
    // The new rows come newest first, so when the last and oldest of them has a higher id than the
    // grid's top row, the whole block goes in front with a single insertion.
    if (m_linhas.empty() || idNumero(novas.back()) > idNumero(m_linhas.front())) {
        beginInsertRows({}, 0, static_cast<int>(novas.size()) - 1);
        m_linhas.insert(m_linhas.begin(), novas.begin(), novas.end());
        endInsertRows();
        return static_cast<int>(novas.size());
    }
    // An event that committed after newer ones goes below them (near the top: only the newest few
    // are looked for again).
    int tocadas = 0;
    for (const Linha& nova : novas) {
        const double id = idNumero(nova);
        int lugar = 0;
        // Stops at the first row whose id is not higher, which keeps the descending order; a row
        // older than all others ends up last.
        while (lugar < static_cast<int>(m_linhas.size()) && idNumero(m_linhas[lugar]) > id)
            ++lugar;
        beginInsertRows({}, lugar, lugar);
        m_linhas.insert(m_linhas.begin() + lugar, nova);
        endInsertRows();
        // Reaches down to the lowest new row. With 10 and 8 in the grid, 11 goes to place 0
        // (result 1), then 9 to place 2 of 11, 10, 8 (result 3): the top three rows include the
        // old 10.
        tocadas = std::max(tocadas + 1, lugar + 1);
    }
    return tocadas;
}

std::vector<double> MainTableModel::idsRecentes(int quantos) const {
    std::vector<double> ids;
    for (int i = 0; i < quantos && i < static_cast<int>(m_linhas.size()); ++i)
        ids.push_back(idNumero(m_linhas[i]));
    return ids;
}

// Rows, texts and remembered starts go together: a start left in the hash would point at
// characters that are gone.
void MainTableModel::limpar() {
    beginResetModel();
    m_linhas.clear();
    m_textos = QString();
    m_inicioRepetidos.clear();
    endResetModel();
}

// The rows belong to the invalid root index; a cell has no children.
int MainTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_linhas.size());
}

int MainTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kColunasGrade.size());
}

QVariant MainTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const Linha& linha = m_linhas[index.row()];
    const ColunaGrade& coluna = kColunasGrade[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        return textoCelula(variant(linha.valores[index.column()]), coluna.formato);
    case Qt::BackgroundRole:
        return linha.cor ? QVariant(QColor::fromRgba(linha.cor)) : QVariant();
    case Qt::ForegroundRole:
        // Fixed instead of taken from the palette, so a dark theme does not change the text over
        // the legend's colours.
        return QColor(Qt::black);
    case Qt::TextAlignmentRole:
        return alinhadoDireita(coluna.formato) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

QVariant MainTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    const ColunaGrade& coluna = kColunasGrade[section];
    // Translated at each request, so a change of language only has to announce the headers as
    // changed.
    if (role == Qt::DisplayRole)
        return QCoreApplication::translate("MainTableModel", coluna.titulo);
    if (role == Qt::TextAlignmentRole && alinhadoDireita(coluna.formato))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

} // namespace kapro
