// kapro-db station test: the configured scale and reader for a few seconds, parsed as the station
// parses them; when nothing could be read, the bytes that came beside the frame the settings describe.
#include "StationTest.h"
#include "Output.h"
#include "StationKeys.h"

#include "peripherals/CicloLeitura.h"
#include "peripherals/PacketFramer.h"
#include "peripherals/Rotinas.h"
#include "peripherals/TBalanca.h"
#include "peripherals/TClientSocket.h"
#include "peripherals/TComPort.h"
#include "platform/DateTime.h"

#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace kapro::tool {

namespace {

// The bytes a device sent, kept as they came: what a commissioning engineer compares with the frame
// the settings describe when nothing could be read.
class Recebido {
public:
    // Limits both the memory kept and the length of the printed dump, however long the device
    // keeps sending.
    static constexpr qsizetype kMostrados = 64;

    // Counts every byte but keeps only what still fits: with 60 bytes kept, a chunk of 10 adds 4
    // to the dump and 10 to the total.
    void operator()(const QByteArray& dados) {
        m_total += dados.size();
        if (m_inicio.size() < kMostrados)
            m_inicio += dados.left(kMostrados - m_inicio.size());
    }
    qsizetype total() const { return m_total; }

    void imprimir(const QString& quem) const {
        printLine(
            QStringLiteral("%1: %2 bytes recebidos%3:")
                .arg(quem)
                .arg(m_total)
                .arg(m_total > kMostrados ? QStringLiteral(", os primeiros %1").arg(kMostrados) : QString()));
        imprimirBytes(m_inicio);
    }

    // Static so that a single frame can be printed in the same form as the start of the traffic.
    static void imprimirBytes(const QByteArray& bytes) {
        printLine(QStringLiteral("  hex:   ") + QString::fromLatin1(bytes.toHex(' ').toUpper()));
        // Latin-1 maps each byte to one character, so the text line shows the same bytes as the
        // hex line, with control bytes escaped.
        printLine(QStringLiteral("  texto: ") + escapar(QString::fromLatin1(bytes)));
    }

private:
    QByteArray m_inicio;
    qsizetype m_total = 0;
};

// Shows both forms because the keys take the number while the printed traffic shows the character.
QString nomeCaractere(int codigo) {
    return QStringLiteral("%1 (código %2)").arg(escapar(CaracterDeCodigo(codigo))).arg(codigo);
}

// The frame the settings describe, in words, with the keys that set each part.
QString quadroEsperado(const TParametrizacaoPeriferico& p, bool rede) {
    // The positions, length and delimiters below play no part in this protocol's description, so
    // it returns before them.
    if (p.protocoloCapturaPeso == 2)
        return QStringLiteral("[PESO] em movimento [UPESO], entre colchetes (scale.protocol=2)");
    QStringList partes;
    partes << (p.CaracterInicio
                   ? QStringLiteral("início %1 (scale.start_char)").arg(nomeCaractere(p.CaracterInicio))
                   : QStringLiteral("sem caractere de início (scale.start_char=0)"));
    // Over the network no end character is described and a length of zero is shown as 25. On a
    // serial port zero means any length, and the end character is described as well.
    if (rede)
        partes << QStringLiteral("%1 caracteres (scale.frame_length)")
                      .arg(p.TamanhoBuffer ? p.TamanhoBuffer : 25);
    else
        partes << (p.TamanhoBuffer ? QStringLiteral("%1 caracteres (scale.frame_length)").arg(p.TamanhoBuffer)
                                   : QStringLiteral("qualquer tamanho (scale.frame_length=0)"))
               << (p.CaracterFim ? QStringLiteral("fim %1 (scale.end_char)").arg(nomeCaractere(p.CaracterFim))
                                 : QStringLiteral("sem caractere de fim (scale.end_char=0)"));
    // The end position is inclusive, as in conflitos: position 5 with length 6 reads "5 a 10".
    partes << QStringLiteral("peso nas posições %1 a %2 com %3 decimais (scale.weight_position, "
                             "scale.weight_length, scale.decimals)")
                  .arg(p.PosicoesInicioPeso)
                  .arg(p.PosicoesInicioPeso + p.TamanhoString - 1)
                  .arg(p.NumeroDecimais);
    if (p.UtilizaEstabilizacaoBalanca == 1)
        partes << QStringLiteral(
                      "\"%1\" na posição %2 quando estável (scale.stable_char, scale.stable_position)")
                      .arg(escapar(p.CaracterEstab))
                      .arg(p.PosicoesInicioEstab);
    return partes.join(QStringLiteral("; "));
}

// Parses each frame as the station does and tells how the scale went. A scale repeats itself many
// times a second, so only a line that differs from the previous one is printed.
class ResultadoBalanca {
public:
    // Keeps references to the scale and the record, so both must outlive this object.
    ResultadoBalanca(TBalanca& balanca, const TParametrizacaoPeriferico& p, bool rede)
        : m_balanca(balanca), m_p(p), m_rede(rede) {}

