#include "gui/report/printerseam.h"

#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "gui/report/reportunits.h"

namespace gui {

double PassResolution(const PrinterSeam& printers)
{
    const std::optional<PrinterInfo> current = printers.CurrentPrinter();
    return current && current->Dpi > 0 ? current->Dpi : kNoPrinterDpi;
}

QStringList SystemPrinters::InstalledPrinters() const
{
    return QPrinterInfo::availablePrinterNames();
}

std::optional<PrinterInfo> SystemPrinters::CurrentPrinter() const
{
    const QStringList names = InstalledPrinters();
    if (names.isEmpty())
        return std::nullopt;
    QString name = m_chosen;
    if (name.isEmpty() || !names.contains(name))
        name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty() || !names.contains(name))
        name = names.front();
    PrinterInfo info;
    info.Name = name;
    const QPrinterInfo system = QPrinterInfo::printerInfo(name);
    if (system.isNull()) {
        info.CanOpen = false;
        info.Dpi = kNoPrinterDpi;
        return info;
    }
    QPrinter printer(system, QPrinter::HighResolution);
    info.CanOpen = printer.isValid();
    info.Dpi = printer.resolution() > 0 ? printer.resolution() : kNoPrinterDpi;
    info.ColorMode = printer.colorMode() == QPrinter::Color;
    info.Colors = info.ColorMode ? -1 : 2;
    return info;
}

bool SystemPrinters::Setup(QPrinter& printer, QWidget* parent)
{
    if (const std::optional<PrinterInfo> current = CurrentPrinter())
        printer.setPrinterName(current->Name);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    m_chosen = printer.printerName();
    return true;
}

} // namespace gui
