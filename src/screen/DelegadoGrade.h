#pragma once
// DelegadoGrade: the production grid's cells as the default delegate draws them, with a tooltip
// holding the whole text of every cell whose text does not fit in what the grid shows of it.
// UI thread only.
#include <QStyledItemDelegate>

namespace kapro {

class DelegadoGrade : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

} // namespace kapro