    // Filled by the caller with the raw bytes before they are cut into frames, which lets concluir
    // tell a silent scale from one whose bytes form no frame.
    Recebido recebido;

    void quadro(const QString& quadro) {
        ++m_quadros;
        double peso = 0;
        // An empty result means the frame could not be read. The stability questions below go to
        // the same TBalanca, so they have to stay after this call to concern this frame.
        const QString texto = LeituraGenerica(m_balanca, quadro, true, peso);
        QString linha;
        if (texto.isEmpty()) {
            // Only the first unread frame is kept, as the sample concluir prints.
            if (m_naoLido.isEmpty())
                m_naoLido = quadro;
            linha =
                QStringLiteral("balança: %1  (quadro não lido com estes parâmetros)").arg(escapar(quadro));
        } else {
            ++m_lidos;
            // Without a stability indication m_estaveis stays 0, and concluir then accepts frames
            // that were merely read.
            if (m_balanca.IndicaEstabilidade() && m_balanca.PesoEstavel())
                ++m_estaveis;
            else if (m_instavel.isEmpty())
                m_instavel = quadro;
            // The three values go into one arg call so that a "%2" inside the scale's own text is
            // not taken for a placeholder.
            linha = QStringLiteral("balança: %1  peso %2 kg, %3").arg(escapar(quadro), texto, estado());
        }
        // The whole line is compared, so the same weight is printed again when its stability
        // changes. Only the previous line is remembered: A, A, B, A prints three lines.
        if (linha != m_anterior)
            printLine(linha);
        m_anterior = linha;
    }

    // The closing lines; false when the scale gave no frame read with the settings.
    bool concluir(int segundos) const {
        printLine(QStringLiteral("balança: %1 quadros recebidos, %2 lidos").arg(m_quadros).arg(m_lidos));
        // Reading frames is not enough when the scale indicates stability: 200 frames read and
        // none of them stable goes on to the advice below and returns false.
        if (m_lidos > 0 && (m_estaveis > 0 || !m_balanca.IndicaEstabilidade()))
            return true;
        if (m_lidos > 0) { // the station would record no box: it takes stable weights only
            printLine(QStringLiteral("balança: nenhum peso estável; um quadro:"));
            Recebido::imprimirBytes(m_instavel.toLatin1());
            printLine(QStringLiteral("balança: quadro esperado: ") + quadroEsperado(m_p, m_rede));
            printLine(QStringLiteral("balança: com a balança parada, verifique %1")
                          .arg(m_p.UtilizaEstabilizacaoBalanca == 1
                                   ? QStringLiteral("scale.stable_position e scale.stable_char")
                                   : QStringLiteral("scale.stability e scale.checks")));
            return false;
        }
        // With no bytes at all the frame settings cannot be judged, so the advice is about the
        // connection and the read command.
        if (recebido.total() == 0) {
            printLine(
                QStringLiteral("balança: nada recebido em %1 s; verifique %2")
                    .arg(segundos)
                    .arg(m_rede
                             ? QStringLiteral(
                                   "scale.ip e scale.tcp_port, e se a balança transmite (scale.read_command "
                                   "numa balança que só responde quando consultada)")
                             : QStringLiteral(
                                   "scale.port, scale.baud, scale.data_bits, scale.stop_bits, scale.parity, "
                                   "scale.flow e scale.read_command (balança que só responde quando "
                                   "consultada)")));
            return false;
        }
        recebido.imprimir(QStringLiteral("balança"));
        printLine(QStringLiteral("balança: quadro esperado: ") + quadroEsperado(m_p, m_rede));
        // Bytes without a frame point to the settings that cut frames. Frames that could not be
        // read, in the other branch, point to length, positions and decimals.
        if (m_quadros == 0) {
            printLine(QStringLiteral("balança: nenhum quadro separado; verifique %1")
                          .arg(m_p.protocoloCapturaPeso == 2 ? QStringLiteral("scale.protocol")
                               : m_rede ? QStringLiteral("scale.start_char e scale.frame_length")
                                        : QStringLiteral("scale.start_char, scale.end_char e, com bytes "
                                                         "ilegíveis, scale.baud e scale.parity")));
        } else {
            printLine(QStringLiteral("balança: primeiro quadro não lido:"));
            Recebido::imprimirBytes(m_naoLido.toLatin1());
            printLine(QStringLiteral("balança: nenhum quadro lido; verifique scale.frame_length, "
                                     "scale.weight_position, scale.weight_length e scale.decimals%1")
                          .arg(m_p.UtilizaEstabilizacaoBalanca == 1
                                   ? QStringLiteral(", scale.stable_position e scale.stable_char")
                                   : QString()));
        }
        return false;
    }

private:
    // Describes the frame last parsed, so quadro asks for it only after LeituraGenerica has run.
    QString estado() const {
        if (!m_balanca.IndicaEstabilidade())
            return QStringLiteral("sem indicação de estabilidade");
        return m_balanca.PesoEstavel() ? QStringLiteral("estável") : QStringLiteral("em movimento");
    }

