// kapro-sim scale: a scale that streams weight frames over TCP (listening on 127.0.0.1) or over a
// pseudo-terminal, or answers one frame to each read command it receives (--poll). Frames are the
// generic fixed-position format, laid out like the station's scale item, the bracketed protocol-2
// format, or any layout given as a template. Commands on standard input change the weight, move it,
// make the scale silent or drop the connection.
#include "Comandos.h"
#include "ModeloQuadro.h"
#include "Pty.h"
#include "Subcomandos.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kapro::sim {

namespace {

// Simulates a scale: executarBalanca turns the options into a Layout, builds a Balanca with a
// starting weight and a read command, opens the TCP server, the pseudo-terminal or both, starts
// the timer and enters Qt's event loop. For each frame montarFrame combines the Layout with the
// weight and stability that Peso works out from the clock at that moment. Without a read command
// the timer sends a frame to every client and the terminal; with one, each read command received
// is answered on the channel it came from. Commands on standard input act on the same Balanca, so
// they show in the next frame.
struct Layout {
    bool protocolo2 = false;
    int tamanho = 25; // generic: frame length without start and end
    int posEstab = 1; // 1-based
    QChar estavel = u'E';
    QChar instavel = u'M';
    int posPeso = 3; // 1-based
    int tamanhoPeso = 7;
    int decimais = 3;
    // Empty means no delimiter. Both lie outside tamanho and the positions, and they enclose the
    // template and protocol-2 bodies as well.
    QByteArray inicio;
    QByteArray fim;
    // When set, it takes precedence over protocolo2 and the position fields are not used.
    std::optional<ModeloQuadro> modelo;
};

// With the default layout, 12.345 kg at rest gives the body "E", a blank, "0012345" and 16 blanks:
// 25 characters, with the weight at positions 3 to 9.
QByteArray montarFrame(const Layout& l, double kg, bool estavel) {
    QByteArray corpo;
    if (l.modelo) {
        corpo = l.modelo->montar(kg, estavel);
    } else if (l.protocolo2) {
        // Gives "[12.345]" at rest and "[U12.345]" in motion. The decimal point is written out and
        // the length varies with the weight.
        corpo = '[' + QByteArray(estavel ? "" : "U") + QByteArray::number(kg, 'f', l.decimais) + ']';
    } else {
        corpo = QByteArray(l.tamanho, ' ');
        // Converts to whole units of the last decimal, 12.345 kg with 3 decimals being 12345.
        // Rounding is needed because the binary product can fall just below the whole number. The
        // sign is left out here and set below.
        const auto unidades =
            static_cast<long long>(std::llround(std::fabs(kg) * std::pow(10.0, l.decimais)));
        // The last argument cuts a longer number to the field's width, so the characters after the
        // field never shift.
        QByteArray digitos = QByteArray::number(unidades).rightJustified(l.tamanhoPeso, '0', true);
        // The sign takes the first place of the field instead of widening it: -1.5 kg becomes
        // "-001500".
        if (kg < 0)
            digitos[0] = '-';
        // Positions count from 1 and indexes from 0, hence the subtraction. executarBalanca has
        // already refused layouts whose positions fall outside the frame.
        corpo.replace(l.posPeso - 1, l.tamanhoPeso, digitos);
        corpo[l.posEstab - 1] = (estavel ? l.estavel : l.instavel).toLatin1();
        corpo.truncate(l.tamanho);
    }
    return l.inicio + corpo + l.fim;
}

// The weight the scale shows: settled, or moving towards a target until a time.
class Peso {
public:
    // With m_fim at 0 the weight counts as settled from the first reading.
    explicit Peso(double kg) : m_atual(kg), m_alvo(kg) { m_relogio.start(); }
    // Clearing m_fim also ends a move in progress, so the new weight shows at once and as stable.
    void definir(double kg) {
        m_atual = m_alvo = kg;
        m_fim = 0;
    }
    void mover(double kg, double segundos) {
        // Must be read before the fields below change, as valor() depends on them. A move begun
        // during another one therefore starts from the weight shown at that moment, not from the
        // old target.
        m_atual = valor();
        m_inicioMov = m_relogio.elapsed();
        m_origem = m_atual;
        m_alvo = kg;
        // Milliseconds on the scale of m_relogio: 1.5 seconds adds 1500. With a duration of 0 the
        // end is already reached and the target shows at once.
        m_fim = m_inicioMov + static_cast<qint64>(segundos * 1000);
    }
    // Derived from the clock at each call, so no timer has to mark the end of a move.
    bool estavel() const { return m_relogio.elapsed() >= m_fim; }
    double valor() const {
        if (estavel())
            return m_alvo;
        // The divisor is above zero: a move still in progress means that m_fim lies after
        // m_inicioMov. From 0 to 10 kg in 2 seconds, f is 0.25 after 500 ms and the weight 2.5 kg
        // plus the oscillation.
        const double f = double(m_relogio.elapsed() - m_inicioMov) / double(m_fim - m_inicioMov);
        // Swings up to 50 g either way, about four times a second (a period of 2π × 40, some 251
        // ms), so successive frames differ even when the move is slow.
        const double oscilacao = 0.05 * std::sin(double(m_relogio.elapsed()) / 40.0); // a box settling
        return m_origem + (m_alvo - m_origem) * f + oscilacao;
    }

private:
    QElapsedTimer m_relogio;
    double m_atual;
    double m_alvo;
    double m_origem = 0;
    qint64 m_inicioMov = 0;
    qint64 m_fim = 0;
};

// The callbacks capture this, so the object must stay where it was built and outlive the event
// loop; executarBalanca keeps it as a local until exec() returns.
class Balanca {
public:
    // pedido: the read command a polled scale answers (0: the scale streams).
    Balanca(const Layout& layout, double kg, char pedido) : m_layout(layout), m_peso(kg), m_pedido(pedido) {}

