/*
 * Prints one label for each row of a layout's data query. ImprimirLayoutEtiqueta reads the layout
 * record, takes the ZPL column of the printer resolution, checks and binds the caller's
 * parameters, then fills and sends the ZPL row by row. Layout, parameter and port failures leave
 * through falhar as a std::runtime_error with the operator's text. The layout and parameter checks
 * run before the data query opens, so a failure there sends no label.
 */
#include "labels/U_EtiquetaZPL.h"

#include "data/DatabaseRoutines.h"
#include "db/TQuery.h"
#include "labels/SaidaPorta.h"
#include "labels/SqlParametros.h"
#include "labels/VinculoParametro.h"
#include "labels/ZplTexto.h"
#include "platform/Format.h"

#include <stdexcept>

namespace kapro {

namespace {

const QString kBaseDados = QStringLiteral("Data_Base");
const QString kMensagemResolucaoInvalida =
    QStringLiteral("Resolução da impressora de etiquetas (%1) não prevista para o Layout Etiqueta (%2): "
                   "use 1 (203 dpi), 2 (300 dpi) ou 3 (600 dpi). Por favor verifique.");

// Being [[noreturn]], this can end lerLayout, which has no return statement after its last call.
[[noreturn]] void falhar(const QString& mensagem) {
    throw std::runtime_error(mensagem.toStdString());
}

// A station whose resolution was never set (a row written by hand or by a tool that leaves it
// NULL) prints at 203 dpi, as a station without a row does: an empty value would match no ZPL
// column and send nothing.
QString resolucaoDaEstacao(const Variant& empresa) {
    TQuery q(kBaseDados);
    q.setSql(QStringLiteral("select B.RESOLUCAO_IMPRESSORA_ZEBRA from kapro_pcp.parametro_balanca b where "
                            "b.codigo_empresa = :codigo_empresa and b.estacao = :estacao"));
    q.paramByName(QStringLiteral("codigo_empresa")).setAsInteger(empresa.toInt64());
    q.paramByName(QStringLiteral("estacao")).setAsString(NomeEstacao());
    q.open();
    // Trimming matters because lerLayout compares the value exactly: a stored "2 " must arrive
    // there as "2" to find its column.
    const QString resolucao = q.isEmpty() ? QString() : q.field(0).asString().trimmed();
    return resolucao.isEmpty() ? QStringLiteral("1") : resolucao;
}

// The two parts of a layout record that a print needs: its data query, which sqlFixa may replace
// later, and the ZPL text of one resolution.
struct LayoutZpl {
    QString sql;
    QString zpl;
};

// Sets text and parameter but does not open the query; that is left to openTogether or to
// lerLayout. A record whose NOVO_LAYOUT is not 1 is filtered out and so ends in the "não
// localizado" message.
void prepararLayout(TQuery& q, double idLayout) {
    q.setSql(QStringLiteral(
        "SELECT L.SQL, L.LAYOUT_ETIQUETA, L.LAYOUT_ETIQUETA_300dpi, L.LAYOUT_ETIQUETA_600dpi "
        "FROM KAPRO_VEN.LAYOUT_EXP L WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT_EXP AND L.NOVO_LAYOUT = 1"));
    q.paramByName(QStringLiteral("ID_LAYOUT_EXP")).setAsFloat(idLayout);
}

// The layout of the open query `q` (prepararLayout) at the resolution.
LayoutZpl lerLayout(TQuery& q, double idLayout, const QString& resolucao) {
    const QString id = formatNumber(idLayout);
    // The query may already be open from openTogether. When the caller gave a resolution, it is
    // opened here.
    q.openIfClosed();
    if (q.isEmpty())
        falhar(QStringLiteral("Layout Etiqueta (%1) não localizado. Por favor verifique.").arg(id));
    LayoutZpl layout;
    layout.sql = q.fieldByName(QStringLiteral("SQL")).asString();
    if (layout.sql.trimmed().isEmpty())
        falhar(QStringLiteral("O campo Comando SQL do Layout Etiqueta (%1) está vazio. Por favor verifique.")
                   .arg(id));
    // Maps each resolution code to its column and to the dpi shown in the message. Resolution "2"
    // reads LAYOUT_ETIQUETA_300dpi; if that is blank the print fails naming 300 dpi. No other
    // column is tried, since ZPL positions are in dots and would print at another size.
    const struct {
        const char* resolucao;
        const char* coluna;
        const char* dpi;
    } colunas[] = {{"1", "LAYOUT_ETIQUETA", "203"},
                   {"2", "LAYOUT_ETIQUETA_300dpi", "300"},
                   {"3", "LAYOUT_ETIQUETA_600dpi", "600"}};
    for (const auto& c : colunas) {
        if (resolucao != QLatin1String(c.resolucao))
            continue;
        layout.zpl = q.fieldByName(QLatin1String(c.coluna)).asString();
        if (layout.zpl.trimmed().isEmpty())
            falhar(QStringLiteral(
                       "O campo Código ZPL %1 dpi do Layout Etiqueta (%2) está vazio. Por favor verifique.")
                       .arg(QLatin1String(c.dpi), id));
        return layout;
    }
    // Any other value has no ZPL: the label would go nowhere while the box counted as labelled.
    falhar(kMensagemResolucaoInvalida.arg(resolucao, id));
}

// Works in two passes: every name the SQL uses is looked up before the first one is bound, so a
// missing parameter is reported ahead of a conversion problem. The names come from the SQL, so
// list entries it does not mention are ignored.
void conferirEVincular(TQuery& dados, const TParametrosEtiquetaList& parametros, const QString& id) {
    const QStringList nomes = nomesParametrosSql(dados.sql());
    for (const QString& nome : nomes) {
        if (!parametros.GetParam(nome))
            falhar(QStringLiteral(
                       "Parâmetro (%1) informado no SQL do Layout de Etiqueta (%2) não previsto na Rotina "
                       "de Impressão")
                       .arg(nome, id));
    }
    for (const QString& nome : nomes) {
        // The first pass has found every name, so the pointer is not null here.
        const TParametrosEtiqueta& p = *parametros.GetParam(nome);
        try {
            vincularParametro(dados.paramByName(nome), p.tipoDados, p.valor);
        } catch (const std::exception&) {
            // Replaces the conversion error's own text with the parameter's name, value and type
            // number.
            falhar(QStringLiteral("Atenção Problemas no parâmetro %1 com valor %2 e tipo de dados %3")
                       .arg(nome, p.valor.toString(), QString::number(static_cast<int>(p.tipoDados))));
        }
    }
}

// Keeps the query's column order, which is also the order in which preencherZpl substitutes the
// values.
std::vector<ColunaZpl> colunasDaLinha(const TQuery& dados) {
    std::vector<ColunaZpl> colunas;
    colunas.reserve(static_cast<std::size_t>(dados.fieldCount()));
    for (int i = 0; i < dados.fieldCount(); ++i)
        colunas.push_back({dados.field(i).fieldName(), dados.field(i).asString()});
    return colunas;
}

} // namespace

int TParametrosEtiquetaList::Add(std::unique_ptr<TParametrosEtiqueta> value) {
    m_itens.push_back(std::move(value));
    // Count() already includes the new record, so the first one added returns 0.
    return Count() - 1;
}

int TParametrosEtiquetaList::Add(const QString& nome, TFieldType tipoDados, const Variant& valor) {
    // The braces follow the member order of the struct (nome, valor, tipoDados), which differs
    // from the argument order of this method.
    return Add(std::make_unique<TParametrosEtiqueta>(TParametrosEtiqueta{nome, valor, tipoDados}));
}

// Ownership stays with the list. Each record is a separate heap object, so the pointer survives
// later Add calls but not the list itself.
PParametrosEtiqueta TParametrosEtiquetaList::Get(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return m_itens[static_cast<std::size_t>(index)].get();
}

// Scans in insertion order, so a record "peso" added after "PESO" is never reached by name.
PParametrosEtiqueta TParametrosEtiquetaList::GetParam(const QString& paramName) const {
    const QString procurado = paramName.toUpper();
    for (const auto& item : m_itens) {
        if (item->nome.toUpper() == procurado)
            return item.get();
    }
    return nullptr;
}

bool ImprimirLayoutEtiqueta(const TParametrosEtiquetaList& parametros, const QString& porta,
                            const QString& sqlFixa, double idLayout, const QString& resolucao,
                            bool gravarUso) {
    // The layout is read with the session's company (one round trip on a server); the station's
    // resolution needs that company.
    TQuery consultaLayout(kBaseDados);
    prepararLayout(consultaLayout, idLayout);
    QString resolucaoUsada = resolucao;
    // A resolution passed by the caller skips both the company and the station lookups.
    if (resolucaoUsada.isEmpty()) {
        TQuery empresa(kBaseDados);
        PrepararEmpresaAtual(empresa);
        TQuery::openTogether({&empresa, &consultaLayout});
        empresa.openIfClosed();
        resolucaoUsada = resolucaoDaEstacao(EmpresaLida(empresa));
    }
    const QString id = formatNumber(idLayout);
    // lerLayout runs before sqlFixa takes over, so the layout needs a non-blank SQL of its own
    // even when that text is then replaced.
    LayoutZpl layout = lerLayout(consultaLayout, idLayout, resolucaoUsada);
    if (!sqlFixa.isEmpty())
        layout.sql = sqlFixa;

    TQuery dados(kBaseDados);
    // The text must be final at this point: conferirEVincular takes the parameter names from it,
    // so sqlFixa brings its own set of parameters.
    dados.setSql(layout.sql);
    conferirEVincular(dados, parametros, id);
    dados.open();
    // A row's label is sent before its use is recorded. If the port fails on row 3, two labels
    // have gone out with their use recorded and the exception ends the print. A query without rows
    // sends nothing and still returns true.
    for (dados.first(); !dados.eof(); dados.next()) {
        EnviarTextoImpressora(preencherZpl(layout.zpl, colunasDaLinha(dados)), porta);
        if (gravarUso)
            AtualizaUtilizacaoLayout(kBaseDados, idLayout);
    }
    return true;
}

void EnviarTextoImpressora(const QString& texto, const QString& porta) {
    if (texto.trimmed().isEmpty())
        return;
    const QString completo = texto + QStringLiteral("\r\n");
    // The comparison is exact, so "tsprn" in lower case would go to escreverNaPorta as a port
    // name.
    const FalhaPorta falha =
        porta == u"TSPRN" ? imprimirNaImpressoraPadrao(completo) : escreverNaPorta(porta, completo.toUtf8());
    if (falha != FalhaPorta::Nenhuma)
        falhar(QStringLiteral("Problemas ao abrir conexão com a porta %1 da impressora !").arg(porta));
}

} // namespace kapro