    TBalanca& m_balanca;
    const TParametrizacaoPeriferico& m_p;
    bool m_rede;
    QString m_anterior;
    QString m_naoLido;
    QString m_instavel;
    int m_quadros = 0;
    int m_lidos = 0;
    int m_estaveis = 0;
};

// A serial port whose bytes are kept raw and cut into packets by the given strings.
struct PortaBruta {
    TComPort porta;
    TComDataPacket bruto; // no start or stop string: every chunk as it came
    PacketFramer pacotes;
    // Not owned. This and aoPacote must be set before abrir, because the packet handler uses both
    // without checking them.
    Recebido* recebido = nullptr;
    std::function<void(const QString&)> aoPacote;

    // The strings and the handler are set before the port opens, so the first bytes already find
    // them in place. Callers wrap this in a try block, since a failure to open arrives as an
    // exception.
    void abrir(const QString& inicio, const QString& fim) {
        pacotes.setStartString(inicio);
        pacotes.setStopString(fim);
        bruto.setComPort(&porta);
        // The handler captures this, so the object must stay where it is once abrir has run.
        bruto.onPacket = [this](const QString& pedaco) {
            (*recebido)(pedaco.toLatin1());
            // One chunk may complete several packets or none, hence the loop. The raw bytes are
            // recorded first, so they count even when no packet comes out.
            for (const QString& pacote : pacotes.feed(pedaco))
                aoPacote(AparaPacote(pacote));
        };
        porta.open();
    }
    // Detaches the packet reader before closing the port. testarDispositivos calls this at the end
    // for both ports, including one that was not opened.
    void fechar() {
        bruto.setComPort(nullptr);
        porta.close();
    }
};

} // namespace

