// Peripheral set-up of a scale station's reading thread: runs on the UI thread inside the thread's
// construction, before the thread starts. The components it creates are QObjects of the UI thread;
// their receive handlers (below) hand each packet to the thread's latest-value slots.
#include "db/TQuery.h"
#include "peripherals/Avisos.h"
#include "peripherals/CicloLeitura.h"
#include "peripherals/Rotinas.h"
#include "peripherals/TBalanca.h"
#include "peripherals/TClientSocket.h"
#include "peripherals/TComPort.h"
#include "peripherals/TParametrizacaoPeriferico.h"
#include "reading/TThreadLeitura.h"

#include <stdexcept>

namespace kapro {

namespace {

// Receive handlers of the peripheral components, run on the UI thread.
void DataPacketLeitorPacket(RetornosPerifericos& retornos, const QString& Str) {
    retornos.vRetornoComPortLeitor.gravar(AparaPacote(Str));
}

void DataPacketBalancaPacket(RetornosPerifericos& retornos, const QString& Str) {
    retornos.vRetornoComPortBalanca.gravar(AparaPacote(Str));
}

// The network slot accumulates the stream (untrimmed 8-bit text of the system code page) and the
// weighing window takes it, so every chunk reaches the frame assembler exactly once.
void ssClientBalancaRead(RetornosPerifericos& retornos, const QByteArray& dados) {
    retornos.vRetornossClientBalanca.acrescentar(QString::fromLocal8Bit(dados));
}

// Both scale queries take their company from here, so the station's scale row and the scale list
// are filtered by the same row of Q_Empresa.
int codigoEmpresaLinha(const TQuery& empresa) {
    return empresa.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger();
}

} // namespace

// Works from the station's scale row to a configured scale: find the row, create the components,
// load the row's parameters, build the scale list, then configure the reader and the scale. The
// last step needs both the loaded parameters and the filled list. A failed check shows its warning
// and throws EAbort, which leaves the construction.
void TThreadLeitura::VerificarPerifericos() {
    vHabilitado_UE = Q_Parametros->fieldByName(QStringLiteral("Habilitado_UE")).asInteger() == 1;

    const int empresa = codigoEmpresaLinha(*Q_Empresa);
    Q_Balanca->close();
    Q_Balanca->paramByName(QStringLiteral("NOME_ESTACAO")).setAsString(vNomeEstacao);
    Q_Balanca->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
    Q_Balanca->open();
    // Checked before any component is created, so a station without a scale row leaves no ports or
    // sockets behind.
    if (Q_Balanca->isEmpty()) {
        avisoAtencao(QStringLiteral("ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique."));
        throw EAbort();
    }

    RetornosPerifericos& ultimos = retornos; // declared before the components, so it outlives them
    ComPortLeitor = std::make_unique<TComPort>();
    DataPacketLeitor = std::make_unique<TComDataPacket>();
    DataPacketLeitor->onPacket = [&ultimos](const QString& s) { DataPacketLeitorPacket(ultimos, s); };
    ComPortBalanca = std::make_unique<TComPort>();
    // Borrowed pointer to the scale port in use. It starts at the thread's own port;
    // SetarConfiguracaoBalanca moves it to a port owned by FListaDeBalanca when the scale is
    // serial.
    ComPortBalancaAtiva = ComPortBalanca.get();
    DataPacketBalanca = std::make_unique<TComDataPacket>();
    DataPacketBalanca->onPacket = [&ultimos](const QString& s) { DataPacketBalancaPacket(ultimos, s); };
    ssClientBalanca = std::make_unique<TClientSocket>();
    ssClientBalanca->onRead = [&ultimos](const QByteArray& d) { ssClientBalancaRead(ultimos, d); };
    objBalanca = std::make_unique<TBalanca>();

    // Loaded for the current row of Q_Balanca, the same row that later supplies INDICE, so the
    // parameters and the chosen port belong to one scale.
    parametroPeriferico = std::make_unique<TParametrizacaoPeriferico>(CarregarParametrizacaoPeriferico(
        empresa, vNomeEstacao,
        Q_Balanca->fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).asInteger()));
    if (parametroPeriferico->TerminalSemPortaSerial != 0) {
        avisoAtencao(QStringLiteral("ATENÇÃO! Terminal sem porta serial configurada. Por favor verifique."));
        throw EAbort();
    }
    parametrizado = true;
    // Must come before SetarConfiguracaoBalanca: with an empty list every index is out of range
    // and a serial scale would throw.
    CriaListaBalanca();
    SetarConfiguracaoLeitor();
    // Only routine G configures objBalanca, the object LeituraGenerica works with.
    if (parametroPeriferico->TipoRotinaBalanca == u"G")
        SetarConfiguracaoBalancaGenerica();
    pesagemAtiva = false;
    SetarConfiguracaoBalanca();
}

