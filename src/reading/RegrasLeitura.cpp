/*
 * Turns the raw text and numbers of a reading into checked fields, dates, weights and formatted
 * numbers. The functions keep no state between calls: what they need comes in as arguments, and
 * acrescentarTag alone changes one of its arguments for the caller. Bad text is reported in three
 * ways: a flag in the returned fields, a false result, or an exception from inteiroDoTexto. The
 * weight rules share the two rounding functions, so a change to either moves sampling intervals or
 * label tares.
 */
#include "reading/RegrasLeitura.h"

#include "platform/Format.h"

#include <cmath>
#include <stdexcept>

namespace kapro::leitura {

namespace {

// Empty or blank text is not a number here. On failure valor is overwritten with 0, so callers
// must go by the result and not by valor.
bool ehInteiro(const QString& texto, qint64& valor) {
    bool ok = false;
    valor = texto.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

qint64 inteiroDoTexto(const QString& texto) {
    qint64 v = 0;
    if (!ehInteiro(texto, v))
        throw std::runtime_error(
            QStringLiteral("'%1' is not a valid integer value").arg(texto).toStdString());
    return v;
}

CamposLeitura cortarLeitura(const QString& leitura) {
    CamposLeitura c;
    const QString codigo = leitura.mid(0, 9);
    c.numeroCaixa = leitura.mid(9, 10);
    c.pecas = leitura.mid(22, 2);
    qint64 numero = 0;
    // Empty fields are passed over, so a string cut short stays legible: 12 characters give a
    // code, a 3-character box number and no pieces, and the flag remains true.
    for (const QString& campo : {codigo, c.numeroCaixa, c.pecas})
        if (!campo.isEmpty() && !ehInteiro(campo, numero))
            c.numerosLegiveis = false;
    // The round trip through a number drops leading zeros: "000001234" becomes "1234".
    if (!codigo.isEmpty() && ehInteiro(codigo, numero))
        c.codigoProduto = QString::number(numero);
    c.peso = leitura.mid(25);
    const int g = c.peso.indexOf(u'g');
    if (g >= 0)
        c.peso.remove(g, 1);
    return c;
}

bool acrescentarTag(QString& leitura, const QString& valor) {
    if (valor.isEmpty())
        return true;
    bool numero = false;
    const int codigo = valor.trimmed().toInt(&numero);
    // The flag must be tested as well as the range, because a failed toInt yields 0, which is a
    // valid code.
    if (!numero || codigo < 0 || codigo > 0xFF)
        return false;
    leitura += QChar(static_cast<char16_t>(codigo));
    return true;
}

QString origemDoProcesso(const QString& tipoProcesso, const QString& anterior) {
    if (tipoProcesso == u"D")
        return QStringLiteral("P");
    if (tipoProcesso == u"E" || tipoProcesso == u"M" || tipoProcesso == u"I" || tipoProcesso == u"T")
        return tipoProcesso;
    return anterior;
}

double diaProducao(double agora, const QString& horaInicioDia, const QString& horaTransacao) {
    double dia = std::floor(agora);
    // The comparison is by text, so both times need two-digit hours: "05:30" sorts before "06:00"
    // and moves day 45000 back to 44999, but "9:00" would sort after "10:00".
    if (!horaInicioDia.isEmpty() && horaTransacao < horaInicioDia)
        dia -= 1;
    return dia;
}

double arredondarPar(double v) {
    const double base = std::floor(v);
    const double resto = v - base;
    if (resto > 0.5)
        return base + 1;
    if (resto < 0.5)
        return base;
    // Exactly half: 2.5 has base 2, even, and stays 2; 3.5 has base 3 and goes to 4. As floor goes
    // downwards, -2.5 has base -3 and gives -2.
    return std::fmod(base, 2.0) == 0 ? base : base + 1;
}

double arredondar3(double v) {
    // The tolerance keeps decimal halves such as 0.0005, stored a hair below the half, rounding up.
    const double escalado = std::fabs(v) * 1000.0;
    const double r = std::floor(escalado + 0.5 + 1e-9);
    return std::copysign(r / 1000.0, v);
}

double intervaloAmostra(double pesoLimiteLote, int coletaPrimeira, int coletaUltima, int qtdeCaixaColeta,
                        double amostrasAutomaticas) {
    const int k = coletaPrimeira + coletaUltima + qtdeCaixaColeta - 1;
    if (k == 0)
        throw std::runtime_error("Floating point division by zero");
    // Rounded before it is multiplied, so the due weights are evenly spaced. With limit 1000,
    // first 1, last 1 and 3 boxes, k is 4 and the interval 250; with 2 automatic samples coletadas
    // is 2 and the next is due at 500.
    double intervalo = arredondarPar(pesoLimiteLote / k);
    const double coletadas = amostrasAutomaticas - coletaPrimeira + 1;
    if (coletadas > 1)
        intervalo = coletadas * intervalo;
    return intervalo;
}

double taraEtiqueta(double pTara, double pesoCarretilha, double pesoGancheira, double pesoEmbalagemAgregado,
                    double taraAgregada) {
    // Rounding after each subtraction keeps binary residue from building up; the final addition of
    // taraAgregada is not rounded again.
    const double semCarretilha = arredondar3(arredondar3(pTara) - arredondar3(pesoCarretilha));
    const double semGancheira = arredondar3(semCarretilha - arredondar3(pesoGancheira));
    return arredondar3(semGancheira - arredondar3(pesoEmbalagemAgregado)) + arredondar3(taraAgregada);
}

QString formatarMascara(double valor, const QString& mascara) {
    const int ponto = mascara.indexOf(u'.');
    const QString inteira = ponto >= 0 ? mascara.left(ponto) : mascara;
    const QString decimal = ponto >= 0 ? mascara.mid(ponto + 1) : QString();
    const int casas = static_cast<int>(decimal.count(u'0') + decimal.count(u'#'));
    const int minimoInteiros = static_cast<int>(inteira.count(u'0'));
    const bool agrupar = inteira.contains(u',');

    const double escala = std::pow(10.0, casas);
    const double arredondado = std::floor(std::fabs(valor) * escala + 0.5 + 1e-9) / escala;
    QString digitos = QString::number(arredondado, 'f', casas);
    QString parteInteira = digitos.section(u'.', 0, 0);
    QString parteDecimal = digitos.section(u'.', 1, 1);
    // Trailing '#' decimals are dropped when they are zeros.
    const int obrigatorias = static_cast<int>(decimal.count(u'0'));
    // Only decimals beyond the mask's '0' count may go: 0.5 with "#.##" is first "0.50", then
    // loses its last zero, and with the integer part cleared below ends as ",5".
    while (parteDecimal.size() > obrigatorias && parteDecimal.endsWith(u'0'))
        parteDecimal.chop(1);
    if (parteInteira == u"0" && minimoInteiros == 0)
        parteInteira.clear();
    // Pads but never cuts: a nine-digit number under an eight-zero mask keeps its nine digits.
    while (parteInteira.size() < minimoInteiros)
        parteInteira.prepend(u'0');
    // Runs after the padding so that added zeros are grouped too, and from the right so that an
    // insertion does not shift the positions still to come: 12 with "0,000" gives "0.012".
    if (agrupar)
        for (int i = static_cast<int>(parteInteira.size()) - 3; i > 0; i -= 3)
            parteInteira.insert(i, kThousandSeparator);
    QString texto = parteInteira;
    if (!parteDecimal.isEmpty())
        texto += kDecimalSeparator + parteDecimal;
    // A negative value that rounds to zero gets no sign: -0.001 with two decimals is "0,00".
    if (valor < 0 && arredondado != 0)
        texto.prepend(u'-');
    return texto;
}

} // namespace kapro::leitura
