#pragma once

#include <optional>

#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

namespace gui {

// What the report framework knows of a printer.
struct PrinterInfo
{
    QString Name;
    double Dpi = 0; // horizontal dots per inch
    bool ColorMode = false; // the printer's colour mode is colour
    // How many colours it prints: negative for more than can be counted, 0 to 3 for a printer
    // without colour.
    int Colors = -1;
    // False when the printer "cannot be opened": the system does not describe it, or a printer
    // object on it is not valid.
    bool CanOpen = true;

    bool SupportsColor() const { return Colors < 0 || Colors >= 4; }
};

// The printers of the system, behind one interface so that tests stand in printers of any
// resolution and colour, and none.
class PrinterSeam
{
public:
    virtual ~PrinterSeam() = default;

    virtual QStringList InstalledPrinters() const = 0;
    // The system's default printer, else the first one installed; none without printers.
    virtual std::optional<PrinterInfo> CurrentPrinter() const = 0;
    // Sets `printer` up for the current printer, A4, and shows the printer set-up dialog:
    // false when the user cancels. The chosen printer is kept as the current one.
    virtual bool Setup(QPrinter& printer, QWidget* parent) = 0;
};

// The resolution of a preparation pass: the current printer's, or 300 dpi without a printer.
double PassResolution(const PrinterSeam& printers);

// The printers of the system through Qt's print support (CUPS).
class SystemPrinters : public PrinterSeam
{
public:
    QStringList InstalledPrinters() const override;
    std::optional<PrinterInfo> CurrentPrinter() const override;
    bool Setup(QPrinter& printer, QWidget* parent) override;

private:
    QString m_chosen;
};

} // namespace gui
