#pragma once
// The station's peripheral parameters: one flat value record built from the station row, its scale
// item and the scale model (CarregarParametrizacaoPeriferico). Values of the scale item override
// the station's; a few fall back to the model's catalogue row. Copied whole when handed on.
#include "platform/Variant.h"

#include <QString>
#include <cstdint>

namespace kapro {

enum class TParidadePeriferico : std::uint8_t { ppNenhum, ppPar, ppImpar, ppMarca, ppEspaco };
enum class TControleFluxo : std::uint8_t { cfNenhum, cfHardware, cfSoftware };

// Text maps of the parity and flow columns (compared in upper case). Unknown parity gives
// ppEspaco; unknown flow gives cfNenhum.
TParidadePeriferico paridadeDeTexto(const QString& texto);
TControleFluxo controleFluxoDeTexto(const QString& texto);

struct TParametrizacaoPeriferico {
    bool Parametrizado = false;
    bool ArmazenaBuffer = false;
    QString Balanca;
    QString TipoRotinaBalanca;
    QString PortaComunicacao;
    std::int32_t TempoEspera = 0; // ms
    QString CaracterEstab;
    QString CaracterOsc;
    QString MascaraStringPeso;
    std::int32_t UtilizaEstabilizacaoBalanca = 1;
    std::int32_t UtilizaEstabilizacaoBalancao = 1;
    std::int32_t TamanhoBuffer = 0;
    std::int32_t TamanhoString = 0;
    std::int32_t NumeroDecimais = 0;
    std::int32_t CaracterInicio = 0; // character code
    std::int32_t CaracterFim = 0;    // character code
    std::int32_t PosicoesInicioPeso = 0;
    std::int32_t PosicoesInicioEstab = 0;
    std::int32_t QuantidadeVerificacaoPeso = 0;
    double VariacaoVerificacaoPeso = 0;
    std::int32_t BitsSegundos = 0;
    std::int32_t BitsDados = 0;
    double BitsParada = 0;
    TParidadePeriferico Paridade = TParidadePeriferico::ppNenhum;
    TControleFluxo ControleFluxo = TControleFluxo::cfNenhum;
    std::int32_t IntervaloPeso = 0;
    QString PortaComunicacaoLeitor;
    QString TipoLeitor;
    QString StringInicioLeitor;
    QString StringFimLeitor;
    std::int32_t BitsSegundosLeitor = 0;
    std::int32_t BitsDadosLeitor = 0;
    double BitsParadaLeitor = 0;
    TParidadePeriferico ParidadeLeitor = TParidadePeriferico::ppNenhum;
    TControleFluxo ControleFluxoLeitor = TControleFluxo::cfNenhum;
    std::int32_t EnviarFeedBackLeitorSerial = 0;
    std::int32_t FormaEnvioPeso = 0;
    std::int32_t PosicaoInicioIndicadorPesagem = 0;
    std::int32_t TamanhoIndicadorPesagem = 0;
    std::int32_t AtivaLeitor2 = 0;
    QString PortaComunicacaoLeitor2;
    QString TipoLeitor2;
    QString StringInicioLeitor2;
    QString StringFimLeitor2;
    std::int32_t BitsSegundosLeitor2 = 0;
    std::int32_t BitsDadosLeitor2 = 0;
    double BitsParadaLeitor2 = 0;
    TParidadePeriferico ParidadeLeitor2 = TParidadePeriferico::ppNenhum;
    TControleFluxo ControleFluxoLeitor2 = TControleFluxo::cfNenhum;
    std::int32_t EnviarFeedBackLeitorSerial2 = 0;
    QString PortaComunicacaoLeitorPH;
    QString TipoLeitorPH;
    std::int32_t BitsSegundosLeitorPH = 0;
    std::int32_t BitsDadosLeitorPH = 0;
    double BitsParadaLeitorPH = 0;
    TParidadePeriferico ParidadeLeitorPH = TParidadePeriferico::ppNenhum;
    TControleFluxo ControleFluxoLeitorPH = TControleFluxo::cfNenhum;
    std::int32_t TerminalPossuiLeitorPH = 0;
    QString StringInicioLeitorPH;
    QString StringFimLeitorPH;
    std::int32_t TamanhoMedicaoPH = 0;
    std::int32_t PosicaoInicioMedicaoPH = 0;
    std::int32_t NumeroDecimaisMedicaoPH = 0;
    bool UsaSpoolImpressaoEtiqueta = false;
    std::int32_t TerminalSemPortaSerial = 0;
    std::int32_t utilizaRFID = 0;
    bool EquipClasConfirmacaoAuto = false;
    QString EquipClasCarcIniStr;
    QString EquipClasCarcFimStr;
    QString EquipClasPortaComunicacao;
    std::int32_t EquipClasBitsSegundos = 0;
    std::int32_t EquipClasBitsDados = 0;
    double EquipClasBitsParada = 0;
    TParidadePeriferico EquipClasParidade = TParidadePeriferico::ppNenhum;
    TControleFluxo EquipClasControleFluxo = TControleFluxo::cfNenhum;
    std::int16_t PosicaoInicialToucinho = 0;
    std::int16_t TamanhoToucinho = 0;
    std::int16_t PosicaoInicialLombo = 0;
    std::int16_t TamanhoLombo = 0;
    std::int16_t PosicaoCarneMagra = 0;
    std::int16_t TamanhoCarneMagra = 0;
    std::int16_t ComandoLeituraPrix = 0;
    std::int16_t protocoloBalancaPrix = 0;
    std::int16_t trocarProdBalancaZerada = 0;
    std::int16_t protocoloCapturaPeso = 0;
    QString portaImpressora1;
    QString portaImpressora2;
    QString balancaComunicacao; // "S" serial, "I" network
    QString balancaIP;
    std::uint16_t balancaIpPorta = 0; // TCP port: unsigned, so ports above 32767 survive
    std::int16_t terminalDIF = 0;
    std::int16_t detectar_porta_serial = 0; // 1 = search the serial port
    Variant id_parametro_balanca_item = Variant(0.0);
    Variant id_parametro_balanca = Variant(0.0);
};

// Runs the load query once on "Data_Base". scaleItem 0 selects the station's default scale item.
// No row: the defaults with Parametrizado false. Database errors propagate.
TParametrizacaoPeriferico CarregarParametrizacaoPeriferico(std::int32_t codigoEmpresa, const QString& estacao,
                                                           std::int32_t itemBalanca);

} // namespace kapro
