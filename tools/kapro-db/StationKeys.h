#pragma once
// The keys of `kapro-db station`: each names one column of the station row
// (kapro_pcp.parametro_balanca) or of a scale item (kapro_pcp.parametro_balanca_item), how a value
// is checked before anything is written, and how the value the station will actually use is read
// from the peripheral record the module loads (its item/station/model fallbacks included).
#include "peripherals/TParametrizacaoPeriferico.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace kapro::tool {

enum class Tabela { Estacao, Item };
enum class TipoColuna { Texto, Inteiro, Real };

struct ChaveEstacao {
    QString nome;
    Tabela tabela;
    QString coluna;
    TipoColuna tipo;
    // The value as stored (normalised); throws std::invalid_argument with the message for the user.
    // An empty value is never passed here: it clears the column.
    std::function<QString(const QString&)> validar;
    // The value the station uses, from its loaded record; unset: the column as stored.
    std::function<QString(const TParametrizacaoPeriferico&)> efetivo;

    QString tabelaColuna() const; // "parametro_balanca_item.porta"
};

const std::vector<ChaveEstacao>& chavesEstacao();
const ChaveEstacao* chaveEstacao(const QString& nome); // nullptr when unknown

// The key that chooses the scale model: its value is a model's id or name, resolved in the database.
inline const QString kChaveModelo = QStringLiteral("scale.model");

// Control characters in values: "\r", "\n", "\t", "\\" and "\xHH" on the command line and in
// what `show` prints. desescapar throws std::invalid_argument on a bad escape.
QString escapar(const QString& texto);
QString desescapar(const QString& texto);

// What a port value names that this machine lacks (a serial port, a printer device, the folder of a
// file of labels), as a message; empty when it is there or the key names no port. Only a tool that
// runs on the station itself can tell.
QString ausenteNestaMaquina(const ChaveEstacao& chave, const QString& valor);

// Settings of the loaded record that contradict each other (a field beyond the frame's length...),
// one message each; empty when the record is consistent.
QStringList conflitos(const TParametrizacaoPeriferico& p);

} // namespace kapro::tool
