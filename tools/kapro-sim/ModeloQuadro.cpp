/*
 * Compiles a frame template once into a list of fields and then builds frames from that list. The
 * constructor cuts the text at the braces, keeps the literal stretches as fields of their own and
 * has campo parse the rest, so a malformed template throws before any frame is made. montar walks
 * the fields in template order and appends to one buffer, which is also what the checksum is
 * computed from.
 */
#include "ModeloQuadro.h"

#include "Comandos.h"

#include <cmath>
#include <stdexcept>

namespace kapro::sim {

namespace {

[[noreturn]] void invalido(const QString& motivo) {
    throw std::invalid_argument(motivo.toStdString());
}

// Accepts 0 to 40 and throws for anything else, including empty text, so "{weight:8.}" is refused.
int numero(const QString& texto, const QString& campo) {
    bool ok = false;
    const int n = texto.toInt(&ok);
    if (!ok || n < 0 || n > 40)
        invalido(QStringLiteral("bad number \"%1\" in {%2}").arg(texto, campo));
    return n;
}

} // namespace

// Parses the text between the braces. For "weight:08.3" valor is "08.3": the point sets ponto, the
// leading 0 sets zeros, the width is 8 and there are 3 decimals. With no separator, as in
// "weight:6", the decimals are 0.
ModeloQuadro::Campo ModeloQuadro::campo(const QString& dentro) {
    Campo c;
    const QString nome = dentro.section(u':', 0, 0);
    const QString valor = dentro.section(u':', 1);
    if (nome == u"xor" && valor.isEmpty()) {
        c.tipo = Campo::Tipo::Xor;
    } else if (nome == u"status" && valor.count(u'/') == 1) {
        c.tipo = Campo::Tipo::Estado;
        c.texto = textoComEscapes(valor.section(u'/', 0, 0));
        c.emMovimento = textoComEscapes(valor.section(u'/', 1));
    } else if (nome == u"weight" && !valor.isEmpty()) {
        c.tipo = Campo::Tipo::Peso;
        c.ponto = valor.contains(u'.');
        const QString largura = valor.section(c.ponto ? u'.' : u':', 0, 0);
        c.zeros = largura.startsWith(u'0');
        c.largura = numero(largura, dentro);
        c.decimais = valor.contains(c.ponto ? u'.' : u':')
                         ? numero(valor.section(c.ponto ? u'.' : u':', 1), dentro)
                         : 0;
        if (c.largura == 0)
            invalido(QStringLiteral("{%1}: the width must be at least 1").arg(dentro));
    } else {
        invalido(QStringLiteral("unknown field {%1}").arg(dentro));
    }
    return c;
}

ModeloQuadro::ModeloQuadro(const QString& modelo) {
    for (qsizetype i = 0; i < modelo.size();) {
        const qsizetype abre = modelo.indexOf(u'{', i);
        // Without a further brace the length is -1, which takes all the remaining text.
        const QString literal = modelo.mid(i, abre < 0 ? -1 : abre - i);
        if (!literal.isEmpty()) {
            Campo texto;
            texto.texto = textoComEscapes(literal);
            m_campos.push_back(texto);
        }
        if (abre < 0)
            break;
        const qsizetype fecha = modelo.indexOf(u'}', abre);
        if (fecha < 0)
            invalido(QStringLiteral("a \"{\" without its \"}\""));
        m_campos.push_back(campo(modelo.mid(abre + 1, fecha - abre - 1)));
        i = fecha + 1;
    }
}

QByteArray ModeloQuadro::montar(double kg, bool estavel) const {
    QByteArray quadro;
    for (const Campo& c : m_campos) {
        switch (c.tipo) {
        case Campo::Tipo::Texto:
            quadro += c.texto;
            break;
        case Campo::Tipo::Estado:
            quadro += estavel ? c.texto : c.emMovimento;
            break;
        case Campo::Tipo::Peso: {
            const double absoluto = std::fabs(kg);
            // With a point, 12.345 and 3 decimals give "12.345"; with implied decimals the weight
            // is scaled by 1000 and rounded, giving "12345".
            QByteArray digitos = c.ponto ? QByteArray::number(absoluto, 'f', c.decimais)
                                         : QByteArray::number(static_cast<long long>(
                                               std::llround(absoluto * std::pow(10.0, c.decimais))));
            // The sign takes one place of the width, so -1.5 in {weight:06.2} is padded to "01.50"
            // and becomes "-01.50".
            if (c.zeros)
                digitos = digitos.rightJustified(c.largura - (kg < 0 ? 1 : 0), '0');
            if (kg < 0)
                digitos.prepend('-');
            // Truncation keeps the field at its width: 12345.6 in {weight:5.1} gives "12345".
            quadro += digitos.rightJustified(c.largura, ' ', true);
            break;
        }
        // Covers what quadro holds at this point, so fields placed after {xor} do not count.
        case Campo::Tipo::Xor: {
            char soma = 0;
            for (const char b : quadro)
                soma = static_cast<char>(soma ^ b);
            quadro += soma;
            break;
        }
        }
    }
    return quadro;
}

} // namespace kapro::sim
