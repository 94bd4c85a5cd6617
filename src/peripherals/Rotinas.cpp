/*
 * Prepares, opens, probes and closes the station's serial ports and TCP sockets, and converts the
 * text and settings they use. The two set-up routines first close the component, then copy the
 * record's values or load PORT.INI into a serial port and open it; a port that fails the probe is
 * waited for instead. Closing a connected port writes its settings to PORT.INI, so that step comes
 * before any load. The scale search reuses one port object and changes its name for each trial.
 */
#include "peripherals/Rotinas.h"

#include "db/TQuery.h"
#include "peripherals/Avisos.h"
#include "peripherals/TBalanca.h"
#include "platform/Format.h"
#include "platform/UiThread.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QTimer>
#include <algorithm>
#include <array>

namespace kapro {

namespace {

// Waits on the UI thread while its events keep being delivered (socket connects, packets).
void esperarProcessando(int ms) {
    // The nested loop lets other UI handlers run before this returns, so callers must expect state
    // to change across the wait.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// dispositivo: "leitor" or "balança", the device the operator looks for.
QString textoPortaIndisponivel(const QString& nome, const QString& dispositivo) {
    return QStringLiteral("Porta de Comunicação parametrizada \"%1\" (%2) não existe ou está indisponível.")
        .arg(nome, dispositivo);
}

// A serial device that is not there when the run starts is waited for, as one unplugged during it.
void aguardarPortaSerial(TComPort& porta, const QString& dispositivo) {
    advertencia(textoPortaIndisponivel(porta.config().porta, dispositivo) +
                QStringLiteral(" A leitura continua assim que o dispositivo for conectado."));
    // An empty name gives no device to wait for, so only the warning is shown.
    if (!porta.config().porta.isEmpty())
        porta.aguardarDispositivo();
}

void avisarDispositivoDesconhecido() {
    advertencia(QStringLiteral("Dispositivo desconhecido.\nEntre em contato com o suporte técnico!"));
}

QSerialPort::StopBits paradaDe(double bits) {
    // Both comparisons are exact because 1 and 1.5 have exact binary forms; any other value, 0
    // included, selects two stop bits.
    if (bits == 1)
        return QSerialPort::OneStop;
    if (bits == 1.5)
        return QSerialPort::OneAndHalfStop;
    return QSerialPort::TwoStop;
}

QSerialPort::Parity paridadeDe(TParidadePeriferico p) {
    switch (p) {
    case TParidadePeriferico::ppNenhum:
        return QSerialPort::NoParity;
    case TParidadePeriferico::ppPar:
        return QSerialPort::EvenParity;
    case TParidadePeriferico::ppImpar:
        return QSerialPort::OddParity;
    case TParidadePeriferico::ppMarca:
        return QSerialPort::MarkParity;
    case TParidadePeriferico::ppEspaco:
        break;
    }
    return QSerialPort::SpaceParity;
}

QSerialPort::FlowControl fluxoDe(TControleFluxo f) {
    switch (f) {
    case TControleFluxo::cfHardware:
        return QSerialPort::HardwareControl;
    case TControleFluxo::cfSoftware:
        return QSerialPort::SoftwareControl;
    case TControleFluxo::cfNenhum:
        break;
    }
    return QSerialPort::NoFlowControl;
}

void aplicarComum(ConfiguracaoSerial& c, std::span<const int> taxas, int baud, int dados, double parada,
                  TParidadePeriferico paridade, TControleFluxo fluxo) {
    // A rate of 115200 is applied for the scale, but the reader's table ends at 38400, so there
    // c.baud keeps its earlier value.
    if (std::find(taxas.begin(), taxas.end(), baud) != taxas.end())
        c.baud = baud;
    // The range check keeps the cast within the values 5 to 8 that DataBits names; outside it the
    // earlier setting stays.
    if (dados >= 5 && dados <= 8)
        c.dados = static_cast<QSerialPort::DataBits>(dados);
    c.parada = paradaDe(parada);
    c.paridade = paridadeDe(paridade);
    c.fluxo = fluxoDe(fluxo);
}

QString arquivoPortas() {
    return PastaTrabalhoPerifericos() + kArquivoPortas;
}

} // namespace

QString SomenteDigitos(const QString& texto) {
    QString r;
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9')
            r += c;
    return r;
}

bool TextoParaRealEstrito(const QString& texto, double& valor) {
    // Blanks only at the ends; sign, digits, one decimal separator, optional exponent.
    static const QRegularExpression numero(QStringLiteral("^ *[+-]?(\\d+(%1\\d*)?|%1\\d+)([eE][+-]?\\d+)? *$")
                                               .arg(QRegularExpression::escape(QString(kDecimalSeparator))));
    // The pattern is checked first so that parseNumber sees only this form; on a mismatch valor is
    // left untouched.
    if (!numero.match(texto).hasMatch())
        return false;
    return parseNumber(texto, valor);
}

double TextoParaReal(const QString& texto, double padrao) {
    QString t = texto;
    // "1.234,5" becomes "1234,5" and gives 1234.5; without this step the strict pattern would
    // refuse the full stop and padrao would be returned.
    if (kDecimalSeparator == u',')
        t.remove(u'.');
    double v = 0;
    return TextoParaRealEstrito(t, v) ? v : padrao;
}

QString PastaTrabalhoPerifericos() {
    const QString temp = QDir::tempPath();
    const QString pasta = temp.isEmpty() ? QStringLiteral("C:/TEMP/KAPRO/")
                                         : QDir::cleanPath(temp + QStringLiteral("/VELANTRA")) + u'/';
    QDir().mkpath(pasta);
    return QDir::toNativeSeparators(pasta);
}

QString AparaPacote(const QString& texto) {
    int inicio = 0;
    int fim = static_cast<int>(texto.size());
    // Everything up to U+0020 is cut at the ends, while inner blanks stay: CR, LF, " 4 5 " gives
    // "4 5". In a text of blanks alone inicio reaches fim and the result is empty.
    while (inicio < fim && texto.at(inicio) <= u' ')
        ++inicio;
    while (fim > inicio && texto.at(fim - 1) <= u' ')
        --fim;
    return texto.mid(inicio, fim - inicio);
}

std::span<const int> TaxasBalanca() {
    static constexpr std::array<int, 15> taxas{110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                               19200, 38400, 56000, 57600, 115200, 128000, 256000};
    return taxas;
}

std::span<const int> TaxasLeitor() {
    static constexpr std::array<int, 6> taxas{2400, 4800, 9600, 14400, 19200, 38400};
    return taxas;
}

void AplicarConfiguracaoBalanca(ConfiguracaoSerial& c, const TParametrizacaoPeriferico& p) {
    aplicarComum(c, TaxasBalanca(), p.BitsSegundos, p.BitsDados, p.BitsParada, p.Paridade, p.ControleFluxo);
}

void AplicarConfiguracaoLeitor(ConfiguracaoSerial& c, const TParametrizacaoPeriferico& p) {
    aplicarComum(c, TaxasLeitor(), p.BitsSegundosLeitor, p.BitsDadosLeitor, p.BitsParadaLeitor,
                 p.ParidadeLeitor, p.ControleFluxoLeitor);
}

QString CaracterDeCodigo(int codigo) {
    return codigo == 0 ? QString() : QString(QChar(codigo));
}

QString InicioPacoteBalanca(const TParametrizacaoPeriferico& p) {
    return p.protocoloCapturaPeso == 2 ? QString(TBalanca::kAbreProtocolo2)
                                       : CaracterDeCodigo(p.CaracterInicio);
}

QString FimPacoteBalanca(const TParametrizacaoPeriferico& p) {
    return p.protocoloCapturaPeso == 2 ? QString(TBalanca::kFechaProtocolo2)
                                       : CaracterDeCodigo(p.CaracterFim);
}

void ConfigurarBalancaGenerica(TBalanca& b, const TParametrizacaoPeriferico& p) {
    // When FormaEnvioPeso is 1, ExtrairSequenciaPesagem overwrites PosicaoInicioPeso and
    // TamanhoIndicadorPesagem from each frame it reads, so the values set here for those two are
    // only a starting point.
    b.PosicaoCaracterEstabilizacao = static_cast<std::int16_t>(p.PosicoesInicioEstab);
    b.CaracterPesoEstavel = p.CaracterEstab;
    b.PosicaoInicioPeso = static_cast<std::int16_t>(p.PosicoesInicioPeso);
    b.TamanhoPeso = static_cast<std::int16_t>(p.TamanhoString);
    b.CasasDecimaisPeso = static_cast<std::int16_t>(p.NumeroDecimais);
    b.UtilizaEstabilizacaoBalanca = static_cast<std::int16_t>(p.UtilizaEstabilizacaoBalanca);
    b.QuantidadeVerificacoesPeso = static_cast<std::int16_t>(p.QuantidadeVerificacaoPeso);
    b.UtilizaProtocoloPrt1 = p.protocoloBalancaPrix == 1;
    b.TamanhoBuffer = static_cast<std::int16_t>(p.TamanhoBuffer);
    b.CaracterInicioString = p.CaracterInicio;
    b.ProtocoloCapturaPeso = p.protocoloCapturaPeso;
    b.FormaEnvioPeso = static_cast<std::int16_t>(p.FormaEnvioPeso);
    b.PosicaoInicioIndicadorPesagem = static_cast<std::int16_t>(p.PosicaoInicioIndicadorPesagem);
    b.TamanhoIndicadorPesagem = static_cast<std::int16_t>(p.TamanhoIndicadorPesagem);
}

// True means a serial port was opened here. False covers the rest: no port name, a device being
// waited for, a failed open, an unknown or null component, and a socket, whose connection
// completes later through events.
bool ConfigurarPortaBalanca(TPeriferico* componente, const TParametrizacaoPeriferico& p) {
    const QString ini = arquivoPortas();
    // Has to come first: a port still held by this component would make the exclusive probe below
    // fail, and closing stores the settings that loadSettings may read back.
    FecharPeriferico(componente);
    if (auto* porta = dynamic_cast<TComPort*>(componente)) {
        if (p.Parametrizado) {
            porta->config().porta = p.PortaComunicacao;
            AplicarConfiguracaoBalanca(porta->config(), p);
        } else {
            porta->loadSettings(ini);
        }
        if (p.PortaComunicacao.isEmpty())
            return false;
        if (!PortaSerialDisponivel(p.PortaComunicacao)) {
            aguardarPortaSerial(*porta, QStringLiteral("balança"));
            return false;
        }
        try {
            porta->open();
            porta->clearBuffers();
            return true;
        } catch (...) {
            return false;
        }
    }
    if (auto* cliente = dynamic_cast<TClientSocket*>(componente)) {
        cliente->close();
        // Lets pending events of the closed connection be delivered before the host and port
        // change and a new one starts.
        esperarProcessando(250);
        cliente->host = p.balancaIP;
        cliente->port = p.balancaIpPorta;
        try {
            cliente->open();
        } catch (const std::exception& e) {
            advertencia(QStringLiteral("Não foi possível abrir a porta de comunicação \"%1:%2\n%3")
                            .arg(p.balancaIP)
                            .arg(p.balancaIpPorta)
                            .arg(QString::fromUtf8(e.what())));
        }
        // No success is claimed yet: the connection finishes through the event loop, and
        // VerificarConexaoSocket is the routine that tells whether it is active.
        return false;
    }
    avisarDispositivoDesconhecido();
    return false;
}

// Only a serial port is accepted; any other component, null included, gets the unknown-device
// warning and false. A null framer is allowed and simply skipped.
bool ConfigurarPortaLeitor(TPeriferico* componente, TComDataPacket* framer,
                           const TParametrizacaoPeriferico& p) {
    const QString ini = arquivoPortas();
    FecharPeriferico(componente);
    auto* porta = dynamic_cast<TComPort*>(componente);
    if (!porta) {
        avisarDispositivoDesconhecido();
        return false;
    }
    if (p.Parametrizado) {
        porta->config().porta = p.PortaComunicacaoLeitor;
        AplicarConfiguracaoLeitor(porta->config(), p);
    } else {
        porta->loadSettings(ini);
    }
    // The framer is bound before the availability check, so it is already in place when a device
    // missing at the start is connected later.
    if (framer) {
        framer->setComPort(porta);
        framer->setStartString(p.StringInicioLeitor);
        framer->setStopString(p.StringFimLeitor);
    }
    if (!PortaSerialDisponivel(porta->config().porta)) {
        aguardarPortaSerial(*porta, QStringLiteral("leitor"));
        return false;
    }
    try {
        porta->open();
        porta->clearBuffers();
        return true;
    } catch (...) {
        return false;
    }
}

bool PortaSerialExiste(const QString& nomePorta) {
    if (nomePorta.isEmpty())
        return false;
#ifdef Q_OS_WIN
    const auto portas = QSerialPortInfo::availablePorts();
    // Case is ignored because "com3" and "COM3" name the same device on Windows.
    return std::any_of(portas.begin(), portas.end(), [&](const QSerialPortInfo& info) {
        return info.portName().compare(nomePorta, Qt::CaseInsensitive) == 0;
    });
#else
    // The device QSerialPort opens: a path from the root or from the current folder ("./", "../") as it
    // is, any other name under /dev. A dangling link (a by-id name of an unplugged adapter) does not exist.
    const bool caminho = nomePorta.startsWith(u'/') || nomePorta.startsWith(QLatin1String("./")) ||
                         nomePorta.startsWith(QLatin1String("../"));
    // "ttyUSB0" is looked up as "/dev/ttyUSB0", while "./ttyUSB0" stays relative to the current
    // folder.
    return QFileInfo::exists(caminho ? nomePorta : QStringLiteral("/dev/") + nomePorta);
#endif
}

void FecharPeriferico(TPeriferico* componente) {
    if (!componente)
        return;
    if (!isUiThread()) { // the reading thread ends its run: the components live on the UI thread
        runOnUiThread([componente] { FecharPeriferico(componente); });
        return;
    }
    if (auto* porta = dynamic_cast<TComPort*>(componente)) {
        // Settings are stored just for a connected port, so a name that never opened does not
        // replace the set stored before.
        if (porta->connected()) {
            // The empty folder selects the working folder, which is where the set-up routines look
            // for PORT.INI.
            GravarConfiguracaoPorta(*porta, QString(), kArquivoPortas);
            porta->clearBuffers();
        }
        porta->close(); // also ends a wait for a vanished device
    } else if (auto* cliente = dynamic_cast<TClientSocket*>(componente)) {
        try {
            cliente->close();
        } catch (...) {
        }
    }
}

void GravarConfiguracaoPorta(const TComPort& porta, const QString& pasta, const QString& arquivo) {
    // FecharPeriferico calls this before it clears and closes the port; an exception let through
    // here would skip both steps.
    try {
        QString dir = pasta.trimmed();
        if (dir.isEmpty())
            dir = PastaTrabalhoPerifericos();
        porta.storeSettings(QDir(dir).filePath(arquivo));
    } catch (...) {
    }
}

bool PortaSerialDisponivel(const QString& nomePorta) {
    if (nomePorta.isEmpty())
        return false;
    // The probe uses a port object of its own, so the caller's component and its settings are
    // untouched.
    QSerialPort teste;
    teste.setPortName(nomePorta);
    if (!teste.open(QIODevice::ReadWrite)) // exclusive: a port in use by anyone fails here
        return false;
    teste.close();
    return true;
}

bool VerificarConexaoSocket(TClientSocket& cliente) {
    // The connection completes only while events run, so active() is read after about 600 ms of
    // them.
    esperarProcessando(300);
    esperarProcessando(300);
    if (cliente.active())
        return true;
    advertencia(textoPortaIndisponivel(QStringLiteral("%1:%2").arg(cliente.host).arg(cliente.port),
                                       QStringLiteral("balança")));
    return false;
}

QStringList PortasSeriaisCandidatas() {
    QStringList nomes;
#ifdef Q_OS_WIN
    // These are fixed names, not the system's list; a name without a device fails to open in
    // TestarLeituraPorta and counts as silent.
    for (int i = 1; i <= 20; ++i)
        nomes << QStringLiteral("COM%1").arg(i);
#else
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        nomes << info.portName();
#endif
    return nomes;
}

// Leaves porta set to nomePorta, and open whenever the open succeeded, even if nothing was read.
// An empty texto therefore means either a failed open or 31 reads without data.
void TestarLeituraPorta(TComPort& porta, const QString& nomePorta, QString& texto) {
    texto.clear();
    porta.close();
    porta.config().porta = nomePorta;
    try {
        porta.open();
    } catch (const EComPort&) {
        return; // no such port, or busy: nothing read
    }
    for (int tentativa = 0; tentativa < 31; ++tentativa) {
        const QByteArray lido = porta.read(1024, 4);
        if (!lido.isEmpty()) {
            // Latin-1 maps each byte to one character, so no received byte is lost or merged.
            texto = QString::fromLatin1(lido);
            return;
        }
    }
}

void DetectarPortaSerialBalanca(const TParametrizacaoPeriferico& p, TComPort& porta) {
    DetectarPortaSerialBalanca(p, porta, PortasSeriaisCandidatas());
}

void DetectarPortaSerialBalanca(const TParametrizacaoPeriferico& p, TComPort& porta,
                                const QStringList& candidatas) {
    if (p.detectar_porta_serial != 1)
        return;
    // Kept because every trial overwrites the port's configured name; it is restored when no
    // candidate answers.
    const QString configurada = porta.config().porta;
    QString texto;
    // The configured port is tried first; when it sends anything, the search ends with it open and
    // the record unchanged.
    TestarLeituraPorta(porta, configurada, texto);
    if (!texto.isEmpty())
        return;
    for (const QString& nome : candidatas) {
        TestarLeituraPorta(porta, nome, texto);
        if (texto.isEmpty())
            continue;
        // The configured name may have come from PORT.INI and differ from the record, so the port
        // found can be the one already recorded; nothing is written then.
        if (nome != p.PortaComunicacao)
            GravarPortaSerialBalanca(p, nome);
        return; // the port stays open on the port found: the run reads from it
    }
    // Not found: back on the configured port, so the scale is read as soon as it is switched on.
    porta.close();
    porta.config().porta = configurada;
    // A failed reopening is ignored, and the warning below is shown either way.
    try {
        porta.open();
    } catch (const EComPort&) {
    }
    avisoAtencao(
        QStringLiteral("Atenção! Balança não localizada! Verifique se a Balança está ligada e conectada na "
                       "Estação de Trabalho!!"));
}

void GravarPortaSerialBalanca(const TParametrizacaoPeriferico& p, const QString& nomePorta) {
    if (nomePorta.trimmed().isEmpty())
        return;
    TQuery q(QStringLiteral("Data_Base"));
    // The item id and the port name travel as bound parameters, so the name needs no quoting.
    q.setSql(QStringLiteral("BEGIN kapro_pcp.pkg_parametro_balanca_item.setar_porta_serial_balanca("
                            ":p_id_parametro_balanca_item, :p_porta); END;"));
    q.paramByName(QStringLiteral("p_id_parametro_balanca_item"))
        .setAsFloat(p.id_parametro_balanca_item.toDouble());
    q.paramByName(QStringLiteral("p_porta")).setAsString(nomePorta);
    q.execSql();
}

} // namespace kapro
