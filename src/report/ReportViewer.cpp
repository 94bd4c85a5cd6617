/*
 * Shows one page of a generated document in a scroll area, with paging, zoom and printing. Paging
 * goes through showPage, which does nothing until generate has filled the document; setReport
 * empties it again. The page widget keeps no state of its own: it reads document, page and scale
 * back from the viewer when it paints. Its size, set in relayout, comes from the same pixelsPerMm,
 * so a change of page, zoom or dead space has to pass through relayout.
 */
#include "report/ReportViewer.h"

#include "report/Output.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace kapro::report {

// Paints the current page on the viewer's background, dead space all around.
class ReportViewer::PageWidget : public QWidget {
public:
    explicit PageWidget(ReportViewer* viewer) : QWidget(viewer), m_viewer(viewer) {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Dark);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Document* doc = m_viewer->document();
        // The widget can be painted before any page is generated; only the background shows then.
        if (!doc || m_viewer->absolutePageNo() < 1)
            return;
        const double scale = m_viewer->pixelsPerMm();
        const QSizeF paper = doc->paperSize() * scale;
        const int dead = m_viewer->deadSpace();
        QPainter painter(this);
        const QRectF page(dead, dead, paper.width(), paper.height());
        // The shadow goes first, 3 pixels down and right, so that the page covers all but its
        // edge.
        painter.fillRect(page.translated(3, 3), palette().color(QPalette::Shadow));
        painter.fillRect(page, palette().color(QPalette::Base));
        painter.translate(page.topLeft());
        // Clipping to the paper keeps an element that runs past the edge out of the dead space.
        painter.setClipRect(QRectF(QPointF(0, 0), paper));
        // The viewer counts pages from 1, renderPage from 0.
        doc->renderPage(painter, m_viewer->absolutePageNo() - 1, scale);
    }

private:
    ReportViewer* m_viewer;
};

ReportViewer::ReportViewer(QWidget* parent) : QScrollArea(parent), m_pageWidget(new PageWidget(this)) {
    setBackgroundRole(QPalette::Dark);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setWidget(m_pageWidget);
    // Were the widget resizable, the scroll area would stretch it and undo the size relayout gives
    // it.
    setWidgetResizable(false);
}

void ReportViewer::setReport(Report* report) {
    m_report = report;
    m_doc.reset();
    m_page = 0;
    relayout();
}

void ReportViewer::generate() {
    if (!m_report)
        return;
    setStatus(tr("Gerando páginas..."));
    m_doc = Document::generate(*m_report);
    showPage(1);
}

void ReportViewer::firstPage() {
    showPage(1);
}
void ReportViewer::priorPage() {
    showPage(m_page - 1);
}
void ReportViewer::nextPage() {
    showPage(m_page + 1);
}
void ReportViewer::lastPage() {
    showPage(pageCount());
}
void ReportViewer::gotoPage(int pageNo) {
    showPage(pageNo);
}

void ReportViewer::showPage(int pageNo) {
    if (!m_doc)
        return;
    // Of 7 pages, a request for 0 shows page 1 and one for 9 shows page 7, so priorPage and
    // nextPage need no check at the ends.
    m_page = std::clamp(pageNo, 1, pageCount());
    relayout();
    verticalScrollBar()->setValue(0);
    m_pageWidget->update();
    setStatus(tr("Página %1 de %2").arg(m_page).arg(pageCount()));
    emit pageChanged();
}

void ReportViewer::setZoomSetting(ZoomSetting setting) {
    m_zoomSetting = setting;
    relayout();
}

void ReportViewer::setZoomPercentage(int percent) {
    m_percentage = std::max(1, percent);
    m_zoomSetting = ZoomSetting::Percentage;
    relayout();
}

void ReportViewer::setDeadSpace(int pixels) {
    m_deadSpace = std::max(0, pixels);
    relayout();
}

double ReportViewer::pixelsPerMm() const {
    // Without a report an A4 size stands in, so the divisions below have a real paper size.
    const QSizeF paper = m_report ? m_report->paper : QSizeF(210, 297);
    // Room for the vertical scroll bar is kept, so that its appearing never changes the zoom.
    const double room = 2.0 * m_deadSpace;
    const double width = this->width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width();
    const double height = this->height() - 2 * frameWidth();
    // At least one pixel is assumed, so a tiny viewer still gives a positive scale. With 700
    // pixels of width and a dead space of 30, paper 215.9 mm wide gets 640 / 215.9, about 2.96
    // pixels per mm.
    const double byWidth = std::max(1.0, width - room) / paper.width();
    switch (m_zoomSetting) {
    case ZoomSetting::PageWidth:
        return byWidth;
    case ZoomSetting::WholePage:
        // The smaller scale wins, so the page fits both ways.
        return std::min(byWidth, std::max(1.0, height - room) / paper.height());
    case ZoomSetting::Percentage:
        break;
    }
    // At 96 dpi, 100 percent gives 96 / 25.4, about 3.78 pixels per mm, and 150 percent about
    // 5.67.
    return logicalDpiX() / 25.4 * m_percentage / 100.0;
}

void ReportViewer::relayout() {
    const QSizeF paper = m_report ? m_report->paper : QSizeF();
    const double scale = pixelsPerMm();
    // Rounded down, so that page width never asks for a horizontal scroll bar; the page's last
    // fraction of a pixel falls into the dead space.
    m_pageWidget->resize(static_cast<int>(paper.width() * scale) + 2 * m_deadSpace,
                         static_cast<int>(paper.height() * scale) + 2 * m_deadSpace);
    m_pageWidget->update();
}

void ReportViewer::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // A percentage zoom does not depend on the viewer's size, so only the fitted zooms are laid
    // out again.
    if (m_zoomSetting != ZoomSetting::Percentage)
        relayout();
}

void ReportViewer::setStatus(const QString& text) {
    m_status = text;
    emit statusChanged();
}

void ReportViewer::print() {
    if (!m_doc)
        generate();
    // Checked again because generate leaves no document when no report is set.
    if (m_doc)
        printWithDialog(*m_doc, this);
}

} // namespace kapro::report
