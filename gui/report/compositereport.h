#pragma once

#include <functional>
#include <vector>

#include <QPageSize>
#include <QString>

#include "gui/report/pageprint.h"
#include "gui/report/pagestore.h"
#include "gui/report/printerseam.h"

class QPrinter;
class QWidget;

namespace gui {

class PrinterSeam;
class ReportForm;

// A list of forms prepared one after another into one page store, each form starting a new
// page; printed on A4 through QPrinter.
class CompositeReport
{
public:
    // Raised at every preparation after the list has been emptied: the owner adds the forms.
    std::function<void(CompositeReport&)> AddReports;
    QPageSize Paper { QPageSize::A4 };
    QString JobTitle;

    void Add(ReportForm& form) { m_forms.push_back(&form); }
    const std::vector<ReportForm*>& Forms() const { return m_forms; }

    // Empties the list, raises AddReports and prepares every form at `dpi` into the page store
    // (replacing what it held). Answers the number of pages.
    int Prepare(double dpi);
    const PageStore& Pages() const { return m_pages; }

    // The printer set-up dialog for `printer` (A4, full page, the job title): false when the
    // user cancels it, which Cancelled() then tells until the next set-up.
    bool SetupPrinter(PrinterSeam& printers, QPrinter& printer, QWidget* parent);
    // The set-up dialog, then the pages prepared at the printer's resolution and printed. False
    // when the set-up was cancelled (nothing is printed) or the printer could not be started.
    bool Print(PrinterSeam& printers, QWidget* parent);
    // Draws the prepared pages onto a printer that is already set up, under the hourglass; a
    // print queue's silence past the hand-off's bound is said in `progress` (may be null), whose
    // cancel gives the print up.
    PrintOutcome PrintPages(QPrinter& printer, IProgress* progress = nullptr, const PrintHandOff& handOff = {}) const;
    bool Cancelled() const { return m_cancelled; }

private:
    std::vector<ReportForm*> m_forms;
    PageStore m_pages;
    bool m_cancelled = false;
};

} // namespace gui
