/*
 * Gathers forms afresh, lays them out in one page store and draws the stored pages on a printer.
 * Print depends on its order: set-up comes first because Prepare lays out at the printer's
 * resolution. PrintPages then draws only what Prepare stored.
 */
#include "gui/report/compositereport.h"

#include <QPrinter>

#include "gui/report/printerseam.h"
#include "gui/report/reportform.h"

namespace gui {

int CompositeReport::Prepare(double dpi)
{
    // Forms added before this call are dropped, so without AddReports no form is prepared.
    m_forms.clear();
    if (AddReports)
        AddReports(*this);
    m_pages.Clear();
    for (ReportForm* form : m_forms)
        form->Prepare(dpi, m_pages);
    return m_pages.PageCount();
}

bool CompositeReport::SetupPrinter(PrinterSeam& printers, QPrinter& printer, QWidget* parent)
{
    m_cancelled = false;
    printer.setPageSize(Paper);
    printer.setFullPage(true);
    printer.setDocName(JobTitle);
    if (!printers.Setup(printer, parent)) {
        m_cancelled = true;
        return false;
    }
    // Repeated so that full page holds whatever the set-up did to the printer.
    printer.setFullPage(true);
    return true;
}

bool CompositeReport::Print(PrinterSeam& printers, QWidget* parent)
{
    const std::shared_ptr<QPrinter> made = printers.NewPrinter();
    if (made == nullptr || !SetupPrinter(printers, *made, parent))
        return false;
    QPrinter& printer = *made;
    Prepare(printer.resolution());
    // Every outcome but Printed answers false.
    return PrintPages(printer, nullptr, printers.HandOff()) == PrintOutcome::Printed;
}

PrintOutcome CompositeReport::PrintPages(QPrinter& printer, IProgress* progress, const PrintHandOff& handOff) const
{
    return PrintPageStore(m_pages, printer, progress, PrintWindow::WhenSilent, handOff).Outcome;
}

} // namespace gui