    // Connects the signal before listening, so the handler is in place for the first client.
    // Returns false when the port cannot be opened. With port 0 the system picks one, which is why
    // the announcement uses serverPort().
    bool ouvirTcp(quint16 porta) {
        m_servidor = std::make_unique<QTcpServer>();
        QObject::connect(m_servidor.get(), &QTcpServer::newConnection, m_servidor.get(), [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* s = m_servidor->nextPendingConnection()) {
                // The socket deletes itself after disconnecting; its QPointer in m_clientes then
                // turns null and enviar removes it.
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // Read even when the scale streams, so that what a client sends does not pile
                    // up in the socket's buffer.
                    const QByteArray recebido = s->readAll();
                    // Counts occurrences, since TCP may deliver several commands in one piece:
                    // three read commands together get three frames.
                    if (m_pedido != 0)
                        for (qsizetype n = recebido.count(m_pedido); n > 0; --n)
                            responder(s);
                });
                m_clientes.push_back(s);
                // Scripts wait for this line: the station has started weighing.
                anunciar(QStringLiteral("scale: client connected"));
            }
        });
        if (!m_servidor->listen(QHostAddress::LocalHost, porta))
            return false;
        anunciar(QStringLiteral("scale: tcp 127.0.0.1:%1").arg(m_servidor->serverPort()));
        return true;
    }

    void abrirPty(const QString& link) {
        m_pty = std::make_unique<Pty>(link);
        anunciar(QStringLiteral("scale: pty %1").arg(m_pty->caminho()));
    }

    // A streaming scale sends framesPorSegundo frames a second; a polled one looks at its terminal
    // for read commands as often (network commands arrive as they come).
    void iniciar(int framesPorSegundo) {
        // The terminal is read on every tick, also by a streaming scale, which discards what it
        // reads.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            const QByteArray recebido = m_pty ? m_pty->ler() : QByteArray();
            if (m_pedido == 0)
                enviar();
            else
                for (qsizetype n = recebido.count(m_pedido); n > 0; --n)
                    responder(nullptr);
        });
        // Whole milliseconds: 20 frames a second give 50 ms, 30 give 33 ms. A rate of 0 or less
        // counts as 1, which avoids dividing by zero; above 1000 the interval is 0 and the timer
        // fires whenever the event loop is free.
        m_timer.start(1000 / std::max(1, framesPorSegundo));
    }

    void comando(const QString& linha) {
        const QStringList p = linha.split(u' ', Qt::SkipEmptyParts);
        if (p.isEmpty())
            return;
        const QString c = p[0].toLower();
        // Worked out before the command is known; only weight and move use it, and both check that
        // the argument exists. A decimal comma is accepted, so "12,5" is 12.5.
        const double kg = p.value(1).replace(u',', u'.').toDouble();
        if (c == u"weight" && p.size() >= 2) {
            m_peso.definir(kg);
        } else if (c == u"move" && p.size() >= 2) {
            m_peso.mover(kg, p.size() >= 3 ? p[2].toDouble() : 1.0);
        } else if (c == u"silent") {
            // Connections and the terminal stay open. Read commands that arrive meanwhile are
            // consumed, so they get no late answer after resume.
            m_silenciosa = true;
        } else if (c == u"resume") {
            m_silenciosa = false;
        } else if (c == u"drop") {
            derrubar();
        } else if (c == u"quit") {
            QCoreApplication::quit();
            return;
        } else {
            anunciar(QStringLiteral("scale: unknown command \"%1\"").arg(linha));
            return;
        }
        // Printed once the command has taken effect, so a script that waits for it can count on
        // the new state.
        anunciar(QStringLiteral("scale: ok %1").arg(linha));
    }

