#include "screen/DelegadoGrade.h"

#include "screen/GradeProducao.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace kapro {

namespace {

constexpr qsizetype kTextosGuardados = 1024; // the cells of a few screens of rows

// Whether the cell's text does not show whole in the part of the cell the view shows.
bool textoCortado(const QAbstractItemView& view, const QStyledItemDelegate& delegado,
                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (const auto* grade = qobject_cast<const GradeProducao*>(&view))
        return !grade->textoInteiro(index);
    const QRect visivel = option.rect.intersected(view.viewport()->rect());
    return delegado.sizeHint(option, index).width() > visivel.width();
}

// The text's colour as the style draws an item's text.
QColor corTexto(const QStyleOptionViewItem& opcao) {
    QPalette::ColorGroup grupo = opcao.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (grupo == QPalette::Normal && !(opcao.state & QStyle::State_Active))
        grupo = QPalette::Inactive;
    return opcao.palette.color(grupo, opcao.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                           : QPalette::Text);
}

} // namespace

const QStaticText& DelegadoGrade::textoPronto(const QString& texto, const QFont& fonte) const {
    if (fonte != m_fonte || m_prontos.size() >= kTextosGuardados) {
        m_prontos.clear();
        m_fonte = fonte;
    }
    auto pronto = m_prontos.find(texto);
    if (pronto == m_prontos.end()) {
        QStaticText estatico(texto);
        estatico.setTextFormat(Qt::PlainText);
        estatico.prepare(QTransform(), fonte);
        pronto = m_prontos.insert(texto, estatico);
    }
    return *pronto;
}

// Background, selection and focus as the style draws them, then the text laid out before; a text
// that does not fit goes the style's way, cut with an ellipsis.
void DelegadoGrade::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    QStyleOptionViewItem opcao = option;
    initStyleOption(&opcao, index);
    const QWidget* widget = opcao.widget;
    const QStyle* estilo = widget ? widget->style() : QApplication::style();
    const int margem = estilo->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // The grid's cells have no icon and no check box: the text takes the whole cell, less the margins.
    const QRect area = opcao.rect.adjusted(margem, 0, -margem, 0);
    const QStaticText* pronto = opcao.text.isEmpty() ? nullptr : &textoPronto(opcao.text, opcao.font);
    if (!pronto || pronto->size().width() > area.width()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    opcao.text.clear();
    estilo->drawControl(QStyle::CE_ItemViewItem, &opcao, painter, widget);
    painter->save();
    painter->setFont(opcao.font);
    painter->setPen(corTexto(opcao));
    // Placed as the style places a laid-out line: at a fraction of a pixel from the right edge when
    // aligned right, vertically on whole pixels.
    const QSizeF tamanho = pronto->size();
    const QRect linha = QStyle::alignedRect(opcao.direction, opcao.displayAlignment, tamanho.toSize(), area);
    qreal x = linha.left();
    if (QStyle::visualAlignment(opcao.direction, opcao.displayAlignment) & Qt::AlignRight)
        x = area.left() + area.width() - tamanho.width();
    painter->drawStaticText(QPointF(x, linha.top()), *pronto);
    painter->restore();
}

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
