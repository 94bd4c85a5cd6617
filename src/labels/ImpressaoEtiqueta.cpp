// The print job of one label: layout selection, the ZPL path and the text-layout path.
#include "data/DatabaseRoutines.h"
#include "db/TQuery.h"
#include "labels/ArquivoEtiqueta.h"
#include "labels/LayoutTexto.h"
#include "labels/SaidaSpool.h"
#include "labels/SqlParametros.h"
#include "labels/StatusImpressora.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "labels/U_EtiquetaZPL.h"
#include "labels/VinculoParametro.h"
#include "platform/Format.h"

#include <cmath>
#include <functional>
#include <stdexcept>

namespace kapro {

namespace {

// The abort signal: ends the print (and, for a missing layout, the worker's run) after its message.
class AbortoEtiqueta : public std::runtime_error {
public:
    AbortoEtiqueta() : std::runtime_error("Operation aborted") {}
};

// NVL turns a Null NOVO_LAYOUT into 0, and ImprimirEtiqueta takes the ZPL path only for 1, so such
// a layout prints as text.
const QString kSqlCabecalho = QStringLiteral(
    "SELECT /*PRG #8214*/ L.ID_LAYOUT_EXP,        L.DESCRICAO,        L.PREFIXO,        L.EXTENSAO,  "
    "      L.TIPO,        L.ID_IDIOMA,        L.SQL,        L.ATIVO,        NVL(L.NOVO_LAYOUT, 0) "
    "NOVO_LAYOUT  FROM KAPRO_VEN.LAYOUT_EXP L  WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT ");

// The order by record and then field matters: escreverTexto turns the rows into select expressions
// in this sequence.
const QString kSqlCampos = QStringLiteral(
    "SELECT /*PRG #8214*/ r.ordem ordem_registro       , l.ID_LAYOUT_EXP_CAMPO       , "
    "l.ID_LAYOUT_EXP_REGISTRO     "
    "  , l.ORDEM       , l.TIPO       , l.FORMATO       , l.TAMANHO       , l.CONTEUDO       , l.NOME       "
    ", "
    "l.ELIMINA_ESPACO_VAZIO       , r.FIXO    FROM KAPRO_VEN.LAYOUT_EXP_CAMPO l,         "
    "kapro_ven.layout_exp_registro r   WHERE l.id_layout_exp_registro = r.id_layout_exp_registro     AND "
    "r.id_layout_exp = :id_layout_exp   ORDER BY r.ordem, l.ordem");

struct ParametroLayout {
    QString nome;
    TFieldType tipo;
    bool somenteZpl;
    std::function<Variant()> valor; // evaluated only when the SQL names the parameter
};

struct ValorParametro {
    QString nome; // as the SQL writes it
    TFieldType tipo;
    Variant valor;
};

Variant real(long double v) {
    return Variant(static_cast<double>(v));
}
Variant data(double dias) {
    return Variant::dateTime(dias);
}

// What the text path does to variants it binds as text or number: Null cannot be converted.
Variant comoTexto(const Variant& v) {
    if (v.isNull())
        throw std::runtime_error("Could not convert variant of type (Null) into type (String)");
    return Variant(v.toString());
}

// Conversion on the text path means a Null stops the label: the exception reaches imprimirTexto,
// which reports it and returns false. The ZPL path hands the same Null on unchanged.
Variant comoNumero(const Variant& v) {
    if (v.isNull())
        throw std::runtime_error("Could not convert variant of type (Null) into type (Double)");
    return Variant(v.toDouble());
}

// The company of the label's production line, looked up in the database; a label without a line
// (id 0) uses its own codigoEmpresa. When the lookup gives only blanks, the text path falls back
// to codigoEmpresa, while the ZPL path passes the result on.
Variant empresaDaLinha(const TEtiqueta& e, bool caminhoTexto) {
    if (e.idLinhaProducao == 0)
        return e.codigoEmpresa;
    const Variant empresa =
        BuscaValor(QStringLiteral("KAPRO_PCP.LINHA_PRODUCAO"), QStringLiteral("CODIGO_EMPRESA"),
                   QStringLiteral("ID_LINHA_PRODUCAO"), QString(), real(e.idLinhaProducao));
    if (caminhoTexto && (empresa.isEmptyOrNull() || empresa.toString().trimmed().isEmpty()))
        return e.codigoEmpresa;
    return empresa;
}

// The layout parameters every label can offer, in binding order.
std::vector<ParametroLayout> tabelaParametros(const TEtiqueta& e, bool caminhoTexto) {
    using T = TFieldType;
    // The lambdas hold a reference to the label and run later, so the table must not outlive e.
    // The BuscaValor lookups wait until valor is called.
    return {
        {"ID_LOTE_ENTRADA", T::ftFloat, false, [&e, caminhoTexto] { return e.idLoteEntrada; }},
        {"NUMERO_CAIXA", T::ftString, false, [&e, caminhoTexto] { return Variant(e.numeroCaixa); }},
        // Beyond the ERP's list: the entry of the box's weighing in the weighing record.
        {"NUMERO_ALIBI", T::ftFloat, false,
         [&e] { return e.numeroAlibi.isEmpty() ? Variant::null() : e.numeroAlibi; }},
        {"ID_IDIOMA", T::ftFloat, false, [&e, caminhoTexto] { return e.idIdioma; }},
        {"MAQUINA", T::ftString, false,
         [caminhoTexto] {
             // The station name is upper-cased to match the upper(ESTACAO) key, so its case does
             // not matter. On the text path a Null result is an error.
             const Variant v = BuscaValor(
                 QStringLiteral("KAPRO_PCP.PARAMETRO_BALANCA"), QStringLiteral("ID_PARAMETRO_BALANCA"),
                 QStringLiteral("upper(ESTACAO)"), QString(), Variant(NomeEstacao().toUpper()));
             return caminhoTexto ? comoTexto(v) : v;
         }},
        {"DATA_IMPRESSA", T::ftDateTime, false, [&e, caminhoTexto] { return data(e.dataImpressa); }},
        {"DATA_PRODUCAO", T::ftDateTime, false, [&e, caminhoTexto] { return data(e.dataProducao); }},
        {"DATA", T::ftDateTime, true, [&e, caminhoTexto] { return data(e.dataProducao); }},
        {"PESO", T::ftFloat, false, [&e, caminhoTexto] { return real(e.pesoLiquido); }},
        {"NUMERO_LOTE", T::ftFloat, false, [&e, caminhoTexto] { return Variant(e.numeroLote); }},
        {"DATA_VALIDADE", T::ftDateTime, false,
         [&e, caminhoTexto] { return data(caminhoTexto ? std::trunc(e.dataValidade) : e.dataValidade); }},
        {"QUANTIDADE", T::ftFloat, false, [&e, caminhoTexto] { return Variant(e.qtdPC); }},
        {"CODIGO_PRODUTO", T::ftString, false, [&e, caminhoTexto] { return Variant(e.codigoProduto); }},
        {"TARA_CAIXA", T::ftFloat, false, [&e, caminhoTexto] { return real(e.taraCaixa); }},
        {"TARA_EMBALAGEM", T::ftFloat, false, [&e, caminhoTexto] { return real(e.taraEmbalagem); }},
        {"PESO_BRUTO", T::ftFloat, false, [&e, caminhoTexto] { return real(e.pesoBruto); }},
        {"PESO_LIQUIDO", T::ftFloat, false, [&e, caminhoTexto] { return real(e.pesoLiquido); }},
        {"SEQUENCIAL_PRODUTO", T::ftFloat, false,
         [&e, caminhoTexto] { return Variant(e.sequencialProduto); }},
        {"CODIGO_EMPRESA", T::ftFloat, false, [&e, caminhoTexto] { return empresaDaLinha(e, caminhoTexto); }},
        {"EMPRESA", T::ftFloat, false, [&e, caminhoTexto] { return empresaDaLinha(e, caminhoTexto); }},
        {"CLIENTE", T::ftFloat, false, [&e, caminhoTexto] { return e.codigoCliente; }},
        {"CODIGO_FABRICA", T::ftString, false, [&e, caminhoTexto] { return Variant(e.codigoFabricaCodBar); }},
        {"PRODUTO_SIMILAR", T::ftString, false,
         [&e, caminhoTexto] {
             return caminhoTexto ? comoTexto(e.codigoProdutoSimilar) : e.codigoProdutoSimilar;
         }},
        {"SEQUENCIAL_PRODUTO_SIMILAR", T::ftFloat, false,
         [&e, caminhoTexto] {
             return caminhoTexto ? comoNumero(e.sequencialProdutoSimilar) : e.sequencialProdutoSimilar;
         }},
        {"ID_CARCACA_PESAGEM", T::ftFloat, false,
         [&e, caminhoTexto] { return caminhoTexto ? comoNumero(e.idCarcacaPesagem) : e.idCarcacaPesagem; }},
        {"CRACHA", T::ftString, false, [&e, caminhoTexto] { return Variant(e.cracha); }},
        {"DATA_ABATE", T::ftDateTime, false, [&e, caminhoTexto] { return e.dataAbate; }},
        {"EMPRESA_CONECTADA", T::ftFloat, false, [] { return EmpresaAtual(); }},
        {"ID_PALLET", T::ftFloat, false, [&e, caminhoTexto] { return e.idPallet; }},
        {"ID_GANCHEIRA", T::ftFloat, false, [&e, caminhoTexto] { return e.idGancheira; }},
        {"BANDA", T::ftInteger, false, [&e, caminhoTexto] { return Variant(e.banda); }},
        {"RASTREABILIDADE", T::ftString, true, [&e, caminhoTexto] { return Variant(e.rastreabilidade); }},
        {"ID_TABELA_PCP", T::ftFloat, true, [&e, caminhoTexto] { return e.idTabelaPcp; }},
        {"ID_ITEM_TABELA_PCP", T::ftFloat, true, [&e, caminhoTexto] { return e.idItemTabelaPcp; }},
        // Beyond the ERP's list: the pre-label of the box (its separation lot), Null when none.
        {"ID_PRE_ETIQUETA", T::ftFloat, true,
         [&e, caminhoTexto] { return e.PreEtiquetaID > 0 ? Variant(e.PreEtiquetaID) : Variant::null(); }},
    };
}

// The parameters of the table that the SQL names, with their values, in the table's order.
std::vector<ValorParametro> valoresParaSql(const TEtiqueta& e, const QString& sql, bool caminhoTexto) {
    // Names match without regard to case, but each value keeps the SQL's spelling, because
    // vincular and listaParametros find it by that name. A name that the table does not have gets
    // no value.
    const QStringList nomes = nomesParametrosSql(sql);
    std::vector<ValorParametro> valores;
    for (const ParametroLayout& p : tabelaParametros(e, caminhoTexto)) {
        if (caminhoTexto && p.somenteZpl)
            continue;
        for (const QString& nome : nomes) {
            if (nome.compare(p.nome, Qt::CaseInsensitive) == 0) {
                // Evaluated only here, so a lookup or a Null conversion error needs a parameter
                // the SQL names.
                valores.push_back({nome, p.tipo, p.valor()});
                break;
            }
        }
    }
    return valores;
}

// The values as the label's outcome keeps them: "NAME=value" lines.
QString textoValores(const std::vector<ValorParametro>& valores) {
    QStringList linhas;
    for (const ValorParametro& v : valores)
        linhas << v.nome + u'=' + v.valor.toString();
    return linhas.join(u'\n');
}

void vincular(TQuery& q, const std::vector<ValorParametro>& valores) {
    for (const ValorParametro& v : valores)
        vincularParametro(q.paramByName(v.nome), v.tipo, v.valor);
}

CampoLayout lerCampo(const TQuery& q) {
    CampoLayout c;
    c.ordemRegistro = q.fieldByName(QStringLiteral("ORDEM_REGISTRO")).asInteger();
    c.tipo = q.fieldByName(QStringLiteral("TIPO")).asString();
    c.formato = q.fieldByName(QStringLiteral("FORMATO")).asString();
    c.tamanho = q.fieldByName(QStringLiteral("TAMANHO")).asInteger();
    c.conteudo = q.fieldByName(QStringLiteral("CONTEUDO")).asString();
    c.eliminaEspacoVazio = q.fieldByName(QStringLiteral("ELIMINA_ESPACO_VAZIO")).asInteger() == 1;
    c.fixo = q.fieldByName(QStringLiteral("FIXO")).asInteger() == 1;
    return c;
}

// Text for the nothing-to-print message: the parameters in the order nomesParametrosSql gives, one
// to a line. A name with no collected value is shown with an empty one and still counts in the
// total.
QString listaParametros(const TQuery& dados, const std::vector<ValorParametro>& valores) {
    const QStringList nomes = nomesParametrosSql(dados.sql());
    QString lista;
    for (const QString& nome : nomes) {
        QString valor;
        for (const ValorParametro& v : valores) {
            if (v.nome == nome)
                valor = v.valor.toString();
        }
        lista += nome + QStringLiteral(" = ") + valor + u'\r';
    }
    return lista + QStringLiteral("Total parametros: ") + QString::number(nomes.size());
}

// Whether the worker records the use of a layout it prints: not when the requester already did.
bool gravarUsoLayout(const TEtiqueta& etiqueta, double idLayout) {
    // Layout 0 is never recorded. With usoLayoutGravado set and main layout 12, a print of 12
    // returns false but a secondary layout 15 returns true, since the flag covers only the main
    // one.
    return idLayout != 0 && !(etiqueta.usoLayoutGravado && idLayout == etiqueta.idLayoutImpressao);
}

} // namespace

// Prints the main or the secondary label: reads the layout header, checks the printer for the main
// label, and hands over to imprimirZpl or imprimirTexto. A layout that does not exist raises
// AbortoEtiqueta after its message instead of returning false.
bool TGeraEtiquetaTesteira::ImprimirEtiqueta(bool secundaria) {
    // The id must reach 1 to count: 0 or 0.5 means the label has no secondary layout.
    const bool temSecundaria = std::trunc(etiqueta.idLayoutImpressaoSecundaria) >= 1;
    // Having no secondary layout counts as success and leaves etiquetaImpressa as it was.
    if (secundaria && !temSecundaria)
        return true;
    const double idLayout = secundaria ? etiqueta.idLayoutImpressaoSecundaria : etiqueta.idLayoutImpressao;

    TQuery cabecalho(dataBaseNameThread);
    cabecalho.setSql(kSqlCabecalho);
    cabecalho.paramByName(QStringLiteral("ID_LAYOUT")).setAsFloat(idLayout);
    cabecalho.open();
    if (cabecalho.isEmpty()) {
        mostrar(QStringLiteral("Verifique a existência do Layout Informado(%1)!").arg(formatNumber(idLayout)),
                20);
        throw AbortoEtiqueta();
    }
    const bool zpl = cabecalho.fieldByName(QStringLiteral("NOVO_LAYOUT")).asInteger() == 1;
    if (!secundaria) {
        // A ZPL layout goes to the port itself, also on a spooled request; a text layout to the
        // queue when spooled. A queue on a raw socket is a label printer the plant put in the
        // spooler (its device address takes no option of ours): asked, as a ZPL printer is.
        const bool fila = etiqueta.usaSpoolImpressora && !zpl;
        m_portaStatus = fila ? enderecoRedeDaFila(QString()) : etiqueta.portaImpressora.trimmed();
        m_perguntarStatus = perguntarStatusImpressora(m_portaStatus, zpl || fila);
        // A printer that is not ready ends the job before the layout's SQL runs or a file is
        // created. The secondary label skips this check.
        if (!impressoraPronta()) {
            etiquetaImpressa = false;
            return false;
        }
    }
    etiquetaImpressa = zpl ? imprimirZpl(cabecalho, idLayout) : imprimirTexto(cabecalho, idLayout);
    return etiquetaImpressa;
}

// Keeps the first non-empty set of values: once the main label has noted its parameters, a
// secondary label does not replace them while m_valoresLayout is filled.
void TGeraEtiquetaTesteira::anotarValores(const QString& valores) {
    if (m_valoresLayout.isEmpty())
        m_valoresLayout = valores;
}

// The values are collected outside the try block, so a failed lookup reaches the caller as an
// exception; a failure in the printing call becomes a message and false. They are noted before
// printing, so they survive a failed print.
bool TGeraEtiquetaTesteira::imprimirZpl(const TQuery& cabecalho, double idLayout) {
    TParametrosEtiquetaList lista;
    const QString sqlLayout = cabecalho.fieldByName(QStringLiteral("SQL")).asString();
    const std::vector<ValorParametro> valores = valoresParaSql(etiqueta, sqlLayout, false);
    for (const ValorParametro& v : valores)
        lista.Add(v.nome, v.tipo, v.valor);
    anotarValores(textoValores(valores));
    try {
        return ImprimirLayoutEtiqueta(lista, etiqueta.portaImpressora, etiqueta.sqlFixaImpressao, idLayout,
                                      QString(), gravarUsoLayout(etiqueta, idLayout));
    } catch (const std::exception& e) {
        mostrar(QString::fromStdString(e.what()), 20);
        return false;
    }
}

// Builds the label through escreverTexto and then sends the temporary file to the spooler or the
// port. Exceptions while building become one message and a false result; one raised while
// recording the layout's use or sending the file reaches the caller.
bool TGeraEtiquetaTesteira::imprimirTexto(const TQuery& cabecalho, double idLayout) {
    std::unique_ptr<QFile> arquivo;
    // Holds a reference to the pointer, so it covers the file created later. Its destructor runs
    // before arquivo's and can still close and delete the file.
    const RemoverArquivoEtiqueta remover(arquivo); // in every case the temporary file goes
    bool arquivoPronto = false;
    bool resultado = false;
    try {
        arquivo = criarArquivoEtiqueta(pastaEtiquetas(), etiqueta.numeroCaixa);
        if (cabecalho.fieldByName(QStringLiteral("ATIVO")).asInteger() == 0) {
            mostrar(QStringLiteral("O Layout Informado(%1) encontra-se inativo! Por favor, verifique!")
                        .arg(formatNumber(idLayout)),
                    20);
            // Caught by the handler below, so an inactive layout shows two messages: this one and
            // the general one ending in 'Operation aborted'.
            throw AbortoEtiqueta();
        }
        resultado = escreverTexto(cabecalho, idLayout, *arquivo);
        // Impressaodll is on when escreverTexto found a Unicode field; it has then sent the text
        // itself and the file holds nothing to send.
        arquivoPronto = resultado && !Impressaodll;
    } catch (const std::exception& e) {
        mostrar(QStringLiteral("Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r%1 - %2!\r\r%3")
                    .arg(cabecalho.fieldByName(QStringLiteral("ID_LAYOUT_EXP")).asString(),
                         cabecalho.fieldByName(QStringLiteral("DESCRICAO")).asString(),
                         QString::fromStdString(e.what())),
                9);
        resultado = false;
    }
    // Cleared after failed attempts too, because escreverTexto only ever sets it: a flag left on
    // would send the next plain text label down the Unicode path.
    Impressaodll = false;
    if (gravarUsoLayout(etiqueta, idLayout))
        AtualizaUtilizacaoLayout(dataBaseNameThread, idLayout);
    if (arquivoPronto) {
        // The two results are read in opposite ways: 0 from EnviarArquivoSpool is success, while
        // true from EnviarArquivoPorta is failure.
        resultado = etiqueta.usaSpoolImpressora
                        ? EnviarArquivoSpool(arquivo->fileName(), QString()) == 0
                        : !EnviarArquivoPorta(arquivo->fileName(), etiqueta.portaImpressora);
    }
    return resultado;
}

// Steps 4 to 10 of the text path: builds the label text and writes it to the file (closed on return)
// or, for a layout with Unicode fields, sends it to the port. False when there was nothing to print
// or the Unicode send failed; throws for any other failure.
bool TGeraEtiquetaTesteira::escreverTexto(const TQuery& cabecalho, double idLayout, QFile& arquivo) {
    // A fixed SQL that is not blank replaces the layout's own, for the parameters, the column
    // types and the final selection alike.
    const QString sqlDados = etiqueta.sqlFixaImpressao.trimmed().isEmpty()
                                 ? cabecalho.fieldByName(QStringLiteral("SQL")).asString()
                                 : etiqueta.sqlFixaImpressao.trimmed();
    TQuery dados(dataBaseNameThread);
    dados.setSql(sqlDados);
    const std::vector<ValorParametro> valores = valoresParaSql(etiqueta, sqlDados, true);
    anotarValores(textoValores(valores));
    vincular(dados, valores);
    // Opened for its column types, which the loop below needs to build the expressions; the
    // printed text comes from combinada.
    dados.open();

    TQuery campos(dataBaseNameThread);
    campos.setSql(kSqlCampos);
    campos.paramByName(QStringLiteral("id_layout_exp"))
        .setAsFloat(cabecalho.fieldByName(QStringLiteral("ID_LAYOUT_EXP")).asFloat());
    campos.open();
    QStringList expressoes;
    for (campos.first(); !campos.eof(); campos.next()) {
        const CampoLayout campo = lerCampo(campos);
        // One field of type U switches the whole label to the Unicode path, fields before it
        // included, since the label's rows are read after this loop.
        if (campo.tipo == u"U")
            Impressaodll = true;
        // Only when campoDeValor is true is conteudo used as a column name of dados; other fields
        // are treated as text.
        const FieldKind tipo =
            campoDeValor(campo) ? dados.fieldByName(campo.conteudo).dataType() : FieldKind::Text;
        expressoes << MontarColunaLayout(campo, tipo);
    }

    TQuery combinada(dataBaseNameThread);
    // Combines the field expressions with the data SQL. The statement must keep that SQL's
    // parameter names, because the values collected for dados are bound to it by name.
    combinada.setSql(montarSelecaoCombinada(expressoes, sqlDados));
    vincular(combinada, valores);
    combinada.open();
    // Finding no row is not an exception: this message is the only one shown, the result is false,
    // and imprimirTexto deletes the empty file.
    if (combinada.isEmpty()) {
        mostrar(QStringLiteral("Etiqueta não impressa, faça a pesagem novamente.Layout (%1) ! Parametros: %2")
                    .arg(formatNumber(idLayout), listaParametros(dados, valores)),
                20);
        return false;
    }

    QString texto;
    for (combinada.first(); !combinada.eof(); combinada.next()) {
        std::vector<ColunaTexto> colunas;
        for (int i = 0; i < combinada.fieldCount(); ++i) {
            const TField& f = combinada.field(i);
            // On the Unicode path a column whose name contains UNICODE, in capitals, holds its
            // text as hex and is decoded; other columns go as they are.
            const bool unicode = Impressaodll && f.fieldName().contains(QStringLiteral("UNICODE"));
            colunas.push_back({f.fieldName(), unicode ? HexParaUnicode(f.asString()) : f.asString()});
        }
        // Unicode values are joined with nothing between them, so line ends must come from the
        // values themselves; plain rows go through linhasDoRegistro, and each line it gives is
        // closed with CR LF.
        if (Impressaodll) {
            for (const ColunaTexto& c : colunas)
                texto += c.valor;
        } else {
            for (const QString& linha : linhasDoRegistro(colunas))
                texto += linha + QStringLiteral("\r\n");
        }
    }
    if (Impressaodll) {
        arquivo.close();
        try {
            EnviarTextoImpressora(texto, etiqueta.portaImpressora);
            return true;
        } catch (const std::exception&) {
            // The exception ends here, so imprimirTexto gets a plain false and does not show its
            // layout error message.
            return false;
        }
    }
    const QByteArray bytes = texto.toUtf8();
    // A short write or a failed flush throws, and arquivoPronto then stays false in imprimirTexto,
    // so a truncated label is not sent.
    if (arquivo.write(bytes) != bytes.size() || !arquivo.flush())
        throw std::runtime_error(("Problemas ao gravar o arquivo " + arquivo.fileName()).toStdString());
    // Closed with its content complete, because the senders are given only its name.
    arquivo.close();
    return true;
}

} // namespace kapro
