// PLC conveyor mode: the tag library, the connection and items made at construction, the
// acknowledgement writes, the reads of a reading and the disconnection.
#include "data/CatalogoErros.h"
#include "peripherals/Avisos.h"
#include "reading/ClienteModbus.h"
#include "reading/RegrasLeitura.h"
#include "reading/TThreadLeitura.h"
#include "reading/TagClient.h"

#include "db/TQuery.h"

#include <QCoreApplication>
#include <chrono>
#include <thread>

namespace kapro {

namespace {

// The client the PLC parameter row asks for: a Modbus TCP connection, or the tag library.
ClienteTags& clienteDoProtocolo(const QString& protocolo) {
    if (protocolo.trimmed().compare(QLatin1String("MODBUS"), Qt::CaseInsensitive) == 0)
        return ClienteModbus::instancia();
    return TagClient::load(QCoreApplication::applicationDirPath());
}

constexpr int kSlotConfirmacao = 98;
constexpr int kSlotIdentificador = 99;

// A pass that finds no reading waits this long before the next poll, so that an idle conveyor line
// costs next to no CPU; after a failed read the wait is longer, so that a lost PLC does not flood
// the production log with one error row per millisecond.
constexpr auto kPausaSemLeitura = std::chrono::milliseconds(50);
constexpr auto kPausaFalhaLeitura = std::chrono::milliseconds(1000);
// The UI thread writes the acknowledgement of the reading before within a few milliseconds.
constexpr auto kPausaConfirmacao = std::chrono::milliseconds(5);

std::int32_t* handleDoSlot(EstadoPlc& plc, int slot) {
    if (slot == kSlotConfirmacao)
        return &plc.myitemhandle98;
    if (slot == kSlotIdentificador)
        return &plc.myitemhandle99;
    return &plc.myitemhandle.at(static_cast<size_t>(slot));
}

// A construction error: its text in vERRO, the panel told not to restart, and a production-log row
// written through statements of its own (the run's statement set does not exist yet).
void erroConstrucao(TThreadLeitura& t, const QString& codigo, const Variant& linha) {
    t.vERRO = leitura::erroLeitura(codigo);
    t.painel().SinalizarErro(false);
    TQuery id;
    id.setSql(
        QStringLiteral(" select kapro_pcp.sq_producao_automatica.nextval id_producao_automatica from dual"));
    id.open();
    TQuery insere;
    insere.setSql(QStringLiteral(
        "insert into kapro_pcp.producao_automatica (id_producao_automatica, id_linha_producao, "
        "mensagem_erro, "
        "data_criacao, usuario_criacao) values (:id_producao_automatica, :id_linha_producao, :mensagem_erro, "
        "sysdate, user)"));
    insere.paramByName(QStringLiteral("id_producao_automatica"))
        .setAsFloat(id.fieldByName(QStringLiteral("id_producao_automatica")).asFloat());
    insere.paramByName(QStringLiteral("id_linha_producao")).setValue(linha);
    insere.paramByName(QStringLiteral("mensagem_erro")).setAsString(t.vERRO);
    insere.execSql();
    t.Registrar(NivelRegistro::Erro, t.vERRO);
}

} // namespace

ClienteTags& TThreadLeitura::tags() const {
    if (!clienteTags)
        throw TagClientError("cliente de tags não escolhido");
    return *clienteTags;
}

void TThreadLeitura::ConstruirModoPlc() {
    QtdeTagLeitura = 31;
    const Variant linhaTela = Q_Empresa->fieldByName(QStringLiteral("id_linha_producao")).value();
    try {
        Q_ParametrosPLC->close();
        Q_ParametrosPLC->paramByName(QStringLiteral("codigo_empresa"))
            .setAsFloat(Q_Empresa->fieldByName(QStringLiteral("codigo_empresa")).asFloat());
        Q_ParametrosPLC->paramByName(QStringLiteral("estacao")).setAsString(vNomeEstacao);
        Q_ParametrosPLC->open();
        // Without a PLC parameter row the tag library is the client, whose connection then fails.
        clienteTags = &clienteDoProtocolo(
            Q_ParametrosPLC->isEmpty()
                ? QString()
                : Q_ParametrosPLC->fieldByName(QStringLiteral("plc_comunicacao")).asString());
        if (Q_ParametrosPLC->isEmpty()) // a station without PLC parameters has no tag names to read
            throw TagClientError("parâmetros de PLC da estação não encontrados");
        TagServer = Q_ParametrosPLC->fieldByName(QStringLiteral("plc_tag_server")).asString();
        TagIdent = Q_ParametrosPLC->fieldByName(QStringLiteral("plc_tag_identificador")).asString();
        TagRead = Q_ParametrosPLC->fieldByName(QStringLiteral("plc_tag_read_item1")).asString();
        TagWrite = Q_ParametrosPLC->fieldByName(QStringLiteral("plc_tag_write_item1")).asString();
    } catch (const std::exception&) {
        erroConstrucao(*this, QStringLiteral("ERROR_9994"), linhaTela);
    }
    ConectarServidorOPC(TagServer);
    AdicionarItemTag(TagWrite, kSlotConfirmacao);
    AdicionarItemTag(TagIdent, kSlotIdentificador);
    for (int i = 0; i <= QtdeTagLeitura; ++i) {
        if (i >= static_cast<int>(plc.myitemhandle.size())) { // more data tags than slots
            erroConstrucao(*this, QStringLiteral("ERROR_9993"), linhaTela);
            break;
        }
        AdicionarItemTag(QStringLiteral("%1[%2]").arg(TagRead).arg(i), i);
    }
}

void TThreadLeitura::ConectarServidorOPC(const QString& servidor) {
    std::lock_guard guard(plcLock);
    try {
        plc.mysvrname = QString::fromLatin1(tagText(servidor));
        plc.myenablebuf = true;
        plc.mybuffer = 100;
        plc.myrate = 0;
        plc.mydeadband = 0;
        plc.mygroupname.clear();
        plc.myconnectionhandle =
            tags().connect(tagText(plc.mymachinename), tagText(plc.mysvrname), plc.myenablebuf ? -1 : 0);
        plc.mygrouphandle =
            tags().addGroup(plc.myconnectionhandle, tagText(plc.mygroupname), &plc.myrate, &plc.mydeadband);
    } catch (const std::exception&) {
        vERRO = leitura::erroLeitura(QStringLiteral("ERROR_9995"));
        m_painel.SinalizarErro(false);
        return;
    }
    if (plc.myconnectionhandle == -1) {
        // Over the window the operator pressed start in (the construction runs on the UI thread).
        advertencia(leitura::erroLeitura(QStringLiteral("ERROR_9995")));
        m_painel.PararExecucao();
        throw EAbort();
    }
}

void TThreadLeitura::AdicionarItemTag(const QString& item, int slot) {
    std::lock_guard guard(plcLock);
    try {
        plc.mynumselecteditems = static_cast<std::int16_t>(plc.mynumselecteditems + 1);
        plc.myitemname = QString::fromLatin1(tagText(item));
        *handleDoSlot(plc, slot) =
            tags().addItem(plc.myconnectionhandle, plc.mygrouphandle, tagText(plc.myitemname));
    } catch (const std::exception&) {
        erroConstrucao(*this, QStringLiteral("ERROR_9996"), Variant(vLinhaProducao));
    }
}

void TThreadLeitura::EscreverTag(const QString& item, int slot, const QString& valor) {
    if (!modoPlc())
        return;
    std::lock_guard guard(plcLock);
    if (plc.myconnectionhandle == -1)
        return; // released: no call may reach the library
    tags().write(plc.myconnectionhandle, plc.mygrouphandle, *handleDoSlot(plc, slot), valor);
}

void TThreadLeitura::DesconectarPlc() {
    std::lock_guard guard(plcLock);
    if (plc.myconnectionhandle == -1)
        return;
    // Every item added, in the order added: acknowledgement, identifier, data items.
    std::vector<std::int32_t> itens = {plc.myitemhandle98, plc.myitemhandle99};
    itens.insert(itens.end(), plc.myitemhandle.begin(), plc.myitemhandle.end());
    itens.resize(
        std::min<size_t>(itens.size(), static_cast<size_t>(std::max<int>(plc.mynumselecteditems, 0))));
    try {
        for (std::int32_t item : itens)
            tags().removeItem(plc.myconnectionhandle, plc.mygrouphandle, item);
        tags().removeGroup(plc.myconnectionhandle, plc.mygrouphandle);
        tags().disconnect(plc.myconnectionhandle);
    } catch (const std::exception&) {
        // The results of the release are not used; the connection counts as released regardless.
    }
    plc.mynumselecteditems = 0;
    plc.myconnectionhandle = -1;
}

QString TThreadLeitura::CapturarLeituraPlc() {
    QString resultado;
    QString identificador = QStringLiteral("0");
    if (confirmacaoPendente) { // the reading before is still published: wait for its acknowledgement
        std::this_thread::sleep_for(kPausaConfirmacao);
        return resultado;
    }
    {
        std::lock_guard guard(plcLock);
        if (plc.myconnectionhandle == -1 && terminated())
            return resultado; // the stop released the connection while this pass began
        std::int64_t instante = 0;
        try {
            identificador = tags().read(plc.myconnectionhandle, plc.mygrouphandle, plc.myitemhandle99,
                                        &instante, &plc.myquality);
            plc.myitemdata99 = identificador;
        } catch (const std::exception&) {
            vERRO = leitura::erroLeitura(QStringLiteral("ERROR_9996"));
        }
        if (identificador == QLatin1String("1")) {
            // The characters read before a failed read remain. A value that is no character code is
            // the PLC's reading, bad as it is: it is recorded once and acknowledged, so the line goes
            // on. A tag the client cannot read is acknowledged only when characters came before it
            // (as any reading); else the PLC keeps the reading and the next pass tries again.
            bool valorInvalido = false;
            try {
                for (int i = 0; i <= QtdeTagLeitura && !valorInvalido; ++i) {
                    const QString valor =
                        tags().read(plc.myconnectionhandle, plc.mygrouphandle,
                                    plc.myitemhandle.at(static_cast<size_t>(i)), &instante, &plc.myquality);
                    plc.myitemdata.at(static_cast<size_t>(i)) = valor;
                    valorInvalido = !leitura::acrescentarTag(resultado, valor);
                }
            } catch (const std::exception&) {
                vERRO = leitura::erroLeitura(QStringLiteral("ERROR_9997"));
            }
            if (valorInvalido) {
                vERRO = leitura::erroLeitura(QStringLiteral("ERROR_9997"));
                Monitoragem(QStringLiteral("Valor de tag inválido na leitura: ") + resultado);
                vTagInvalida = true;
                return resultado;
            }
        }
    }
    if (resultado.isEmpty() && !terminated())
        std::this_thread::sleep_for(vERRO.isEmpty() ? kPausaSemLeitura : kPausaFalhaLeitura);
    return resultado;
}

} // namespace kapro