private:
    QByteArray frame() const { return montarFrame(m_layout, m_peso.valor(), m_peso.estavel()); }

    // One frame to the client that asked, or to the terminal.
    void responder(QTcpSocket* cliente) {
        if (m_silenciosa)
            return;
        // A null client stands for the terminal, as the timer passes it.
        if (cliente)
            cliente->write(frame());
        else if (m_pty)
            m_pty->escrever(frame());
    }

    void enviar() {
        if (m_silenciosa)
            return;
        // Built once, so that the terminal and all clients receive the same bytes even while the
        // weight is moving.
        const QByteArray f = frame();
        if (m_pty)
            m_pty->escrever(f);
        // Has to precede the loop, which uses the pointers without testing them.
        std::erase_if(m_clientes, [](const QPointer<QTcpSocket>& s) { return s.isNull(); });
        for (const QPointer<QTcpSocket>& s : m_clientes)
            s->write(f);
    }

    // abort() closes at once and drops unsent data. The sockets are deleted later by the event
    // loop, so the list does not change while it is walked. The server keeps listening, so a
    // client can connect again.
    void derrubar() {
        for (const QPointer<QTcpSocket>& s : m_clientes)
            if (s)
                s->abort();
        m_clientes.clear();
        if (m_pty) {
            m_pty->recriar(); // unplugged and plugged back: a new terminal behind the same link
            anunciar(QStringLiteral("scale: pty %1").arg(m_pty->caminho()));
        }
    }

    Layout m_layout;
    Peso m_peso;
    char m_pedido;
    bool m_silenciosa = false;
    QTimer m_timer;
    std::unique_ptr<QTcpServer> m_servidor;
    std::vector<QPointer<QTcpSocket>> m_clientes;
    // Null without --pty, hence the tests before each use.
    std::unique_ptr<Pty> m_pty;
};

} // namespace

