/*
 * Converts numbers to and from text by way of Qt's point notation, swapping the decimal sign last
 * on output and first on input.
 */
#include "platform/Format.h"

#include <cmath>

namespace kapro {

QString formatNumber(double v) {
    if (v == 0.0)
        return QStringLiteral("0");
    QString s = QString::number(v, 'g', 15);
    // 0.00001 comes out as 1e-05, is redone as 0.000010000000000 and ends as 0,00001.
    if (s.contains(u'e')) // very large or small: fixed notation, trailing zeros dropped
        s = QString::number(v, 'f', 15);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    s.replace(u'.', kDecimalSeparator);
    return s;
}

bool parseNumber(const QString& text, double& out) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    t.replace(kDecimalSeparator, u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

} // namespace kapro
