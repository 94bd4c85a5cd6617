/*
 * Paints a printer on a transparent 32 x 32 pixmap, back to front, so that the body covers the
 * lower edge of the paper. The outline colour is read once, so a changed palette needs a new icon.
 */
#include "dialogs/IconeImpressora.h"

#include <QPainter>
#include <QPixmap>

namespace kapro {

QIcon iconeImpressora(const QPalette& palette) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette.color(QPalette::WindowText), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 3, 14, 10)); // paper going in
    p.setBrush(QColor(0x9a, 0xa4, 0xb0));
    p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2); // body
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 19, 16, 10)); // printed sheet
    p.drawLine(QPointF(11, 23), QPointF(21, 23));
    p.drawLine(QPointF(11, 26), QPointF(19, 26));
    return QIcon(pm);
}

} // namespace kapro
