#pragma once
// Frame template of the scale simulator, so a commissioning engineer can reproduce the scale at
// hand: literal text with fields in braces.
//   {status:STABLE/MOTION}  the text STABLE when the weight is stable, MOTION while it moves
//   {weight:W.D}            the weight with a decimal point and D decimals, right-aligned in W
//                           characters
//   {weight:W:D}            the weight in units of D implied decimals, no decimal point,
//                           right-aligned in W characters
//                           (both padded with blanks; a W that starts with 0 pads with zeros)
//   {xor}                   a checksum byte: the XOR of the bytes before it (start character
//                           excluded); any byte, as on a real scale
// Escapes \xNN, \r, \n and \t are allowed in the literal text. Example, a frame of 18 characters:
//   "{status:ST/US},GS,{weight:08.3}kg{xor}" gives "ST,GS,0012.345kg" and the checksum.
#include <QByteArray>
#include <QString>
#include <vector>

namespace kapro::sim {

class ModeloQuadro {
public:
    // Throws std::invalid_argument with the reason when the template is malformed.
    explicit ModeloQuadro(const QString& modelo);
    QByteArray montar(double kg, bool estavel) const;

private:
    struct Campo {
        enum class Tipo { Texto, Estado, Peso, Xor } tipo = Tipo::Texto;
        QByteArray texto; // Texto: literal; Estado: the stable text
        QByteArray emMovimento;
        int largura = 0;
        int decimais = 0;
        bool ponto = false;
        bool zeros = false;
    };
    static Campo campo(const QString& dentro);

    std::vector<Campo> m_campos;
};

} // namespace kapro::sim
