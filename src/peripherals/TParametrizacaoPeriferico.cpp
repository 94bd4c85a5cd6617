/*
 * Loads the peripheral settings of one station from the database into a TParametrizacaoPeriferico
 * record. CarregarParametrizacaoPeriferico() completes the stored SQL with a filter for one scale
 * item or for the default one, runs it, and passes the first row to preencher(). That function
 * copies column by column through Linha, whose readers convert each value to the field's type.
 * Parity and flow control are stored as Portuguese words and become enums on the way. With no
 * matching row, the caller gets the record as constructed.
 */
#include "peripherals/TParametrizacaoPeriferico.h"

#include "db/TQuery.h"
#include "platform/Resources.h"

namespace kapro {

// Case does not matter, but the accent does: "ímpar" gives ppImpar, while "IMPAR" matches nothing.
// Whatever matches nothing, an empty column included, ends as ppEspaco and not as ppNenhum.
TParidadePeriferico paridadeDeTexto(const QString& texto) {
    const QString t = texto.toUpper();
    if (t == u"NENHUM")
        return TParidadePeriferico::ppNenhum;
    if (t == u"PAR")
        return TParidadePeriferico::ppPar;
    if (t == u"ÍMPAR")
        return TParidadePeriferico::ppImpar;
    if (t == u"MARCA")
        return TParidadePeriferico::ppMarca;
    return TParidadePeriferico::ppEspaco;
}

// Unlike the parity above, an unknown or empty text means no flow control here.
TControleFluxo controleFluxoDeTexto(const QString& texto) {
    const QString t = texto.toUpper();
    if (t == u"HARDWARE")
        return TControleFluxo::cfHardware;
    if (t == u"SOFTWARE")
        return TControleFluxo::cfSoftware;
    return TControleFluxo::cfNenhum;
}

namespace {

// Column readers of the first row, as the record's conversion column says.
struct Linha {
    // A reference, not a copy: the reader sees the query's current row and must not outlive the
    // query.
    const TQuery& q;
    QString texto(const char* c) const { return q.fieldByName(QLatin1String(c)).asString(); }
    QString maiusculo(const char* c) const { return texto(c).toUpper(); }
    // Port names: upper case where device names ignore case (COM3 = com3); kept as stored where a
    // device path is case-sensitive (/dev/ttyUSB0).
    QString porta(const char* c) const {
#ifdef Q_OS_WIN
        return maiusculo(c);
#else
        return texto(c);
#endif
    }
    // Keeps one character of a longer text; an empty column gives an empty string, not an error.
    QString primeiro(const char* c) const {
        return texto(c).left(1);
    }
    std::int32_t inteiro(const char* c) const {
        return q.fieldByName(QLatin1String(c)).asInteger();
    }
    // The cast keeps the low 16 bits, so the column must stay within -32768 to 32767; 70000 would
    // arrive as 4464.
    std::int16_t curto(const char* c) const {
        return static_cast<std::int16_t>(inteiro(c));
    }
    double real(const char* c) const {
        return q.fieldByName(QLatin1String(c)).asFloat();
    }
    // Exactly 1 means true; 0, 2 or -1 all give false.
    bool um(const char* c) const {
        return inteiro(c) == 1;
    }
    TParidadePeriferico paridade(const char* c) const {
        return paridadeDeTexto(texto(c));
    }
    TControleFluxo fluxo(const char* c) const {
        return controleFluxoDeTexto(texto(c));
    }
};

// Each name must match a column of the SQL resource, so renaming one means changing both places.
// The reader chosen per line matters as much as the name, since it decides case, width and
// conversion.
void preencher(TParametrizacaoPeriferico& r, const Linha& l) {
    // Set only here, so it tells the caller that a row was found.
    r.Parametrizado = true;
    r.ArmazenaBuffer = l.um("ARMAZENA_BUFFER");
    // Upper case here and for the routine, so later comparisons need not care how the names were
    // typed.
    r.Balanca = l.maiusculo("NOME_MODELO_BALANCA");
    r.TipoRotinaBalanca = l.maiusculo("ROTINA");
    r.PortaComunicacao = l.porta("PORTA");
    r.TempoEspera = l.inteiro("SLEEP");
    r.CaracterEstab = l.primeiro("CARACTER_ESTAB");
    r.CaracterOsc = l.primeiro("CARACTER_ZERADA");
    r.MascaraStringPeso = l.texto("MASCARA_STRING_PESO");
    r.UtilizaEstabilizacaoBalanca = l.inteiro("UTILIZA_ESTABILIZACAO_BALANCA");
    r.UtilizaEstabilizacaoBalancao = l.inteiro("UTILIZA_ESTABILIZACAO_BALANCAO");
    r.TamanhoBuffer = l.inteiro("TAMANHO_BUFFER");
    r.TamanhoString = l.inteiro("TAMANHO_STRING");
    r.NumeroDecimais = l.inteiro("NUMERO_DECIMAIS");
    r.CaracterInicio = l.inteiro("INICIO_STRING");
    r.CaracterFim = l.inteiro("FIM_STRING");
    r.PosicoesInicioPeso = l.inteiro("POSICOES_PESO");
    r.PosicoesInicioEstab = l.inteiro("POSICOES_ESTAB");
    r.QuantidadeVerificacaoPeso = l.inteiro("QUANTIDADE_VERIFICACAO_PESO");
    r.VariacaoVerificacaoPeso = l.inteiro("VARIACAO_VERIFICACAO_PESO");
    r.BitsSegundos = l.inteiro("BITS_SEGUNDOS");
    r.BitsDados = l.inteiro("BITS_DADOS");
    // Read as a real number because one and a half stop bits is a valid setting, which an integer
    // would cut to 1.
    r.BitsParada = l.real("BITS_PARADA");
    r.Paridade = l.paridade("PARIDADE");
    r.ControleFluxo = l.fluxo("CONTROLE_FLUXO");
    r.IntervaloPeso = l.inteiro("INTERVALO_PESO");
    r.PortaComunicacaoLeitor = l.porta("PORTA_LEITOR");
    r.TipoLeitor = l.texto("TIPO_LEITOR");
    // Start and stop strings keep their case, since they have to match what the device sends
    // character by character.
    r.StringInicioLeitor = l.texto("STRING_INICIO_LEITOR");
    r.StringFimLeitor = l.texto("STRING_FIM_LEITOR");
    r.BitsSegundosLeitor = l.inteiro("BITS_SEGUNDOS_LEITOR");
    r.BitsDadosLeitor = l.inteiro("BITS_DADOS_LEITOR");
    r.BitsParadaLeitor = l.real("BITS_PARADA_LEITOR");
    r.ParidadeLeitor = l.paridade("PARIDADE_LEITOR");
    r.ControleFluxoLeitor = l.fluxo("CONTROLE_FLUXO_LEITOR");
    r.EnviarFeedBackLeitorSerial = l.inteiro("ENVIAR_FEEDBACK_LEITOR_SERIAL");
    r.FormaEnvioPeso = l.inteiro("FORMA_ENVIO_PESO");
    // The columns say SEQ_PESAGEM where the fields say IndicadorPesagem; both mean the same start
    // and length.
    r.PosicaoInicioIndicadorPesagem = l.inteiro("POSICAO_INICIO_SEQ_PESAGEM");
    r.TamanhoIndicadorPesagem = l.inteiro("TAMANHO_SEQ_PESAGEM");
    r.AtivaLeitor2 = l.inteiro("ATIVA_LEITOR_2");
    r.PortaComunicacaoLeitor2 = l.porta("PORTA_LEITOR_2");
    r.TipoLeitor2 = l.texto("TIPO_LEITOR_2");
    r.StringInicioLeitor2 = l.texto("STRING_INICIO_LEITOR_2");
    r.StringFimLeitor2 = l.texto("STRING_FIM_LEITOR_2");
    r.BitsSegundosLeitor2 = l.inteiro("BITS_SEGUNDOS_LEITOR_2");
    r.BitsDadosLeitor2 = l.inteiro("BITS_DADOS_LEITOR_2");
    r.BitsParadaLeitor2 = l.real("BITS_PARADA_LEITOR_2");
    r.ParidadeLeitor2 = l.paridade("PARIDADE_LEITOR_2");
    r.ControleFluxoLeitor2 = l.fluxo("CONTROLE_FLUXO_LEITOR_2");
    // This column begins with ENV_, not with ENVIAR_ as for the first reader, so the name cannot
    // be formed by just adding the suffix.
    r.EnviarFeedBackLeitorSerial2 = l.inteiro("ENV_FEEDBACK_LEITOR_SERIAL_2");
    r.PortaComunicacaoLeitorPH = l.porta("PORTA_LEITOR_PH");
    r.TipoLeitorPH = l.texto("TIPO_LEITOR_PH");
    r.BitsSegundosLeitorPH = l.inteiro("BITS_SEGUNDOS_LEITOR_PH");
    r.BitsDadosLeitorPH = l.inteiro("BITS_DADOS_LEITOR_PH");
    r.BitsParadaLeitorPH = l.real("BITS_PARADA_LEITOR_PH");
    r.ParidadeLeitorPH = l.paridade("PARIDADE_LEITOR_PH");
    r.ControleFluxoLeitorPH = l.fluxo("CONTROLE_FLUXO_LEITOR_PH");
    r.TerminalPossuiLeitorPH = l.inteiro("UTILIZA_LEITOR_PH");
    r.StringInicioLeitorPH = l.texto("STRING_INICIO_LEITOR_PH");
    r.StringFimLeitorPH = l.texto("STRING_FIM_LEITOR_PH");
    r.TamanhoMedicaoPH = l.inteiro("TAMANHO_MEDICAO_PH");
    r.PosicaoInicioMedicaoPH = l.inteiro("POSICAO_INICIO_MEDICAO_PH");
    r.NumeroDecimaisMedicaoPH = l.inteiro("NUMERO_DECIMAIS_MEDICAO_PH");
    r.UsaSpoolImpressaoEtiqueta = l.um("USA_SPOOL_IMPRESSAO_ETIQUETA");
    r.TerminalSemPortaSerial = l.inteiro("TERMINAL_SEM_PORTA_SERIAL");
    r.utilizaRFID = l.inteiro("UTILIZA_RFID");
    r.EquipClasConfirmacaoAuto = l.um("EQUIP_CLAS_CONFIRMACAO_AUTO");
    r.EquipClasCarcIniStr = l.texto("EQUIP_CLAS_CARC_INI_STR");
    r.EquipClasCarcFimStr = l.texto("EQUIP_CLAS_CARC_FIM_STR");
    r.EquipClasPortaComunicacao = l.porta("EQUIP_CLAS_PORTA");
    r.EquipClasBitsSegundos = l.inteiro("EQUIP_CLAS_BITS_SEGUNDOS");
    r.EquipClasBitsDados = l.inteiro("EQUIP_CLAS_BITS_DADOS");
    r.EquipClasBitsParada = l.inteiro("EQUIP_CLAS_BITS_PARADA");
    r.EquipClasParidade = l.paridade("EQUIP_CLAS_PARIDADE");
    r.EquipClasControleFluxo = l.fluxo("EQUIP_CLAS_CONTROLE_FLUXO");
    r.PosicaoInicialToucinho = l.curto("EQUIP_CLAS_INICIO_TOUCINHO");
    r.TamanhoToucinho = l.curto("EQUIP_CLAS_TAMANHO_TOUCINHO");
    r.PosicaoInicialLombo = l.curto("EQUIP_CLAS_INICIO_LOMBO");
    r.TamanhoLombo = l.curto("EQUIP_CLAS_TAMANHO_LOMBO");
    // A start position like those of Toucinho and Lombo, although the field name lacks "Inicial".
    r.PosicaoCarneMagra = l.curto("EQUIP_CLAS_INICIO_PCM");
    r.TamanhoCarneMagra = l.curto("EQUIP_CLAS_TAMANHO_PCM");
    r.ComandoLeituraPrix = l.curto("COMANDO_LEITURA_BALANCA");
    // PROTOCOLO_CAPTURA_PESO fills two fields, this one and protocoloCapturaPeso below, so after
    // loading they are equal.
    r.protocoloBalancaPrix = l.curto("PROTOCOLO_CAPTURA_PESO");
    r.trocarProdBalancaZerada = l.curto("TROCAR_PROD_BALANCA_ZERADA");
    r.protocoloCapturaPeso = l.curto("PROTOCOLO_CAPTURA_PESO");
    // Printer ports are copied as stored on every platform, without the upper case that porta()
    // applies on Windows.
    r.portaImpressora1 = l.texto("PORTA_IMPRESSORA_1");
    r.portaImpressora2 = l.texto("PORTA_IMPRESSORA_2");
    r.balancaComunicacao = l.texto("COMUNICACAO");
    r.balancaIP = l.texto("IP");
    // Unsigned 16 bits hold the whole TCP port range up to 65535, where curto() would turn 40000
    // into -25536.
    r.balancaIpPorta = static_cast<std::uint16_t>(l.inteiro("IP_PORTA"));
    r.terminalDIF = l.curto("TERMINAL_DIF");
    r.detectar_porta_serial = l.curto("DETECTAR_PORTA_SERIAL");
    r.id_parametro_balanca_item = Variant(l.real("ID_PARAMETRO_BALANCA_ITEM"));
    r.id_parametro_balanca = Variant(l.real("ID_PARAMETRO_BALANCA"));
}

} // namespace

// An itemBalanca of 0 asks for the station's default scale; another value asks for that item,
// whether or not it is the default.
TParametrizacaoPeriferico CarregarParametrizacaoPeriferico(std::int32_t codigoEmpresa, const QString& estacao,
                                                           std::int32_t itemBalanca) {
    TParametrizacaoPeriferico r;
    TQuery q(QStringLiteral("Data_Base"));
    q.setSql(resourceText(QStringLiteral(":/peripherals/sql/CarregarParametrizacaoPeriferico.sql")));
    if (itemBalanca != 0) {
        q.addSql(QStringLiteral("   AND PBI.ID_PARAMETRO_BALANCA_ITEM = :ITEM_BALANCA"));
    } else {
        // NVL makes a row with no PADRAO value count as default, the same as one holding 1.
        q.addSql(QStringLiteral("   AND NVL(PBI.PADRAO,1) = 1"));
        // Filters nothing, as 0 = 0 holds for every row. It keeps the parameter ITEM_BALANCA in
        // the text, so the assignment below works for both branches.
        q.addSql(QStringLiteral("   AND :ITEM_BALANCA = :ITEM_BALANCA"));
    }
    q.paramByName(QStringLiteral("NOME_ESTACAO")).setAsString(estacao);
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(codigoEmpresa);
    q.paramByName(QStringLiteral("ITEM_BALANCA")).setAsInteger(itemBalanca);
    q.open();
    // If several rows match, the first one in the query's order wins and the rest are ignored.
    if (!q.isEmpty()) {
        q.first();
        preencher(r, Linha{q});
    }
    return r;
}

} // namespace kapro
