/*
 * Appends weighings and label outcomes to a numbered chain kept per station in
 * kapro_pcp.registro_pesagem. gravar looks up the station's last entry, gravarApos is given it,
 * and both end in inserir, which numbers the entry, brings its fields to their stored form, signs
 * them and inserts the row. The hash covers the previous entry's hash and the entry's canonical
 * content, so a changed entry no longer fits the one after it; the MAC covers the same bytes with
 * the station's key. That key comes from a file that criarChavePesagem writes and lerChavePesagem
 * reads, at the path caminhoChavePesagem gives.
 */
#include "server/RegistroPesagem.h"

#include "db/Connection.h"
#include "db/PgConnection.h"
#include "db/TQuery.h"
#include "platform/DateTime.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace kapro::server {

namespace {

// In bytes; the key file holds them as 64 hex digits. Keep it a multiple of 4, because
// criarChavePesagem fills the key in 32-bit words.
constexpr int kTamanhoChave = 32;

// Gives no row for a station without entries; gravar then starts the chain at number 1.
const QString kSqlUltima =
    QStringLiteral("select numero_alibi, hash from kapro_pcp.registro_pesagem"
                   " where estacao = :estacao"
                   "   and numero_alibi = (select max(numero_alibi) from kapro_pcp.registro_pesagem"
                   "                        where estacao = :estacao)");

// The parameter names must match the table of values in inserir, which fills them by name.
const QString kSqlInsere = QStringLiteral(
    "insert into kapro_pcp.registro_pesagem (estacao, numero_alibi, data_servidor, relogio_estacao,"
    " id_linha_producao, id_parametro_balanca_item, leitura, quadros_balanca, peso_bruto, tara,"
    " peso_liquido, unidade, pre_etiqueta, numero_caixa, codigo_resultado, id_producao_automatica,"
    " id_lote_entrada, hash, mac, numero_alibi_caixa, situacao_etiqueta, motivo_etiqueta, valores_etiqueta)"
    " values (:estacao, :numero_alibi, :data_servidor, :relogio_estacao,"
    " :id_linha_producao, :id_parametro_balanca_item, :leitura, :quadros_balanca, :peso_bruto, :tara,"
    " :peso_liquido, :unidade, :pre_etiqueta, :numero_caixa, :codigo_resultado,"
    " :id_producao_automatica, :id_lote_entrada, :hash, :mac, :numero_alibi_caixa, :situacao_etiqueta,"
    " :motivo_etiqueta, :valores_etiqueta)");

// "2026-12-15T10:31:02": calendar arithmetic only, so no time zone or daylight-saving rule moves it.
QString textoData(double dias) {
    const auto segundos = static_cast<std::int64_t>(std::llround(dias * 86400.0));
    std::int64_t dia = segundos / 86400;
    std::int64_t resto = segundos % 86400;
    // Division truncates towards zero, so a moment before the epoch needs a day borrowed: -0.25 is
    // -21600 s, which gives day 0 and rest -21600, then day -1 and rest 64800:
    // "1899-12-29T18:00:00".
    if (resto < 0) {
        resto += 86400;
        --dia;
    }
    int ano = 0;
    int mes = 0;
    int diaDoMes = 0;
    QDate(1899, 12, 30).addDays(dia).getDate(&ano, &mes, &diaDoMes);
    if (ano < 0 || ano > 9999) // beyond what four digits carry: as the ISO text of the date has it
        return QDate(ano, mes, diaDoMes).toString(Qt::ISODate) +
               QString::asprintf("T%02d:%02d:%02d", int(resto / 3600), int(resto / 60 % 60), int(resto % 60));
    // Nineteen characters and the terminator; a longer year would not fit, hence the branch above.
    char texto[20];
    std::snprintf(texto, sizeof texto, "%04d-%02d-%02dT%02d:%02d:%02d", ano, mes, diaDoMes, int(resto / 3600),
                  int(resto / 60 % 60), int(resto % 60));
    return QString::fromLatin1(texto);
}

// An absent weight gives an empty text, which keeps it apart from a weight of zero, "0.000".
QString textoPeso(const std::optional<double>& kg) {
    return kg ? QString::number(*kg, 'f', 3) : QString();
}

// 0 stands for no id; inserir stores the same case as null.
QString textoId(std::int64_t id) {
    return id == 0 ? QString() : QString::number(id);
}

// The bytes that both the hash and the MAC cover. The first entry of a station has no previous
// hash, so its message starts with the line break.
QByteArray mensagem(const QString& hashAnterior, const EntradaPesagem& e) {
    return hashAnterior.toLatin1() + '\n' + conteudoCanonico(e);
}

QString hashDaMensagem(const QByteArray& mensagem) {
    return QString::fromLatin1(QCryptographicHash::hash(mensagem, QCryptographicHash::Sha256).toHex());
}

// Qt takes the message before the key, the reverse of this function's order; both are QByteArray,
// so a swap would still compile.
QString macDaMensagem(const QByteArray& chave, const QByteArray& mensagem) {
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(mensagem, chave, QCryptographicHash::Sha256).toHex());
}