// Returns 2 for options it cannot use, 1 when the port cannot be opened, otherwise the event
// loop's exit code.
int executarBalanca(const QStringList& args) {
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Scale simulator. Commands on standard input: weight KG | "
                                                 "move KG [SECONDS] | silent | resume | drop | quit"));
    cli.addHelpOption();
    const QCommandLineOption tcp(QStringLiteral("tcp"),
                                 QStringLiteral("Listen on 127.0.0.1:PORT (0: any free port)."),
                                 QStringLiteral("port"));
    const QCommandLineOption pty(QStringLiteral("pty"), QStringLiteral("Serve on a pseudo-terminal."));
    const QCommandLineOption link(QStringLiteral("link"),
                                  QStringLiteral("Symbolic link to the pseudo-terminal."),
                                  QStringLiteral("path"));
    const QCommandLineOption formato(QStringLiteral("format"),
                                     QStringLiteral("generic (default) or protocol2."),
                                     QStringLiteral("format"), QStringLiteral("generic"));
    const QCommandLineOption modelo(
        QStringLiteral("template"),
        QStringLiteral("Frame body as a template: literal text with the fields {status:STABLE/MOTION}, "
                       "{weight:W.D} (decimal point, W characters, blanks; 0W: zeros), {weight:W:D} "
                       "(W digits, D implied decimals) and {xor} (checksum byte). Replaces --format."),
        QStringLiteral("text"));
    const QCommandLineOption pedido(
        QStringLiteral("poll"),
        QStringLiteral("Polled scale: send nothing by itself, answer one frame to each character of "
                       "this code received (5 = ENQ)."),
        QStringLiteral("code"));
    const QCommandLineOption taxa(QStringLiteral("rate"), QStringLiteral("Frames per second (default 20)."),
                                  QStringLiteral("n"), QStringLiteral("20"));
    const QCommandLineOption peso(QStringLiteral("weight"),
                                  QStringLiteral("Initial weight in kg (default 0)."), QStringLiteral("kg"),
                                  QStringLiteral("0"));
    const QCommandLineOption inicio(QStringLiteral("start"),
                                    QStringLiteral("Code of the start character (default 2, STX; 0: none)."),
                                    QStringLiteral("code"), QStringLiteral("2"));
    const QCommandLineOption fim(QStringLiteral("end"),
                                 QStringLiteral("Code of the end character (default 0: none)."),
                                 QStringLiteral("code"), QStringLiteral("0"));
    const QCommandLineOption tamanho(QStringLiteral("length"),
                                     QStringLiteral("Generic frame length (default 25)."),
                                     QStringLiteral("n"), QStringLiteral("25"));
    const QCommandLineOption posEstab(QStringLiteral("stab-pos"),
                                      QStringLiteral("Position of the stability character (default 1)."),
                                      QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption estavel(QStringLiteral("stable-char"),
                                     QStringLiteral("Stability character when stable (default E)."),
                                     QStringLiteral("c"), QStringLiteral("E"));
    const QCommandLineOption instavel(QStringLiteral("unstable-char"),
                                      QStringLiteral("Stability character in motion (default M)."),
                                      QStringLiteral("c"), QStringLiteral("M"));
    const QCommandLineOption posPeso(QStringLiteral("weight-pos"),
                                     QStringLiteral("Position of the weight field (default 3)."),
                                     QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption tamPeso(QStringLiteral("weight-len"),
                                     QStringLiteral("Length of the weight field (default 7)."),
                                     QStringLiteral("n"), QStringLiteral("7"));
    const QCommandLineOption decimais(QStringLiteral("decimals"),
                                      QStringLiteral("Implied decimals of the weight (default 3)."),
                                      QStringLiteral("n"), QStringLiteral("3"));
    cli.addOptions({tcp, pty, link, formato, modelo, pedido, taxa, peso, inicio, fim, tamanho, posEstab,
                    estavel, instavel, posPeso, tamPeso, decimais});
    // Ends the process by itself on --help or an unknown option. The first element of args is
    // taken as the program's name.
    cli.process(args);

    Layout l;
    l.protocolo2 = cli.value(formato) == u"protocol2";
    l.tamanho = cli.value(tamanho).toInt();
    l.posEstab = cli.value(posEstab).toInt();
    l.estavel = cli.value(estavel).front();
    l.instavel = cli.value(instavel).front();
    l.posPeso = cli.value(posPeso).toInt();
    l.tamanhoPeso = cli.value(tamPeso).toInt();
    l.decimais = cli.value(decimais).toInt();
    // Code 0 leaves the delimiter empty instead of adding a zero byte; the same holds for the end
    // character.
    if (const int c = cli.value(inicio).toInt())
        l.inicio = QByteArray(1, static_cast<char>(c));
    if (const int c = cli.value(fim).toInt())
        l.fim = QByteArray(1, static_cast<char>(c));
    if (cli.isSet(modelo)) {
        try {
            // The template is parsed here, so a malformed one is reported before any port or
            // terminal is opened.
            l.modelo.emplace(cli.value(modelo));
        } catch (const std::invalid_argument& e) {
            std::fprintf(stderr, "scale: --template: %s\n", e.what());
            return 2;
        }
    }
    // Without --poll the code is 0, which Balanca takes as streaming; 0 given explicitly is
    // refused below.
    const int codigoPedido = cli.value(pedido).toInt();
    if (cli.isSet(pedido) && (codigoPedido <= 0 || codigoPedido > 255)) {
        std::fprintf(stderr, "scale: --poll takes a character code from 1 to 255\n");
        return 2;
    }
    // Only the generic format uses positions. By default the weight ends at 3 + 7 - 1 = 9, well
    // inside the 25 characters.
    if (!l.modelo && !l.protocolo2 &&
        (l.posEstab < 1 || l.posEstab > l.tamanho || l.posPeso < 1 ||
         l.posPeso + l.tamanhoPeso - 1 > l.tamanho)) {
        std::fprintf(stderr, "scale: the stability and weight positions must lie inside the frame\n");
        return 2;
    }
    if (!cli.isSet(tcp) && !cli.isSet(pty)) {
        std::fprintf(stderr, "scale: give --tcp PORT and/or --pty\n");
        return 2;
    }

    // A code above 127 may turn negative as a char, but it remains the same nonzero byte and still
    // matches the bytes received.
    Balanca balanca(l, cli.value(peso).replace(u',', u'.').toDouble(), static_cast<char>(codigoPedido));
    if (cli.isSet(tcp) && !balanca.ouvirTcp(static_cast<quint16>(cli.value(tcp).toUInt()))) {
        std::fprintf(stderr, "scale: cannot listen on 127.0.0.1:%s\n", qPrintable(cli.value(tcp)));
        return 1;
    }
    if (cli.isSet(pty))
        balanca.abrirPty(cli.value(link));
    balanca.iniciar(cli.value(taxa).toInt());
    // The lambda holds a reference to the local balanca, which remains valid while exec() below is
    // running.
    lerComandos([&balanca](const QString& linha) { balanca.comando(linha); });
    return QCoreApplication::exec();
}

} // namespace kapro::sim
