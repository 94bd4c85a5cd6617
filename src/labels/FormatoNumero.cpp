/*
 * Formats a number by a picture. The picture is parsed into integer and decimal elements, the
 * absolute value is rounded to the number of decimal placeholders and turned into digit text, and
 * each half of the digits is then laid over its own elements. The sign is added last.
 */
#include "labels/FormatoNumero.h"

#include "platform/Format.h"

#include <cmath>
#include <vector>

namespace kapro {

namespace {

// Either a digit placeholder or, when digito is false, literal text copied to the output.
struct Elemento {
    bool digito = false;
    bool obrigatorio = false; // '0'
    QString literal;
};

struct Picture {
    std::vector<Elemento> inteira; // before the decimal point, in order
    std::vector<Elemento> decimal; // after it
    bool agrupar = false;
    bool temPonto = false;
};

Picture analisar(const QString& formato) {
    Picture p;
    for (qsizetype i = 0; i < formato.size(); ++i) {
        const QChar c = formato[i];
        // A ';' inside quotes does not end the section, because the quote branch skips past it.
        if (c == u';')
            break;
        auto& parte = p.temPonto ? p.decimal : p.inteira;
        if (c == u'\'' || c == u'"') {
            const qsizetype fim = formato.indexOf(c, i + 1);
            // An unclosed quote takes the rest of the picture as literal text.
            const qsizetype ate = fim < 0 ? formato.size() : fim;
            parte.push_back({false, false, formato.mid(i + 1, ate - i - 1)});
            i = ate;
        } else if (c == u'0' || c == u'#') {
            parte.push_back({true, c == u'0', {}});
        } else if (c == u'.' && !p.temPonto) {
            p.temPonto = true;
        } else if (c == u',' && !p.temPonto) {
            p.agrupar = true;
        } else {
            parte.push_back({false, false, QString(c)});
        }
    }
    return p;
}

QString agrupar(const QString& digitos) {
    QString out;
    for (qsizetype i = 0; i < digitos.size(); ++i) {
        if (i > 0 && (digitos.size() - i) % 3 == 0)
            out += kThousandSeparator;
        out += digitos[i];
    }
    return out;
}

// Integer digits mapped onto the integer part's placeholders from the right; extra leading digits
// go out with the first placeholder.
QString escreverInteira(const std::vector<Elemento>& partes, QString digitos, bool comGrupos) {
    int casas = 0;
    int obrigatorias = 0;
    for (const Elemento& e : partes) {
        if (e.digito) {
            ++casas;
            if (e.obrigatorio || obrigatorias > 0)
                ++obrigatorias; // every placeholder after the first '0' is forced
        }
    }
    // With only '#' placeholders a zero integer part writes no digit: 0.5 with '#.0' gives ',5'.
    if (digitos == u"0" && obrigatorias == 0)
        digitos.clear();
    while (digitos.size() < obrigatorias)
        digitos.prepend(u'0');
    // Positive when there are more digits than placeholders: 12345 with '000' gives 2, so the
    // first placeholder writes '123' and the others '4' and '5'.
    const qsizetype excesso = digitos.size() - casas;
    QString out;
    int casa = 0;
    for (const Elemento& e : partes) {
        if (!e.digito) {
            out += e.literal;
            continue;
        }
        const qsizetype indice = casa + excesso;
        if (casa == 0 && excesso > 0)
            out += comGrupos ? QString() : digitos.left(excesso + 1);
        else if (indice >= 0 && !comGrupos)
            out += digitos[indice];
        // A grouped number goes out whole at the last placeholder, so literals between
        // placeholders land before it.
        if (comGrupos && casa == casas - 1)
            out += agrupar(digitos);
        ++casa;
    }
    return out;
}

// The decimal part; the separator goes before the first written digit.
QString escreverDecimal(const std::vector<Elemento>& partes, const QString& digitos) {
    int ultimaObrigatoria = -1;
    int casa = 0;
    for (const Elemento& e : partes) {
        if (e.digito) {
            if (e.obrigatorio)
                ultimaObrigatoria = casa;
            ++casa;
        }
    }
    // Optional trailing zeros are dropped.
    qsizetype usadas = digitos.size();
    // For '0.0##' and 1.5 the digits '500' shrink to '5': zeros go only after the last '0'
    // placeholder.
    while (usadas > ultimaObrigatoria + 1 && usadas > 0 && digitos[usadas - 1] == u'0')
        --usadas;
    QString out;
    casa = 0;
    for (const Elemento& e : partes) {
        if (!e.digito)
            out += e.literal;
        else if (casa++ < usadas)
            out += (casa == 1 ? QString(kDecimalSeparator) : QString()) + digitos[casa - 1];
    }
    return out;
}

} // namespace

QString formatarNumero(double valor, const QString& formato) {
    const Picture p = analisar(formato);
    int casasDecimais = 0;
    for (const Elemento& e : p.decimal)
        casasDecimais += e.digito ? 1 : 0;
    const double escala = std::pow(10.0, casasDecimais);
    const double arredondado = std::round(std::fabs(valor) * escala); // halves away from zero
    // Padding keeps at least one integer digit: 0.05 with two decimals is '5', padded to '005' and
    // split into '0' and '05'.
    const QString todos = QString::number(arredondado, 'f', 0).rightJustified(casasDecimais + 1, u'0');
    const QString inteira = todos.left(todos.size() - casasDecimais);
    const QString decimal = todos.right(casasDecimais);

    QString out = escreverInteira(p.inteira, inteira, p.agrupar) + escreverDecimal(p.decimal, decimal);
    // A value that rounds to zero gets no sign: -0.001 with '0.00' gives '0,00'.
    if (valor < 0 && arredondado != 0)
        out.prepend(u'-');
    return out;
}

} // namespace kapro