// Appends `texto` as a JSON string, escaped as QJsonDocument's compact text escapes it. False for a
// text beyond ASCII, whose escaping is left to QJsonDocument (json is then partly written).
bool anexarTextoJson(QByteArray& json, const QString& texto) {
    static constexpr char kHex[] = "0123456789abcdef";
    json += '"';
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        // The caller must throw away what was written so far, since the opening quote and the
        // earlier characters are already in json.
        if (u >= 0x80)
            return false;
        switch (u) {
        case u'"':
            json += "\\\"";
            break;
        case u'\\':
            json += "\\\\";
            break;
        case u'\b':
            json += "\\b";
            break;
        case u'\f':
            json += "\\f";
            break;
        case u'\n':
            json += "\\n";
            break;
        case u'\r':
            json += "\\r";
            break;
        case u'\t':
            json += "\\t";
            break;
        default:
            if (u < 0x20) {
                json += "\\u00";
                json += kHex[u >> 4];
                json += kHex[u & 0xf];
            } else {
                json += static_cast<char>(u);
            }
        }
    }
    json += '"';
    return true;
}

// A station's name as part of a file name.
QString nomeEmArquivo(const QString& estacao) {
    // A separator such as "/" becomes "_" too, so a name cannot add a folder to the path: "LINHA
    // 1/A" gives "LINHA_1_A".
    static const QRegularExpression outros(QStringLiteral("[^A-Za-z0-9_.-]"));
    return QString(estacao).replace(outros, QStringLiteral("_"));
}

} // namespace

// Makes control characters visible as "\x" and two hex digits: 0x1d is kept as "\x1d". The
// backslash itself becomes "\x5c", so a text that already held those four characters stays
// distinct. For the same reason a second pass changes the text again: apply it once.
QString textoGuardado(const QString& texto) {
    if (std::all_of(texto.cbegin(), texto.cend(),
                    [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'\\'; }))
        return texto; // printable ASCII: kept as it is
    // The round trip through UTF-8 replaces unpaired surrogates, so the text that is hashed is one
    // that UTF-8 can carry unchanged.
    const QString valido = QString::fromUtf8(texto.toUtf8());
    QString guardado;
    guardado.reserve(valido.size());
    for (const QChar c : valido) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'\\')
            guardado += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            guardado += c;
    }
    return guardado;
}

// Drops the fraction of a second that textoData does not write, so the stored date and the signed
// text name the same second.
double segundoInteiro(double dias) {
    return std::round(dias * 86400.0) / 86400.0;
}

// The fields as a compact JSON array of strings. Written here when every field is ASCII (every text
// an entry keeps, as a rule), the same bytes as QJsonDocument writes, which writes the others.
QByteArray conteudoCanonico(const EntradaPesagem& e) {
    // Order, number and format of these fields are part of every hash and MAC: a change here makes
    // entries already recorded fail when they are recomputed. The hash and the MAC are not among
    // them, as they are made from this text.
    QStringList campos = {e.estacao,
                          QString::number(e.numero),
                          textoData(e.dataServidor),
                          textoData(e.relogioEstacao),
                          textoId(e.linha),
                          textoId(e.itemBalanca),
                          e.leitura,
                          QString::fromLatin1(e.quadros.toHex()),
                          textoPeso(e.bruto),
                          textoPeso(e.tara),
                          textoPeso(e.liquido),
                          e.unidade,
                          e.preEtiqueta,
                          e.numeroCaixa,
                          e.resultado,
                          textoId(e.idProducaoAutomatica),
                          textoId(e.idLoteEntrada)};
    // Only a label entry has these four fields; the others keep an array of 17.
    if (e.daEtiqueta())
        campos << QString::number(e.numeroAlibiCaixa) << e.situacaoEtiqueta << e.motivoEtiqueta
               << e.valoresEtiqueta;
    QByteArray json;
    json.reserve(512);
    json += '[';
    for (const QString& campo : campos) {
        // Only the bracket is there before the first field; even an empty field adds two quotes.
        if (json.size() > 1)
            json += ',';
        if (!anexarTextoJson(json, campo))
            return QJsonDocument(QJsonArray::fromStringList(campos)).toJson(QJsonDocument::Compact);
    }
    json += ']';
    return json;
}

