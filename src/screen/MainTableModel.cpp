#include "screen/MainTableModel.h"

#include "db/TQuery.h"
#include "platform/DateTime.h"
#include "reading/SituacaoEtiqueta.h"

#include <QLocale>
#include <algorithm>
#include <iterator>

namespace kapro {

namespace {

// The code at positions 7-10; 0 when those four characters are not an integer (as a strict
// string-to-integer conversion with a default would read them).
int codigoErro(const QString& texto) {
    const QString digitos = texto.mid(6, 4);
    bool ok = false;
    const int codigo = digitos.toInt(&ok);
    if (!ok || digitos.trimmed() != digitos)
        return 0;
    return codigo;
}

QString textoCelula(const Variant& v, ColunaGrade::Formato formato) {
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
    const QString texto = mensagem.toString().trimmed();
    if (!texto.contains(QLatin1String("ERROR")))
        return {};
    const int codigo = codigoErro(texto);
    if (codigo == 5)
        return kCorErro0005;
    if (codigo >= 1 && codigo <= 9999)
        return kCorErro9999;
    return {};
}

QString formatarPeso(double valor) {
    static const QLocale local(QLocale::Portuguese, QLocale::Brazil);
    return local.toString(valor, 'f', 3);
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
            linha.valores[c] = campos[c]->value();
            const int coluna = static_cast<int>(c);
            const bool repete =
                coluna == kColunaProduto || coluna == kColunaDescricao || coluna == kColunaMensagem;
            if (repete && linha.valores[c].isText()) {
                const QString texto = linha.valores[c].toString();
                const auto igual = m_textosRepetidos.constFind(texto);
                if (igual != m_textosRepetidos.cend())
                    linha.valores[c] = Variant::ofKind(linha.valores[c].kind(), *igual);
                else
                    m_textosRepetidos.insert(texto);
            }
        }
        linha.id = id.value();
        linha.cor = corMensagemErro(linha.valores[kColunaMensagem]);
        if (!linha.cor.isValid() && situacao.asString() == etiqueta::kFalhou)
            linha.cor = kCorSemEtiqueta;
        linhas.push_back(std::move(linha));
        m_ultimoEvento = std::max(m_ultimoEvento, id.asFloat());
    }
    return linhas;
}

void MainTableModel::carregar(TQuery& consulta) {
    m_ultimoEvento = 0;
    m_textosRepetidos.clear();
    std::vector<Linha> linhas = lerLinhas(consulta);
    beginResetModel();
    m_linhas.assign(std::make_move_iterator(linhas.begin()), std::make_move_iterator(linhas.end()));
    endResetModel();
}

void MainTableModel::acrescentar(TQuery& consulta) {
    std::vector<Linha> novas = lerLinhas(consulta);
    if (novas.empty())
        return;
    beginInsertRows({}, 0, static_cast<int>(novas.size()) - 1);
    m_linhas.insert(m_linhas.begin(), std::make_move_iterator(novas.begin()),
                    std::make_move_iterator(novas.end()));
    endInsertRows();
}

void MainTableModel::limpar() {
    beginResetModel();
    m_linhas.clear();
    m_ultimoEvento = 0;
    m_textosRepetidos.clear();
    endResetModel();
}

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
        return textoCelula(linha.valores[index.column()], coluna.formato);
    case Qt::BackgroundRole:
        return linha.cor.isValid() ? QVariant(linha.cor) : QVariant();
    case Qt::ForegroundRole:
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
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(coluna.titulo);
    if (role == Qt::TextAlignmentRole && alinhadoDireita(coluna.formato))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

} // namespace kapro
