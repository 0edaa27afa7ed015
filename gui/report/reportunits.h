#pragma once

// Report geometry is kept in tenths of a millimetre, the engine's native unit, so that a page has
// one layout whatever the device it is drawn on. Forms laid out on a screen give some sizes in
// design pixels of 1/96 inch. A preparation pass draws at one device resolution R (dots per inch).
namespace gui {

inline constexpr double kNativePerInch = 254.0;
inline constexpr double kDesignDpi = 96.0;
// The resolution of a pass when no printer is installed.
inline constexpr double kNoPrinterDpi = 300.0;

constexpr double FromDesign(double designPixels)
{
    return designPixels * kNativePerInch / kDesignDpi;
}

constexpr double ToDevice(double native, double dpi)
{
    return native * dpi / kNativePerInch;
}

constexpr double FromDevice(double devicePixels, double dpi)
{
    return devicePixels * kNativePerInch / dpi;
}

// A4 portrait in native units.
inline constexpr double kA4Width = 2100.0;
inline constexpr double kA4Height = 2970.0;

} // namespace gui
