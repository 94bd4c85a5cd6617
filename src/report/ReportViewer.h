#pragma once
// The report viewer: one page at a time in a scroll box, with paging, zoom and printing.
// UI thread only. The viewer holds the report it is given by reference; the caller keeps it alive.
#include "report/Document.h"

#include <QScrollArea>
#include <optional>

namespace kapro::report {

class ReportViewer : public QScrollArea {
    Q_OBJECT
public:
    enum class ZoomSetting { PageWidth, WholePage, Percentage };

    explicit ReportViewer(QWidget* parent = nullptr);

    void setReport(Report* report); // drops the pages of the previous report
    Report* report() const { return m_report; }
    // Generates the report's pages and shows the first one.
    void generate();
    bool generated() const { return m_doc.has_value(); }
    const Document* document() const { return m_doc ? &*m_doc : nullptr; }

    int pageCount() const { return m_doc ? m_doc->pageCount() : 0; }
    int absolutePageNo() const { return m_page; } // 1-based; 0 before generation
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    // A number below 1 shows the first page, beyond the last shows the last; pageChanged fires
    // in any case, so whoever shows the page number can correct it.
    void gotoPage(int pageNo);

    ZoomSetting zoomSetting() const { return m_zoomSetting; }
    void setZoomSetting(ZoomSetting setting);
    int zoomPercentage() const { return m_percentage; }
    void setZoomPercentage(int percent);
    double pixelsPerMm() const; // of the page as shown

    int deadSpace() const { return m_deadSpace; } // pixels around the page
    void setDeadSpace(int pixels);

    QString status() const { return m_status; }

    // Prints with the print dialog (see setPrinterChooser); generates first when needed.
    void print();

signals:
    void pageChanged();
    void statusChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPage(int pageNo);
    void relayout();
    void setStatus(const QString& text);

    class PageWidget;
    PageWidget* m_pageWidget;
    Report* m_report = nullptr;
    std::optional<Document> m_doc;
    int m_page = 0;
    ZoomSetting m_zoomSetting = ZoomSetting::PageWidth;
    int m_percentage = 100;
    int m_deadSpace = 30;
    QString m_status;
};

} // namespace kapro::report
