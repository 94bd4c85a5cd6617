#pragma once
// Peripheral routines of the station: text helpers, the working folder, and the set-up, check,
// search and closing of serial ports and TCP clients. Every routine that touches a component runs
// on the UI thread, except FecharPeriferico, which the reading thread may call (it crosses over).
#include "peripherals/TClientSocket.h"
#include "peripherals/TComPort.h"
#include "peripherals/TParametrizacaoPeriferico.h"

#include <QString>
#include <QStringList>
#include <span>

namespace kapro {

class TBalanca;

inline const QString kArquivoPortas = QStringLiteral("PORT.INI");

// Keeps "0".."9" in order.
QString SomenteDigitos(const QString& texto);
// Decimal text to number (decimal comma: full stops are thousands separators); padrao on failure.
double TextoParaReal(const QString& texto, double padrao);
// Strict conversion with the module's settings (decimal comma, blanks allowed only at the ends).
bool TextoParaRealEstrito(const QString& texto, double& valor);
// The user's temporary folder + "VELANTRA/", created when missing; always ends with a separator.
QString PastaTrabalhoPerifericos();

// Trimming of a received packet: leading and trailing blanks and control characters removed.
QString AparaPacote(const QString& texto);

// Baud rates the scale and reader mappings apply; any other rate keeps the port's current one.
std::span<const int> TaxasBalanca();
std::span<const int> TaxasLeitor();
// Serial settings mapping of the station's record (scale and reader columns).
void AplicarConfiguracaoBalanca(ConfiguracaoSerial& c, const TParametrizacaoPeriferico& p);
void AplicarConfiguracaoLeitor(ConfiguracaoSerial& c, const TParametrizacaoPeriferico& p);
// The one character of a code, empty for 0 (framer start and stop strings of the scale).
QString CaracterDeCodigo(int codigo);
// Start and stop strings of the serial scale's packet framer: the item's character codes, or the
// brackets of capture protocol 2, whose frames have any width.
QString InicioPacoteBalanca(const TParametrizacaoPeriferico& p);
QString FimPacoteBalanca(const TParametrizacaoPeriferico& p);
// Frame settings of the generic scale parser (routine "G") from the station's record.
void ConfigurarBalancaGenerica(TBalanca& b, const TParametrizacaoPeriferico& p);

bool ConfigurarPortaBalanca(TPeriferico* componente, const TParametrizacaoPeriferico& p);
bool ConfigurarPortaLeitor(TPeriferico* componente, TComDataPacket* framer,
                           const TParametrizacaoPeriferico& p);
void FecharPeriferico(TPeriferico* componente);
void GravarConfiguracaoPorta(const TComPort& porta, const QString& pasta, const QString& arquivo);
bool PortaSerialDisponivel(const QString& nomePorta);
// The device of a port name exists (it may be busy). Unlike PortaSerialDisponivel it never opens
// the port, so it holds for a port the running station is using.
bool PortaSerialExiste(const QString& nomePorta);
bool VerificarConexaoSocket(TClientSocket& cliente);

// Candidate names of the port search: the serial devices the system lists (and "COM1".."COM20"
// on platforms that have them).
QStringList PortasSeriaisCandidatas();
void TestarLeituraPorta(TComPort& porta, const QString& nomePorta, QString& texto);
// Searches the scale when the record asks for it (detectar_porta_serial = 1).
void DetectarPortaSerialBalanca(const TParametrizacaoPeriferico& p, TComPort& porta);
void DetectarPortaSerialBalanca(const TParametrizacaoPeriferico& p, TComPort& porta,
                                const QStringList& candidatas);
void GravarPortaSerialBalanca(const TParametrizacaoPeriferico& p, const QString& nomePorta);

} // namespace kapro