QString hashEntrada(const QString& hashAnterior, const EntradaPesagem& e) {
    return hashDaMensagem(mensagem(hashAnterior, e));
}

QString macEntrada(const QByteArray& chave, const QString& hashAnterior, const EntradaPesagem& e) {
    return macDaMensagem(chave, mensagem(hashAnterior, e));
}

// The environment variable wins over the rest. A server database has its key in the user's
// configuration folder, a file database beside the file: "/dados/kapro.db" and station "PC1" give
// "/dados/kapro.db.PC1.alibi.key". An in-memory database gets an empty path, which lerChavePesagem
// rejects.
QString caminhoChavePesagem(const QString& database, const QString& estacao) {
    const QString dada = qEnvironmentVariable("KAPRO_ALIBI_KEY_FILE");
    if (!dada.isEmpty())
        return dada;
    const QString arquivo = QStringLiteral(".%1.alibi.key").arg(nomeEmArquivo(estacao));
    if (isServerDatabase(database))
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/kapro/") + nomeEmArquivo(db::serverDatabaseName(database)) + arquivo;
    if (database.isEmpty() || database == u":memory:")
        return {};
    return QFileInfo(database).absoluteFilePath() + arquivo;
}

QByteArray lerChavePesagem(const QString& arquivo) {
    if (arquivo.isEmpty())
        throw std::runtime_error("chave do registro de pesagem: o banco em memória não tem arquivo de "
                                 "chave (KAPRO_ALIBI_KEY_FILE)");
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("chave do registro de pesagem ilegível: %1 (%2)")
                                     .arg(arquivo, f.errorString())
                                     .toStdString());
    // The trim drops the line break that criarChavePesagem writes after the digits.
    const QByteArray chave = QByteArray::fromHex(f.readAll().trimmed());
    if (chave.size() < kTamanhoChave)
        throw std::runtime_error(
            QStringLiteral("chave do registro de pesagem inválida: %1").arg(arquivo).toStdString());
    return chave;
}

// Returns true only when it wrote a new key. An existing file is left alone, because the MACs made
// with its key cannot be recomputed with another.
bool criarChavePesagem(const QString& arquivo) {
    if (QFileInfo::exists(arquivo))
        return false;
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    QByteArray chave(kTamanhoChave, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(chave.data()),
                                          kTamanhoChave / sizeof(quint32));
    QFile f(arquivo);
    // NewOnly makes the open fail if the file appeared after the check above, so a key written
    // meanwhile is not replaced. The flush brings out a write error before success is reported. A
    // folder that mkpath could not create also ends here, as a failed open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        f.write(chave.toHex() + '\n') < 0 || !f.flush())
        throw std::runtime_error(QStringLiteral("não foi possível gravar a chave %1 (%2)")
                                     .arg(arquivo, f.errorString())
                                     .toStdString());
    return true;
}

RegistroPesagem::RegistroPesagem(const QString& banco, const QString& estacao, const QByteArray& chave)
    : m_estacao(estacao), m_chave(chave), m_ultima(std::make_unique<TQuery>(banco)),
      m_insere(std::make_unique<TQuery>(banco)) {
    m_ultima->setSql(kSqlUltima);
    m_insere->setSql(kSqlInsere);
}

RegistroPesagem::~RegistroPesagem() = default;

// Returns the query closed, with its station set, so that the caller decides when to open it.
// gravar uses the result if it finds it open.
TQuery& RegistroPesagem::ultimaEntrada() {
    m_ultima->close();
    m_ultima->paramByName(QStringLiteral("estacao")).setAsString(m_estacao);
    return *m_ultima;
}

// Builds the entry that tells what became of a box's label. The box must have been recorded first,
// since its number links the two. The server date is the box's own, while the station's clock is
// read now; number, hash and MAC are left to inserir.
EntradaPesagem entradaDaEtiqueta(const EntradaPesagem& caixa, const QString& situacao, const QString& motivo,
                                 const QString& valores) {
    EntradaPesagem e;
    e.dataServidor = caixa.dataServidor;
    e.relogioEstacao = nowDateTime();
    e.linha = caixa.linha;
    e.unidade.clear(); // no weight
    e.preEtiqueta = caixa.preEtiqueta;
    e.numeroCaixa = caixa.numeroCaixa;
    e.resultado = kResultadoEtiqueta;
    e.idProducaoAutomatica = caixa.idProducaoAutomatica;
    e.idLoteEntrada = caixa.idLoteEntrada;
    e.numeroAlibiCaixa = caixa.numero;
    e.situacaoEtiqueta = situacao;
    e.motivoEtiqueta = motivo;
    e.valoresEtiqueta = valores;
    return e;
}

