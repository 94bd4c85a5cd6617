#pragma once
// Label layouts of the new kind: a data SQL plus the ZPL text in three printer resolutions. The caller
// hands the label's values as a typed, named parameter list; every row of the data SQL becomes one
// label sent to the printer port.
#include "platform/Variant.h"

#include <QString>
#include <memory>
#include <vector>

namespace kapro {

// Data types a label parameter is bound with; the values are the database layer's type ordinals
// (they appear in the binding error message: 6 for a float).
enum class TFieldType { ftUnknown = 0, ftString = 1, ftInteger = 3, ftFloat = 6, ftDateTime = 11 };

struct TParametrosEtiqueta {
    QString nome; // as the layout's SQL writes it, without the colon; compared ignoring case
    Variant valor;
    TFieldType tipoDados = TFieldType::ftUnknown;
};
using PParametrosEtiqueta = TParametrosEtiqueta*;

// Ordered list of parameter records; it owns them.
class TParametrosEtiquetaList {
public:
    int Add(std::unique_ptr<TParametrosEtiqueta> value); // returns the new record's position
    int Add(const QString& nome, TFieldType tipoDados, const Variant& valor);
    // The record at a position; std::out_of_range ("List index out of bounds (n)") outside the list.
    PParametrosEtiqueta Get(int index) const;
    // The first record whose name equals paramName, both upper-cased; nullptr when none.
    PParametrosEtiqueta GetParam(const QString& paramName) const;
    int Count() const { return static_cast<int>(m_itens.size()); }

private:
    std::vector<std::unique_ptr<TParametrosEtiqueta>> m_itens;
};

// Prints one label per row of the layout's data SQL (or of sqlFixa when not empty) to porta, with
// the ZPL of the printer resolution ("1" 203, "2" 300, "3" 600 dpi; empty: the station's, from its
// scale parameters, "1" when it has none or its value is empty), recording the layout's use with
// each label unless gravarUso is false. Returns true once every row was sent. Throws
// std::runtime_error with the operator's message for a missing layout, data SQL or ZPL, a resolution
// other than the three, a parameter the list lacks or cannot bind, and a port failure; database
// errors propagate as DatabaseError.
bool ImprimirLayoutEtiqueta(const TParametrosEtiquetaList& parametros, const QString& porta,
                            const QString& sqlFixa, double idLayout, const QString& resolucao,
                            bool gravarUso = true);

// Sends a label text to porta, as UTF-8 followed by CR LF: "TSPRN" is the default printer, a
// "tcp://HOST:PORT" port a network printer, anything else a device or file (created or truncated).
// A blank text sends nothing. Throws std::runtime_error
// "Problemas ao abrir conexão com a porta <porta> da impressora !" on any failure.
void EnviarTextoImpressora(const QString& texto, const QString& porta);

} // namespace kapro
