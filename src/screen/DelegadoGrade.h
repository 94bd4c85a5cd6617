#pragma once
// DelegadoGrade: the production grid's cells as the default delegate draws them (a text wider than
// its cell wraps), with a tooltip holding the whole text of a cell whose text does not show whole
// in what the grid shows of it.
// A refresh, a filter or a resize paints every row in view again: a cell's text is laid out once and
// kept (QStaticText), not laid out again on each paint. UI thread only.
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace kapro {

class DelegadoGrade : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    const QStaticText& textoPronto(const QString& texto, const QFont& fonte) const;

    // Texts laid out at m_fonte; emptied when the font changes or it holds more texts than a
    // screen of rows shows.
    mutable QHash<QString, QStaticText> m_prontos;
    mutable QFont m_fonte;
};

} // namespace kapro