void RegistroPesagem::gravar(EntradaPesagem& e) {
    TQuery& u = *m_ultima;
    // A result opened beforehand through ultimaEntrada saves the lookup here, but it must still
    // show the station's last entry.
    if (!u.active())
        ultimaEntrada().open();
    const QString anterior = u.isEmpty() ? QString() : u.fieldByName(QStringLiteral("hash")).asString();
    const std::int64_t numero = u.isEmpty() ? 0 : u.fieldByName(QStringLiteral("numero_alibi")).asLargeInt();
    // Closed so that the next call looks again instead of chaining to this same, now older, entry;
    // number and hash were copied out before.
    u.close();
    inserir(e, numero, anterior);
}

// Saves the lookup when the previous entry is at hand. It must be the station's last and have been
// through inserir, which gave it the number and hash used here: after number 41, e becomes 42.
void RegistroPesagem::gravarApos(EntradaPesagem& e, const EntradaPesagem& anterior) {
    inserir(e, anterior.numero, anterior.hash);
}

// Changes e in place, so the caller gets back the stored form with its number, hash and MAC, ready
// to be the previous entry of gravarApos. Each change to a field has to come before the message is
// built; otherwise the row would not match its own hash.
void RegistroPesagem::inserir(EntradaPesagem& e, std::int64_t numeroAnterior, const QString& anterior) {
    e.estacao = m_estacao;
    e.numero = numeroAnterior + 1;
    // 12.34567 becomes 12.346, the value textoPeso writes with three decimals; absent weights stay
    // absent.
    for (std::optional<double>* kg : {&e.bruto, &e.tara, &e.liquido})
        if (*kg)
            **kg = std::round(**kg * 1000) / 1000; // to the gram, as the canonical content has it
    for (QString* texto :
         {&e.leitura, &e.preEtiqueta, &e.numeroCaixa, &e.resultado, &e.situacaoEtiqueta, &e.motivoEtiqueta})
        *texto = textoGuardado(*texto);
    // Escaped line by line, because textoGuardado would turn the line breaks between the values
    // into "\x0a".
    QStringList linhas = e.valoresEtiqueta.split(u'\n'); // one line each, as given
    for (QString& linha : linhas)
        linha = textoGuardado(linha);
    e.valoresEtiqueta = linhas.join(u'\n');
    e.dataServidor = segundoInteiro(e.dataServidor);
    e.relogioEstacao = segundoInteiro(e.relogioEstacao);
    // Built once for both, so the hash and the MAC cover identical bytes.
    const QByteArray assinada = mensagem(anterior, e);
    e.hash = hashDaMensagem(assinada);
    e.mac = macDaMensagem(m_chave, assinada);

    // Absent weights and zero ids go in as null, the counterpart of the empty texts in the
    // canonical content.
    const auto peso = [](const std::optional<double>& kg) { return kg ? Variant(*kg) : Variant::null(); };
    const auto id = [](std::int64_t v) { return v != 0 ? Variant(v) : Variant::null(); };
    const std::pair<const char*, Variant> valores[] = {
        {"estacao", e.estacao},
        {"numero_alibi", e.numero},
        {"data_servidor", Variant::dateTime(e.dataServidor)},
        {"relogio_estacao", Variant::dateTime(e.relogioEstacao)},
        {"id_linha_producao", id(e.linha)},
        {"id_parametro_balanca_item", id(e.itemBalanca)},
        {"leitura", e.leitura},
        {"quadros_balanca", QString::fromLatin1(e.quadros.toHex())},
        {"peso_bruto", peso(e.bruto)},
        {"tara", peso(e.tara)},
        {"peso_liquido", peso(e.liquido)},
        {"unidade", e.unidade},
        {"pre_etiqueta", e.preEtiqueta},
        {"numero_caixa", e.numeroCaixa},
        {"codigo_resultado", e.resultado},
        {"id_producao_automatica", id(e.idProducaoAutomatica)},
        {"id_lote_entrada", id(e.idLoteEntrada)},
        {"hash", e.hash},
        {"mac", e.mac},
        {"numero_alibi_caixa", id(e.numeroAlibiCaixa)},
        {"situacao_etiqueta", e.situacaoEtiqueta},
        {"motivo_etiqueta", e.motivoEtiqueta},
        {"valores_etiqueta", e.valoresEtiqueta}};
    TQuery& q = *m_insere;
    // The statement may still be waiting to be sent when this returns, so a number and a hash in e
    // do not yet mean that the row is stored.
    for (const auto& [nome, valor] : valores)
        q.paramByName(QLatin1String(nome)).setValue(valor);
    q.execSqlWithNext(); // on a server, in the round trip of the transaction's next statement or commit
}

} // namespace kapro::server
