/*
 * Builds the table that ties each setting name to a database column, a check that normalises the
 * text given for it and, where there is one, a function that reads the value in use from the
 * loaded record. The checks are plain functions or closures that return the text to store or throw
 * through one shared helper. The table is built on first use and kept, and lookups hand out
 * pointers into it. Escaping and unescaping are a matched pair, used on delimiter values here and
 * on device bytes when they are printed. Two further checks work on finished values: whether a
 * port exists on this machine, and whether a loaded record contradicts itself.
 */
#include "StationKeys.h"

#include "peripherals/Rotinas.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <stdexcept>

namespace kapro::tool {

namespace {

using Validador = std::function<QString(const QString&)>;
using Leitor = std::function<QString(const TParametrizacaoPeriferico&)>;

// The refusals in this file all end here, so a caller has one exception type to catch. toStdString
// gives UTF-8, so what() has to be decoded as UTF-8 to keep the accents.
[[noreturn]] void recusar(const QString& mensagem) {
    throw std::invalid_argument(mensagem.toStdString());
}

// Both limits are accepted values. They are captured by copy because the closure lives on in the
// table long after this call has returned.
Validador inteiro(int minimo, int maximo) {
    return [=](const QString& v) {
        bool ok = false;
        const int n = v.trimmed().toInt(&ok);
        // ok is false for text such as "7.5" and for a number too large for int, and n is then 0,
        // so ok has to be tested along with the range. With inteiro(5, 8), "8" passes and "9" is
        // refused.
        if (!ok || n < minimo || n > maximo)
            recusar(QStringLiteral("deve ser um número inteiro de %1 a %2").arg(minimo).arg(maximo));
        // Printing the parsed number again gives one spelling per value: " 007 " is stored as "7".
        return QString::number(n);
    };
}

// One of the given texts, compared in upper case (as the module compares them).
Validador umDe(const QStringList& valores) {
    // The capture copies the list itself, not the reference, so the temporary lists passed in by
    // montarChaves may go away.
    return [=](const QString& v) {
        // Upper-casing follows Unicode, so "ímpar" matches "ÍMPAR"; "impar" without its accent
        // stays different and is refused.
        const QString t = v.trimmed().toUpper();
        if (!valores.contains(t))
            recusar(QStringLiteral("deve ser um de: %1").arg(valores.join(QStringLiteral(", "))));
        return t;
    };
}

// Turns a list of numbers into the texts umDe compares. The match is on text, not on value, so a
// rate typed with a leading zero is refused.
QStringList textos(std::span<const int> numeros) {
    QStringList r;
    for (const int n : numeros)
        r << QString::number(n);
    return r;
}

// The stop bits the port mapping knows; "1,5" is read as 1.5.
QString bitsParada(const QString& v) {
    // After the comma is replaced the match is on exact text: "1,5" is stored as "1.5", while
    // "1.0" and "2.0" are refused.
    const QString t = v.trimmed().replace(u',', u'.');
    if (t != u"1" && t != u"1.5" && t != u"2")
        recusar(QStringLiteral("deve ser 1, 1.5 ou 2"));
    return t;
}

// The longest text each kind of column takes; the station's own buffers (tag and server names of
// the PLC client) are the tightest of them.
constexpr int kTamanhoDescricao = 50;
constexpr int kTamanhoPorta = 100;
constexpr int kTamanhoEndereco = 100;
constexpr int kTamanhoTag = 100;
constexpr int kTamanhoDelimitador = 10;

// Returns the text unchanged so that it can wrap an expression. The length is in UTF-16 units, not
// in UTF-8 bytes: "ção" typed with single-character accents counts as 3.
QString limitado(const QString& v, int tamanho) {
    if (v.size() > tamanho)
        recusar(QStringLiteral("tem %1 caracteres; o máximo é %2").arg(v.size()).arg(tamanho));
    return v;
}

// Unlike the other checks of plain text, this one does not trim: leading and trailing spaces are
// stored and count towards the length.
Validador texto(int tamanho) {
    return [=](const QString& v) { return limitado(v, tamanho); };
}

// A path with a folder but not from the root is taken from the folder the tool runs in, and stored
// whole: the station and `station test` then open the same device whatever their own folder.
QString caminhoCompleto(const QString& v) {
    // Both calls work on the text of the path and do not follow symbolic links, so a
    // /dev/serial/by-id/ name is stored as that name and not as the device it points to at the
    // moment.
    return QDir::cleanPath(QFileInfo(v).absoluteFilePath());
}

// A device name of /dev (ttyUSB0, COM3 elsewhere) or a path to the device.
QString portaSerial(const QString& v) {
    static const QRegularExpression nome(QStringLiteral(R"(^[A-Za-z0-9_.:-]+$)"));
    static const QRegularExpression caminho(QStringLiteral(R"(^[^\s\x00-\x1f]+$)"));
    const QString t = limitado(v.trimmed(), kTamanhoPorta);
    // A slash decides which pattern applies: a bare name is held to a small set of characters, a
    // path may hold anything but white space and control characters.
    if (t.contains(u'/') ? !caminho.match(t).hasMatch() : !nome.match(t).hasMatch())
        recusar(QStringLiteral("não é um nome de porta serial (ttyUSB0) nem o caminho de um dispositivo "
                               "(/dev/serial/by-id/...)"));
    // The length is checked a second time because completing a relative path adds the current
    // folder to it. A bare name is returned as typed.
    return t.contains(u'/') ? limitado(caminhoCompleto(t), kTamanhoPorta) : t;
}

// tcp://HOST:PORT (a network printer), a device path (/dev/usb/lp0), a file of labels (*.prn, for
// trials), PRN/TSPRN (the default printer) or a print queue's name.
QString portaImpressora(const QString& v) {
    static const QRegularExpression fila(QStringLiteral(R"(^[A-Za-z0-9_.-]+$)"));
    const QString t = limitado(v.trimmed(), kTamanhoPorta);
    if (t.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive)) {
        const QUrl url(t, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty() || url.port() < 1 || url.port() > 65535 ||
            !(url.path().isEmpty() || url.path() == u"/") || t.section(u':', -1).toInt() > 65535)
            recusar(QStringLiteral("uma impressora em rede é tcp://SERVIDOR:PORTA, porta de 1 a 65535"));
        return t;
    }
    if (t.contains(u'/')) {
        // The path is completed and cleaned before its prefix is tested, so "/dev/../tmp/x" is
        // judged as "/tmp/x" and refused. The ".prn" ending is matched in lower case only.
        const QString caminho = limitado(caminhoCompleto(t), kTamanhoPorta);
        if (!caminho.startsWith(QLatin1String("/dev/")) && !caminho.endsWith(QLatin1String(".prn")))
            recusar(QStringLiteral("um caminho de impressora é um dispositivo (/dev/...) ou um arquivo "
                                   "de etiquetas .prn"));
        return caminho;
    }
    // What arrives here has no slash. A bare "teste.prn" therefore passes as a queue name and is
    // stored as typed; "./teste.prn" is what gets completed to a file path. "host:9100" is
    // refused, because a colon is not in the pattern.
    if (!fila.match(t).hasMatch())
        recusar(QStringLiteral("não é tcp://SERVIDOR:PORTA, um dispositivo, um arquivo .prn nem o nome "
                               "de uma fila de impressão"));
    return t;
}

QString controle(const QString& v) {
    // The limit applies to the characters after unescaping: "\x02\r" is six characters as typed
    // but counts as 2. Nothing is trimmed, since a space can be part of a delimiter.
    return limitado(desescapar(v), kTamanhoDelimitador);
}

QString caractere(const QString& v) {
    // Unescaping comes before the size test so that "\r" or "\x02" counts as one character. A
    // single space is accepted too, as nothing is trimmed.
    const QString t = desescapar(v);
    if (t.size() != 1)
        recusar(QStringLiteral("deve ser um só caractere"));
    return t;
}

QString enderecoIp(const QString& v) {
    static const QRegularExpression nome(QStringLiteral(R"(^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$)"));
    const QString t = limitado(v.trimmed(), kTamanhoEndereco);
    // An IPv6 address such as "::1" passes only through QHostAddress, as the name pattern has no
    // colon. A machine name is checked for its form and not looked up: it must begin and end with
    // a letter or digit.
    if (QHostAddress(t).isNull() && !nome.match(t).hasMatch())
        recusar(QStringLiteral("não é um endereço IP nem um nome de máquina"));
    return t;
}

// Names the module maps to each setting (parity and flow columns).
const QStringList kParidades{QStringLiteral("NENHUM"), QStringLiteral("PAR"), QStringLiteral("ÍMPAR"),
                             QStringLiteral("MARCA"), QStringLiteral("ESPAÇO")};
const QStringList kFluxos{QStringLiteral("NENHUM"), QStringLiteral("HARDWARE"), QStringLiteral("SOFTWARE")};

// The enum's numeric value is the index into kParidades, so the list has to keep the order of the
// enum. A name inserted in the middle would shift the ones after it.
QString nomeParidade(TParidadePeriferico p) {
    return kParidades.at(static_cast<int>(p));
}

// The same index rule applies to kFluxos: value 1 reads as HARDWARE.
QString nomeFluxo(TControleFluxo f) {
    return kFluxos.at(static_cast<int>(f));
}

// Prints 1.0 as "1" and 1.5 as "1.5", the same spellings bitsParada stores, so a value in use can
// be compared with a stored one as text.
QString numero(double v) {
    return QString::number(v);
}

// When no reader is given, efetivo is an empty std::function. Calling it would throw
// std::bad_function_call, so users of the key have to test it first.
ChaveEstacao item(const char* nome, const char* coluna, TipoColuna tipo, Validador validar,
                  Leitor efetivo = {}) {
    return {QString::fromLatin1(nome), Tabela::Item,      QString::fromLatin1(coluna), tipo,
            std::move(validar),        std::move(efetivo)};
}

ChaveEstacao estacao(const char* nome, const char* coluna, TipoColuna tipo, Validador validar,
                     Leitor efetivo = {}) {
    return {QString::fromLatin1(nome), Tabela::Estacao,   QString::fromLatin1(coluna), tipo,
            std::move(validar),        std::move(efetivo)};
}

// One row per key; adding a key means adding a row here. The column name matters beyond the
// database, because ausenteNestaMaquina recognises ports by its prefix. scale.model is an integer
// column checked as text, since the user may give a model's name instead of its id.
std::vector<ChaveEstacao> montarChaves() {
    using T = TParametrizacaoPeriferico;
    const auto I = TipoColuna::Inteiro;
    const auto X = TipoColuna::Texto;
    const auto R = TipoColuna::Real;
    return {
        // scale item: the item's value wins; a cleared one falls back to the station's
        item("scale.model", "id_balanca", I, texto(kTamanhoDescricao), [](const T& p) { return p.Balanca; }),
        item("scale.description", "descricao_balanca", X, texto(kTamanhoDescricao)),
        item("scale.default", "padrao", I, inteiro(0, 1)),
        item("scale.connection", "comunicacao", X, umDe({QStringLiteral("S"), QStringLiteral("I")}),
             [](const T& p) { return p.balancaComunicacao; }),
        item("scale.port", "porta", X, portaSerial, [](const T& p) { return p.PortaComunicacao; }),
        item("scale.ip", "ip", X, enderecoIp, [](const T& p) { return p.balancaIP; }),
        item("scale.tcp_port", "ip_porta", I, inteiro(1, 65535),
             [](const T& p) { return QString::number(p.balancaIpPorta); }),
        item("scale.baud", "bits_segundos", I, umDe(textos(TaxasBalanca())),
             [](const T& p) { return QString::number(p.BitsSegundos); }),
        item("scale.data_bits", "bits_dados", I, inteiro(5, 8),
             [](const T& p) { return QString::number(p.BitsDados); }),
        item("scale.stop_bits", "bits_parada", R, bitsParada,
             [](const T& p) { return numero(p.BitsParada); }),
        item("scale.parity", "paridade", X, umDe(kParidades),
             [](const T& p) { return nomeParidade(p.Paridade); }),
        item("scale.flow", "controle_fluxo", X, umDe(kFluxos),
             [](const T& p) { return nomeFluxo(p.ControleFluxo); }),
        item("scale.start_char", "inicio_string", I, inteiro(0, 255),
             [](const T& p) { return QString::number(p.CaracterInicio); }),
        item("scale.end_char", "fim_string", I, inteiro(0, 255),
             [](const T& p) { return QString::number(p.CaracterFim); }),
        item("scale.frame_length", "tamanho_buffer", I, inteiro(0, 200),
             [](const T& p) { return QString::number(p.TamanhoBuffer); }),
        item("scale.weight_position", "posicoes_peso", I, inteiro(1, 200),
             [](const T& p) { return QString::number(p.PosicoesInicioPeso); }),
        item("scale.weight_length", "tamanho_string", I, inteiro(1, 20),
             [](const T& p) { return QString::number(p.TamanhoString); }),
        item("scale.decimals", "numero_decimais", I, inteiro(0, 6),
             [](const T& p) { return QString::number(p.NumeroDecimais); }),
        item("scale.stability", "utiliza_estabilizacao_balanca", I, inteiro(0, 2),
             [](const T& p) { return QString::number(p.UtilizaEstabilizacaoBalanca); }),
        item("scale.stable_position", "posicoes_estab", I, inteiro(0, 200),
             [](const T& p) { return QString::number(p.PosicoesInicioEstab); }),
        item("scale.stable_char", "caracter_estab", X, caractere, [](const T& p) { return p.CaracterEstab; }),
        item("scale.checks", "quantidade_verificacao_peso", I, inteiro(0, 100),
             [](const T& p) { return QString::number(p.QuantidadeVerificacaoPeso); }),
        item("scale.protocol", "protocolo_captura_peso", I, inteiro(0, 2),
             [](const T& p) { return QString::number(p.protocoloCapturaPeso); }),
        item("scale.read_command", "comando_leitura_balanca", I, inteiro(0, 255),
             [](const T& p) { return QString::number(p.ComandoLeituraPrix); }),
        item("scale.wait", "sleep", I, inteiro(0, 10000),
             [](const T& p) { return QString::number(p.TempoEspera); }),
        item("scale.detect_port", "detectar_porta_serial", I, inteiro(0, 1),
             [](const T& p) { return QString::number(p.detectar_porta_serial); }),
        // pre-label reader, printers and PLC: the station row only
        estacao("reader.port", "porta_leitor", X, portaSerial,
                [](const T& p) { return p.PortaComunicacaoLeitor; }),
        estacao("reader.start", "string_inicio_leitor", X, controle,
                [](const T& p) { return p.StringInicioLeitor; }),
        estacao("reader.stop", "string_fim_leitor", X, controle,
                [](const T& p) { return p.StringFimLeitor; }),
        estacao("reader.baud", "bits_segundos_leitor", I, umDe(textos(TaxasLeitor())),
                [](const T& p) { return QString::number(p.BitsSegundosLeitor); }),
        estacao("reader.data_bits", "bits_dados_leitor", I, inteiro(5, 8),
                [](const T& p) { return QString::number(p.BitsDadosLeitor); }),
        estacao("reader.stop_bits", "bits_parada_leitor", R, bitsParada,
                [](const T& p) { return numero(p.BitsParadaLeitor); }),
        estacao("reader.parity", "paridade_leitor", X, umDe(kParidades),
                [](const T& p) { return nomeParidade(p.ParidadeLeitor); }),
        estacao("reader.flow", "controle_fluxo_leitor", X, umDe(kFluxos),
                [](const T& p) { return nomeFluxo(p.ControleFluxoLeitor); }),
        estacao("printer.port1", "porta_impressora_1", X, portaImpressora,
                [](const T& p) { return p.portaImpressora1; }),
        estacao("printer.port2", "porta_impressora_2", X, portaImpressora,
                [](const T& p) { return p.portaImpressora2; }),
        // Empty: the label prints at 203 dpi, as for "1".
        estacao("printer.resolution", "resolucao_impressora_zebra", X,
                umDe({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")})),
        estacao("station.no_serial_port", "terminal_sem_porta_serial", I, inteiro(0, 1),
                [](const T& p) { return QString::number(p.TerminalSemPortaSerial); }),
        estacao("plc.protocol", "plc_comunicacao", X,
                umDe({QStringLiteral("OPC"), QStringLiteral("MODBUS")})),
        estacao("plc.server", "plc_tag_server", X, texto(kTamanhoTag)),
        estacao("plc.tag_ident", "plc_tag_identificador", X, texto(kTamanhoTag)),
        estacao("plc.tag_read", "plc_tag_read_item1", X, texto(kTamanhoTag)),
        estacao("plc.tag_ack", "plc_tag_write_item1", X, texto(kTamanhoTag)),
    };
}

} // namespace

// Gives the table and column without the schema name, for example "parametro_balanca.porta_leitor"
// for reader.port.
QString ChaveEstacao::tabelaColuna() const {
    return (tabela == Tabela::Item ? QStringLiteral("parametro_balanca_item.")
                                   : QStringLiteral("parametro_balanca.")) +
           coluna;
}

const std::vector<ChaveEstacao>& chavesEstacao() {
    // A local static is built once, on the first call, and this const vector does not change
    // afterwards, so references and pointers to its keys stay valid until the program ends.
    static const std::vector<ChaveEstacao> chaves = montarChaves();
    return chaves;
}

// The match is exact and case-sensitive: "Scale.port" gives nullptr. The pointer refers to an
// element of the shared table, so the caller must not delete it.
const ChaveEstacao* chaveEstacao(const QString& nome) {
    const auto& chaves = chavesEstacao();
    const auto it =
        std::find_if(chaves.begin(), chaves.end(), [&](const ChaveEstacao& c) { return c.nome == nome; });
    return it == chaves.end() ? nullptr : &*it;
}

// Works one character at a time, so desescapar gives back exactly the original text. STX, "A" and
// CR become "\x02A\r". The hex form has a fixed two digits, which keeps a digit that follows it
// separate.
QString escapar(const QString& texto) {
    QString r;
    for (const QChar c : texto) {
        if (c == u'\\')
            r += QStringLiteral("\\\\");
        else if (c == u'\r')
            r += QStringLiteral("\\r");
        else if (c == u'\n')
            r += QStringLiteral("\\n");
        else if (c == u'\t')
            r += QStringLiteral("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            r += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            r += c;
    }
    return r;
}

QString desescapar(const QString& texto) {
    // The pattern is needed because toInt alone would also accept a sign, as in "+5".
    static const QRegularExpression hexa(QStringLiteral("^[0-9A-Fa-f]{2}$"));
    QString r;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] != u'\\') {
            r += texto[i];
            continue;
        }
        // A backslash at the very end gives a null QChar, which matches none of the escapes and
        // ends in the refusal.
        const QChar e = i + 1 < texto.size() ? texto[i + 1] : QChar();
        i += 1;
        if (e == u'\\')
            r += u'\\';
        else if (e == u'r')
            r += u'\r';
        else if (e == u'n')
            r += u'\n';
        else if (e == u't')
            r += u'\t';
        else if (e == u'x' && i + 2 < texto.size() && hexa.match(texto.mid(i + 1, 2)).hasMatch()) {
            // Here i stands on the "x" and the two digits follow it. In "\x0D5" the digits "0D"
            // give CR, i moves on to the "D", the loop steps past it, and "5" is copied as an
            // ordinary character.
            r += QChar(texto.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else
            recusar(QStringLiteral("sequência de escape inválida (use \\r, \\n, \\t, \\\\ ou \\xHH)"));
    }
    return r;
}

QString ausenteNestaMaquina(const ChaveEstacao& chave, const QString& valor) {
    // The column's prefix tells whether the key names a port: "porta", "porta_leitor" and
    // "porta_impressora_1" do, "ip_porta" does not. A new column that begins with "porta" is
    // treated as a serial port unless it begins with "porta_impressora".
    if (valor.isEmpty() || !chave.coluna.startsWith(QLatin1String("porta")))
        return {};
    if (!chave.coluna.startsWith(QLatin1String("porta_impressora")))
        return PortaSerialExiste(valor)
                   ? QString()
                   : QStringLiteral("a porta serial \"%1\" não existe nesta máquina").arg(valor);
    if (!valor.startsWith(u'/'))
        return {}; // a network printer or a queue
    if (valor.startsWith(QLatin1String("/dev/")))
        return QFileInfo::exists(valor)
                   ? QString()
                   : QStringLiteral("o dispositivo \"%1\" não existe nesta máquina").arg(valor);
    // For a file of labels only the folder has to exist; the file itself may still be missing.
    const QString pasta = QFileInfo(valor).absolutePath();
    return QFileInfo(pasta).isDir() ? QString()
                                    : QStringLiteral("a pasta \"%1\" não existe nesta máquina").arg(pasta);
}

QStringList conflitos(const TParametrizacaoPeriferico& p) {
    QStringList r;
    // One missing part is enough for the message: an address without a port, or a port without an
    // address.
    if (p.balancaComunicacao == u"I" && (p.balancaIP.isEmpty() || p.balancaIpPorta == 0))
        r << QStringLiteral("balança em rede (scale.connection=I) sem scale.ip e scale.tcp_port");
    const int quadro = p.TamanhoBuffer;
    // A length of zero sets no limit to compare with, and protocol 2 finds the weight between
    // brackets instead of by position, so neither is checked.
    if (quadro > 0 && p.protocoloCapturaPeso != 2) {
        // Positions count from 1 and the last one is included: a weight at position 5 with length
        // 6 ends at 10, which fits a frame of 10 and exceeds one of 9.
        const int fimPeso = p.PosicoesInicioPeso + p.TamanhoString - 1;
        if (fimPeso > quadro)
            r << QStringLiteral("o peso (posições %1 a %2) passa do tamanho do quadro (%3)")
                     .arg(p.PosicoesInicioPeso)
                     .arg(fimPeso)
                     .arg(quadro);
        if (p.PosicoesInicioEstab > quadro)
            r << QStringLiteral("a posição da estabilidade (%1) passa do tamanho do quadro (%2)")
                     .arg(p.PosicoesInicioEstab)
                     .arg(quadro);
    }
    return r;
}

} // namespace kapro::tool
