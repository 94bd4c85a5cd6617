/*
 * Runs small queries and statements on behalf of the rest of the program: server time, station,
 * company, lookups, sequences and temporary rows for IN clauses. Several lookups come in three
 * parts: one function sets the SQL and parameters on a query, another reads the result once it is
 * open, and a third does both with a query of its own. A caller that opens the query itself uses
 * the first two, in that order. Text helpers for trimming, upper case and hexadecimal complete the
 * set.
 */
#include "data/DatabaseRoutines.h"

#include "db/DatabaseError.h"
#include "db/TQuery.h"

#include <QSysInfo>
#include <stdexcept>

namespace kapro {

namespace {

// The workstation's computer name as the network knows it: the host name without its domain,
// at most 15 characters (the length of a NetBIOS name).
QString computerName() {
    QString name = QSysInfo::machineHostName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name.left(15);
}

// Marked noreturn so that a function may end in this call without a return value, as
// ProximoSequencial does.
[[noreturn]] void raise(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// Accepts both cases and returns 0 to 15, or -1 for anything that is not a hexadecimal digit.
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

// Cuts spaces and control characters (codes 0 to 32) from both ends and leaves inner ones alone.
// Text made up solely of them comes back empty.
QString trimControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

// Changes a to z alone, whatever the locale: "São" becomes "SãO".
QString upperAscii(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return out;
}

void PrepararDataHoraServidor(TQuery& q) {
    // Oracle keeps the case of a quoted alias, so the field is named Data, as DataHoraLida asks
    // for it.
    q.setSql(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
}

double DataHoraLida(const TQuery& q) {
    return q.fieldByName(QStringLiteral("Data")).asDateTime();
}

double DataHoraServidor() {
    TQuery q;
    PrepararDataHoraServidor(q);
    q.open();
    return DataHoraLida(q);
}

// Chooses between the client's name and the computer's. A missing, placeholder or garbled client
// name gives way to the computer name, and so does one of three characters or fewer once trimmed:
// "PC1" is rejected, "pc01" becomes "PC01". An accepted name keeps any spaces around it, since
// trimming serves just the checks.
QString escolherNomeEstacao(const std::optional<QString>& clientName, const QString& computerName) {
    const QString raw = clientName.value_or(QString());
    const QString trimmed = trimControls(raw);
    const bool unusable = trimmed.isEmpty() || trimmed == QLatin1String("Console") ||
                          trimmed == QLatin1String("MS Sans Serif") || trimmed.size() <= 3 ||
                          raw.contains(QLatin1Char('?')) || raw.contains(QChar(0xFF));
    return upperAscii(unusable ? computerName : raw);
}

QString NomeEstacao() {
    // Read on every call (each label asks): one variable, not a copy of the whole environment.
    const char* variable = "ClientName";
    // An unset variable and an empty one end the same way, with the computer name.
    return escolherNomeEstacao(qEnvironmentVariableIsSet(variable)
                                   ? std::optional<QString>(qEnvironmentVariable(variable))
                                   : std::nullopt,
                               computerName());
}

QString UsuarioBanco() {
    TQuery q;
    // USER is a reserved word in Oracle, so it can serve as a column alias only in quotes.
    q.setSql(QStringLiteral("SELECT USER \"USER\" FROM DUAL"));
    q.open();
    return q.fieldByName(QStringLiteral("USER")).asString();
}

void PrepararEmpresaAtual(TQuery& q) {
    q.setSql(QStringLiteral("select KAPRO.PKG_KAPRO.Get_Empresa EMPRESA from dual"));
}

Variant EmpresaLida(const TQuery& q) {
    return Variant(q.fieldByName(QStringLiteral("EMPRESA")).asInteger());
}

Variant EmpresaAtual() {
    TQuery q;
    PrepararEmpresaAtual(q);
    q.open();
    return EmpresaLida(q);
}

QString NomeEmpresa(double codigo) {
    // Zero and negative codes stand for all companies and are answered without a query.
    if (codigo <= 0)
        return QStringLiteral("<Todas>");
    TQuery q;
    q.setSql(QStringLiteral("select RAZAO_SOCIAL NOME from KAPRO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    q.paramByName(QStringLiteral("empresa")).setAsFloat(codigo);
    q.open();
    // A code with no row gives a null string, which tells it apart from the text for all
    // companies.
    if (q.isEmpty())
        return QString();
    return upperAscii(q.fieldByName(QStringLiteral("NOME")).asString());
}

std::optional<QImage> LogotipoEmpresa() {
    try {
        TQuery q;
        q.addSql(QStringLiteral("SELECT LOGOTIPO FROM KAPRO_FIS.EMPRESA"));
        q.addSql(QStringLiteral(" WHERE CODIGO_EMPRESA = KAPRO.PKG_KAPRO.GET_EMPRESA"));
        q.open();
        if (q.isEmpty() || q.fieldByName(QStringLiteral("LOGOTIPO")).isNull())
            return std::nullopt;
        // A blob arrives as 8-bit text, one character per byte.
        const QByteArray blob = q.fieldByName(QStringLiteral("LOGOTIPO")).value().toString().toLatin1();
        // No format is named, so Qt recognises the image type from the data; bytes it cannot read
        // count as no logo.
        QImage image;
        if (!image.loadFromData(blob))
            return std::nullopt;
        return image;
    } catch (...) {
        return std::nullopt; // a missing logo never stops a report or a label
    }
}

// Table, columns and condition become part of the SQL text as given; the key alone is bound,
// always as text. Table T, field NOME, key field ID, condition A=1 OR B=1 and key 7 give SELECT
// NOME FROM T WHERE ID = :1 AND (A=1 OR B=1), with "7" bound. Without the parentheses the OR would
// let in rows that have another key.
void PrepararBuscaValor(TQuery& q, const QString& tabela, const QString& campo, const QString& campoChave,
                        const QString& condicao, const Variant& valorChave) {
    q.setSql(QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM ") + tabela +
             QStringLiteral(" WHERE ") + campoChave + QStringLiteral(" = :1"));
    if (!condicao.isEmpty())
        q.addSql(QStringLiteral("AND (") + condicao + QLatin1Char(')'));
    q.paramByName(QStringLiteral("1")).setAsString(valorChave.toString());
}

// Reads by position, because the requested field may be an expression whose column name is not
// known here. A missing row and a null column both give null, so callers cannot tell them apart.
Variant ValorBuscado(const TQuery& q) {
    if (q.isEmpty() || q.field(0).isNull())
        return Variant::null();
    return q.field(0).value();
}

Variant BuscaValor(const QString& tabela, const QString& campo, const QString& campoChave,
                   const QString& condicao, const Variant& valorChave) {
    TQuery q;
    PrepararBuscaValor(q, tabela, campo, campoChave, condicao, valorChave);
    q.open();
    return ValorBuscado(q);
}

Variant ConfiguracaoSistema(const QString& coluna) {
    TQuery q;
    q.setSql(QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM KAPRO.CONFIG_KAPRO"));
    q.open();
    // The query has no WHERE clause, so the value comes from the first row returned.
    if (q.isEmpty() || q.fieldByName(coluna).isNull())
        return Variant::null();
    return q.fieldByName(coluna).value();
}

// A sequence name cannot be a bound parameter, so it goes into the text. Each time the query is
// opened NEXTVAL uses up a number, which Oracle does not give back on a rollback.
void PrepararSequencial(TQuery& q, const QString& sequencia) {
    q.setSql(QStringLiteral("SELECT ") + trimControls(sequencia) +
             QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL"));
}

double ValorSequencial(const TQuery& q) {
    return q.fieldByName(QStringLiteral("SEQUENCIAL")).asFloat();
}

double ProximoSequencial(const QString& sequencia) {
    const QString nome = trimControls(sequencia);
    try {
        TQuery q;
        PrepararSequencial(q, nome);
        q.open();
        return ValorSequencial(q);
    } catch (...) {
        // Whatever exception was caught, callers receive a runtime_error that names the sequence.
        raise(QStringLiteral("Sequence ") + nome + QStringLiteral(" não existe!"));
    }
}

// Stores one value under a key, in the column that suits its kind. Calling it repeatedly with the
// same key builds a list that a query can use in an IN clause, and ExcluiClausulaIn removes it.
void InsereClausulaIn(std::int32_t chave, const Variant& valor) {
    QString coluna;
    // Each text also closes the column list opened in the INSERT below, so an integer yields (
    // CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS ).
    switch (valor.kind()) {
    case Variant::Kind::SmallInt:
    case Variant::Kind::Integer:
    case Variant::Kind::Single:
    case Variant::Kind::Double:
    case Variant::Kind::Currency:
    case Variant::Kind::Byte:
        coluna = QStringLiteral("NUMERO ) ");
        break;
    case Variant::Kind::Date:
        coluna = QStringLiteral("DATA )");
        break;
    case Variant::Kind::String:
    case Variant::Kind::UString:
        coluna = QStringLiteral("CARACTER ) ");
        break;
    default:
        // Kinds with no matching column end here, before any statement is built.
        raise(QStringLiteral("Tipo de dado inválido!"));
    }
    TQuery q;
    q.addSql(QStringLiteral("INSERT INTO KAPRO.CLAUSULA_IN ( CHAVE , "));
    q.addSql(coluna);
    q.addSql(QStringLiteral("VALUES ( :CHAVE , :DADOS )"));
    q.paramByName(QStringLiteral("CHAVE")).setAsInteger(chave);
    // The value keeps its kind: a number or a date reaches its column as such on either back end (a
    // database server reads no number written with the session's decimal comma).
    q.paramByName(QStringLiteral("DADOS")).setValue(valor);
    q.execSqlWithNext();
}

// Deletes all rows of the key at once, so a key must not be shared by lists still in use.
void ExcluiClausulaIn(std::int32_t chave) {
    TQuery q;
    q.setSql(QStringLiteral("DELETE KAPRO.CLAUSULA_IN WHERE CHAVE = :Chave"));
    q.paramByName(QStringLiteral("Chave")).setAsInteger(chave);
    q.execSqlWithNext();
}

// Unlike the other routines here, it runs on the database the caller names.
void AtualizaUtilizacaoLayout(const QString& dataBaseName, double idLayoutExp) {
    TQuery q(dataBaseName);
    q.addSql(QStringLiteral(" begin "));
    q.addSql(QStringLiteral("   kapro_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp); "));
    q.addSql(QStringLiteral(" end; "));
    // The block spells this parameter in lower case, so the lookup relies on names matching
    // regardless of case.
    q.paramByName(QStringLiteral("ID_LAYOUT_EXP")).setAsFloat(idLayoutExp);
    q.execSqlWithNext();
}

// Reads pairs of digits as bytes, then pairs of bytes as UTF-16 units, low byte first: "41004200"
// gives "AB". Decoding stops at the first character that is not a digit and keeps what came
// before; an odd last digit or byte is dropped.
QString HexParaUnicode(const QString& hex) {
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int high = hexDigit(hex.at(i));
        const int low = hexDigit(hex.at(i + 1));
        if (high < 0 || low < 0)
            break;
        bytes.append(static_cast<char>(high * 16 + low));
    }
    QString text;
    text.reserve(bytes.size() / 2);
    // Without the casts to unsigned char, a byte from 0x80 up could be negative and its sign bits
    // would spill into the other half of the unit.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes.at(i)) |
                                                (static_cast<unsigned char>(bytes.at(i + 1)) << 8))));
    return text;
}

// Returns the session's marked rows as lines of name=value and then deletes them, so a second call
// gives empty text unless new rows were written. A row named *BDE*X with value 1 becomes "X=1"
// followed by CR LF.
QString ParametrosSessaoBDE() {
    const QString marker = QStringLiteral("*BDE*");
    TQuery q;
    q.setSql(QStringLiteral("select * from kapro.kapro_session where name like '*BDE*%' order by n_value"));
    q.open();
    QString text;
    for (q.first(); !q.eof(); q.next())
        text += q.fieldByName(QStringLiteral("name")).asString().remove(marker) + QLatin1Char('=') +
                q.fieldByName(QStringLiteral("c_value")).asString() + QStringLiteral("\r\n");
    // The same query object goes on to run the delete, so its result set is closed first.
    q.close();
    q.setSql(QStringLiteral("delete kapro.kapro_session where name like '*BDE*%'"));
    q.execSql();
    return text;
}

} // namespace kapro