void TThreadLeitura::CriaListaBalanca() {
    if (!FListaDeBalanca.empty())
        return;
    const int empresa = codigoEmpresaLinha(*Q_Empresa);
    Q_ListaBalanca->close();
    Q_ListaBalanca->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(empresa);
    Q_ListaBalanca->paramByName(QStringLiteral("NOME_ESTACAO")).setAsString(vNomeEstacao);
    Q_ListaBalanca->open();
    for (Q_ListaBalanca->first(); !Q_ListaBalanca->eof(); Q_ListaBalanca->next()) {
        const TParametrizacaoPeriferico item = CarregarParametrizacaoPeriferico(
            empresa, vNomeEstacao,
            Q_ListaBalanca->fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).asInteger());
        if (item.balancaComunicacao == u"S")
            FListaDeBalanca.push_back(std::make_unique<TComPort>());
        else if (item.balancaComunicacao == u"I")
            FListaDeBalanca.push_back(std::make_unique<TClientSocket>());
    }
}

// Returns a borrowed pointer; the list keeps ownership. Positions start at 0: with two scales, 0
// and 1 are accepted and 2 throws.
TPeriferico* TThreadLeitura::BalancaPorIndice(int indice) {
    if (indice < 0 || indice >= static_cast<int>(FListaDeBalanca.size()))
        throw std::out_of_range(
            QStringLiteral("Índice da lista fora dos limites (%1)").arg(indice).toStdString());
    return FListaDeBalanca[static_cast<std::size_t>(indice)].get();
}

void TThreadLeitura::SetarConfiguracaoLeitor() {
    ConfigurarPortaLeitor(ComPortLeitor.get(), DataPacketLeitor.get(), *parametroPeriferico);
}

void TThreadLeitura::SetarConfiguracaoBalanca() {
    TParametrizacaoPeriferico& p = *parametroPeriferico;
    if (p.balancaComunicacao == u"S") {
        FecharPeriferico(ssClientBalanca.get());
        const int indice = Q_Balanca->fieldByName(QStringLiteral("INDICE")).asInteger();
        auto* porta = dynamic_cast<TComPort*>(BalancaPorIndice(indice));
        if (!porta) // the list mixes serial and network scales in a way the two numberings do not cover
            throw std::runtime_error(
                QStringLiteral("A balança de índice %1 não é uma porta serial.").arg(indice).toStdString());
        ComPortBalancaAtiva = porta;
        // The packet component has to follow the chosen port and take this scale's frame marks;
        // otherwise packets would still be cut from the port it was attached to before.
        DataPacketBalanca->setComPort(porta);
        DataPacketBalanca->setStartString(InicioPacoteBalanca(p));
        DataPacketBalanca->setStopString(FimPacoteBalanca(p));
        // A port still open from an earlier set-up is closed, so that it is configured from the
        // closed state.
        if (porta->connected())
            porta->close();
        ConfigurarPortaBalanca(porta, p);
        // p refers to the thread's own parameters, so this updates them in place, before the port
        // detection receives them.
        p.id_parametro_balanca_item =
            Variant(Q_Balanca->fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).asFloat());
        DetectarPortaSerialBalanca(p, *porta);
    } else if (p.balancaComunicacao == u"I" && !ssClientBalanca->active()) {
        FecharPeriferico(ComPortBalancaAtiva);
        ConfigurarPortaBalanca(ssClientBalanca.get(), p);
        VerificarConexaoSocket(*ssClientBalanca);
    }
}

void TThreadLeitura::SetarConfiguracaoBalancaGenerica() {
    ConfigurarBalancaGenerica(*objBalanca, *parametroPeriferico);
}

// The kapro:: qualifier selects the free function; without it the name would resolve to this
// one-argument member and the call would not compile.
QString TThreadLeitura::LeituraGenerica(const QString& vString) {
    return kapro::LeituraGenerica(*objBalanca, vString, pesagemAtiva, Peso_Gravar);
}

} // namespace kapro
