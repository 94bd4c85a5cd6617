#pragma once
#include <QIcon>
#include <QString>
#include <QToolButton>

namespace kapro {

// A flat toolbar button of the module's windows: glyph above the caption, never takes the focus
// (the keyboard stays in the window's fields). The caller sets its size.
inline QToolButton* flatButton(QWidget* parent, const QString& caption, const QString& hint,
                               const QIcon& glyph, int iconSize) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(glyph);
    b->setIconSize(QSize(iconSize, iconSize));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace kapro