// Returns one message per failure; an empty list means nothing failed. The handlers capture locals
// of this function by reference, so the whole test, its event loop included, has to finish before
// it returns.
QStringList testarDispositivos(const TParametrizacaoPeriferico& p, const StationOptions& o) {
    const int segundos = o.seconds;
    QStringList falhas;
    TBalanca balanca;
    ConfigurarBalancaGenerica(balanca, p);
    const bool comBalanca = o.only != u"reader";
    const bool rede = comBalanca && p.balancaComunicacao == u"I";
    // A filled port is enough when the connection type is neither "S" nor "I". With "S" the port
    // is tried even when its name is empty. Network and serial exclude each other.
    const bool serial =
        comBalanca && !rede && (p.balancaComunicacao == u"S" || !p.PortaComunicacao.isEmpty());
    ResultadoBalanca resultado(balanca, p, rede);
    PortaBruta portaBalanca;
    TClientSocket cliente;
    PortaBruta portaLeitor;
    Recebido leitor;
    int codigosLidos = 0;
    bool balancaFalhou = false; // the port or the connection failed: the frames tell nothing more

    if (rede) {
        cliente.host = p.balancaIP;
        cliente.port = p.balancaIpPorta;
        cliente.onRead = [&](const QByteArray& dados) {
            resultado.recebido(dados);
            balanca.UltimaLeituraBalanca = nowDateTime();
            // The first call hands over the new bytes; the calls with empty text fetch further
            // frames those bytes completed. Two frames in one chunk give two passes, and the empty
            // answer of the third call ends the loop.
            for (QString q = balanca.geraStringLeitura(QString::fromLocal8Bit(dados)); !q.isEmpty();
                 q = balanca.geraStringLeitura(QString()))
                resultado.quadro(q);
        };
        cliente.onError = [&](const QString& erro) { // said again at each reconnection: once is enough
            const QString falha = QStringLiteral("balança: ") + erro;
            if (!falhas.contains(falha)) {
                printLine(falha);
                falhas << falha;
            }
            // Not reset if a later reconnection succeeds, so one error is enough to skip concluir
            // at the end.
            balancaFalhou = true;
        };
        printLine(QStringLiteral("balança em rede %1:%2").arg(p.balancaIP).arg(p.balancaIpPorta));
        cliente.open();
    } else if (serial) {
        portaBalanca.porta.config().porta = p.PortaComunicacao;
        AplicarConfiguracaoBalanca(portaBalanca.porta.config(), p);
        portaBalanca.recebido = &resultado.recebido;
        portaBalanca.aoPacote = [&](const QString& quadro) { resultado.quadro(quadro); };
        printLine(QStringLiteral("balança na porta serial %1").arg(p.PortaComunicacao));
        // A port that cannot be opened is noted as a failure and the test goes on, so the reader
        // still gets its turn.
        try {
            portaBalanca.abrir(InicioPacoteBalanca(p), FimPacoteBalanca(p));
        } catch (const std::exception& e) {
            falhas << QStringLiteral("balança: ") + QString::fromUtf8(e.what());
            printLine(falhas.last());
            balancaFalhou = true;
        }
    } else if (comBalanca) {
        // A scale with nothing configured is only mentioned; it is not added to the failures.
        printLine(QStringLiteral("balança: nenhuma porta nem endereço configurado"));
    }
    const bool comLeitor = o.only != u"scale" && !p.PortaComunicacaoLeitor.isEmpty();
    if (comLeitor) {
        portaLeitor.porta.config().porta = p.PortaComunicacaoLeitor;
        AplicarConfiguracaoLeitor(portaLeitor.porta.config(), p);
        portaLeitor.recebido = &leitor;
        // Each code is counted and printed, repeats included, unlike the scale's lines.
        portaLeitor.aoPacote = [&](const QString& codigo) {
            ++codigosLidos;
            printLine(QStringLiteral("leitor: ") + escapar(codigo));
        };
        printLine(QStringLiteral("leitor na porta serial %1").arg(p.PortaComunicacaoLeitor));
        try {
            portaLeitor.abrir(p.StringInicioLeitor, p.StringFimLeitor);
        } catch (const std::exception& e) {
            // comLeitor stays true after a failed opening, so the closing part also prints that no
            // code was read.
            falhas << QStringLiteral("leitor: ") + QString::fromUtf8(e.what());
            printLine(falhas.last());
        }
    } else if (o.only != u"scale") {
        printLine(QStringLiteral("leitor: nenhuma porta configurada"));
    }

    // A polled scale answers only when asked.
    QTimer pedido;
    const QByteArray comando = CaracterDeCodigo(p.ComandoLeituraPrix).toLatin1();
    // Both devices are written to because at most one of them is in use. The first request goes
    // out one interval after the start, then one at each interval.
    QObject::connect(&pedido, &QTimer::timeout, [&] {
        portaBalanca.porta.escrever(comando);
        cliente.escrever(comando);
    });
    // An empty command leaves the timer stopped, so a scale that transmits by itself is only
    // listened to.
    if (!comando.isEmpty())
        pedido.start(CicloLeitura::kEsperaRespostaMs);
    QEventLoop espera;
    QTimer::singleShot(segundos * 1000, &espera, &QEventLoop::quit);
    // The handlers run from this loop. The time limit counts from the timer set just before it, in
    // milliseconds: 5 seconds give 5000.
    espera.exec();
    // Requests stop and the devices are closed before the results are judged, so the counts below
    // are final.
    pedido.stop();
    cliente.close();
    portaBalanca.fechar();
    portaLeitor.fechar();

    // concluir prints its closing lines as it decides, so the order of the tests matters: after a
    // failed port or connection it is not called, and that failure is already in the list.
    if ((rede || serial) && !balancaFalhou && !resultado.concluir(segundos))
        falhas << QStringLiteral("balança: nenhum peso estável lido com estes parâmetros");
    // Bytes that formed no code are a failure, because they show that the reader sends but the
    // settings do not fit.
    if (comLeitor && codigosLidos == 0 && leitor.total() > 0) {
        leitor.imprimir(QStringLiteral("leitor"));
        printLine(QStringLiteral("leitor: código esperado entre \"%1\" (reader.start) e \"%2\" (reader.stop)")
                      .arg(escapar(p.StringInicioLeitor), escapar(p.StringFimLeitor)));
        falhas << QStringLiteral("leitor: nenhum código separado; verifique reader.start, reader.stop, "
                                 "reader.baud e reader.parity");
    } else if (comLeitor && codigosLidos == 0) {
        // A silent reader is reported but not counted as a failure: perhaps no label was read
        // during those seconds.
        printLine(QStringLiteral("leitor: nenhum código lido em %1 s").arg(segundos));
    }
    return falhas;
}

} // namespace kapro::tool
