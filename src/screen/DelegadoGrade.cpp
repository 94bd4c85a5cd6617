#include "screen/DelegadoGrade.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace kapro {

namespace {

// Whether the cell's text is wider than the part of the cell the view shows.
bool textoCortado(const QAbstractItemView& view, const QStyledItemDelegate& delegado,
                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    const QRect visivel = option.rect.intersected(view.viewport()->rect());
    return delegado.sizeHint(option, index).width() > visivel.width();
}

} // namespace

bool DelegadoGrade::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                              const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !view || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (textoCortado(*view, *this, option, index))
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view->viewport(),
                           option.rect);
    else
        QToolTip::hideText();
    return true;
}

} // namespace kapro
