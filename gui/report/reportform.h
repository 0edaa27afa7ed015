#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QPageSize>
#include <QString>

#include "gui/report/reportband.h"
#include "gui/report/reporttext.h"
#include "gui/report/reportunits.h"

namespace gui {

class PageStore;

// A report form: a page layout and its bands in design order. The form's preparation draws its
// pages at one resolution into a page store (see Prepare).
class ReportForm
{
public:
    ReportForm();
    virtual ~ReportForm();
    ReportForm(const ReportForm&) = delete;
    ReportForm& operator=(const ReportForm&) = delete;

    // Page, native units (0.1 mm).
    double PageWidth = kA4Width;
    double PageLength = kA4Height;
    double TopMargin = 100;
    double BottomMargin = 100;
    double LeftMargin = 100;
    double RightMargin = 100;
    QPageSize PaperSize { QPageSize::A4 };
    QString JobTitle;
    ReportFont DefaultFont;

    bool FirstPageHeader = true; // the page header on the form's first page too
    bool LastPageFooter = true; // the page footer on the form's last page too
    bool PrintIfEmpty = true; // print the form when no detail or strings band would print

    // Once per form and pass, before anything prints; may skip the form.
    std::function<void(ReportForm&, bool& print)> BeforePrint;
    // At every page of the form, before its header, titles and column headers print: a handler
    // may switch bands between title, column header and detail here.
    std::function<void(ReportForm&)> StartPage;
    std::function<void(ReportForm&)> AfterPrint;
    // Set by a handler during a pass (the user cancelled it) to end the pass where it stands: no
    // further body band prints, and the page under way closes with its footer. Cleared when a pass
    // starts.
    bool StopPass = false;

    ReportBand& AddBand(BandKind kind, const QString& name = {});
    const std::vector<std::unique_ptr<ReportBand>>& Bands() const { return m_bands; }
    // The first band of the kind, or null.
    ReportBand* FindBand(BandKind kind) const;

    // During a pass: its resolution, the vertical position where the next band prints (native,
    // from the top of the page) and the form's page number (1 on its first page).
    double Dpi() const { return m_dpi; }
    double CurrentY() const { return m_currentY; }
    int PageNumber() const { return m_pageNumber; }
    const TextMeasure& Measure() const;

    // The values the forms' formulas read.
    double PageFooterHeight() const;
    double PageFooterFrameWidth() const;
    double BandWidth() const { return PageWidth - LeftMargin - RightMargin; }
    // Height still free on the page at the current position: page length - bottom margin -
    // page footer height - current position - footer frame width (never negative).
    double RestOfPage() const;

    // Prepares the form at `dpi` into `store`: false when its before-print handler skipped it.
    bool Prepare(double dpi, PageStore& store);

private:
    friend class FormPass;
    std::vector<std::unique_ptr<ReportBand>> m_bands;
    double m_dpi = kNoPrinterDpi;
    double m_currentY = 0;
    int m_pageNumber = 0;
    std::unique_ptr<TextMeasure> m_measure;
};

} // namespace gui
