#pragma once

#include <optional>

#include <QStringList>

#include "gui/report/printerseam.h"

namespace benchprint {

// A workstation without printers: reports prepare at the engine's own resolution, as on most
// Linux machines.
class NoPrinters : public gui::PrinterSeam
{
public:
    QStringList InstalledPrinters() const override { return {}; }
    std::optional<gui::PrinterInfo> CurrentPrinter() const override { return std::nullopt; }
    bool Setup(QPrinter&, QWidget*) override { return false; }
};

} // namespace benchprint
