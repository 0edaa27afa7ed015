#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QRect>
#include <QStringList>

// The main window's placement and panel states as kept in settings section "Desktop", the
// default layout of a first start, the proportional split between the two page controls, and
// the program's command line. Plain values; the main window applies them.

// "WindowState", 32 bytes, little-endian int32: left, top, width, height of the restored window,
// window state (0 normal, 1 minimised, 2 maximised), upper panel height; 8 reserved zero bytes.
inline constexpr std::size_t kWindowStateSize = 32;

struct TWindowStateRecord
{
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t State = 0;
    int32_t UpperHeight = 0;
};

std::array<uint8_t, kWindowStateSize> EncodeWindowState(const TWindowStateRecord& record);
// Nothing for a value of any other size.
std::optional<TWindowStateRecord> DecodeWindowState(std::span<const uint8_t> bytes);

// The form's limits that a stored placement must respect.
inline constexpr int kMainMinWidth = 780;
inline constexpr int kMainMinHeight = 520;
inline constexpr int kUpperMinHeight = 172;

// Height and width at least the minimums, upper height at least its minimum and below the height,
// window state 0..2.
bool IsWindowStateValid(const TWindowStateRecord& record);

// "Collapsed", 64 bytes: one flag (1 collapsed) for each of the 31 collapsible panels of the pages
// in page order, then zeros.
inline constexpr std::size_t kCollapsedSize = 64;
inline constexpr int kCollapsiblePanelCount = 31;
// Panels per page in tab order: navigator, complexes, violations, episodes, HRV, ST, QT, trends,
// ECG, conclusion.
inline constexpr std::array<int, 10> kCollapsiblePerPage = { 3, 3, 3, 2, 5, 4, 5, 2, 3, 1 };
// Index of a page's first flag.
int FirstCollapsedFlag(int page);

// The first-start layout on a screen: the window covers the work area with its top 1 pixel above
// it and 2 pixels higher; the upper panel takes half the client area between tool bar and status
// bar, less 14 on a 768-pixel-high screen, 26 on a 1024-pixel one, else the screen height x 0.025
// rounded half up, plus 1.
QRect DefaultWindowRect(const QRect& workArea);
int DefaultUpperHeight(int clientHeight, int toolBarHeight, int statusBarHeight, int screenHeight);

// The height the upper panel should have, kept as a real number so that the split keeps its
// proportion when the window is resized.
class TSplitRatio
{
public:
    double StoredUpperHeight() const { return m_stored; }
    int UpperHeight() const { return static_cast<int>(m_stored); } // truncated

    void Set(double height) { m_stored = height; }
    // Before the window's height changes from `current` to `next`: the stored height follows the
    // ratio when it is above the minimum or the window grows; it never falls below the minimum.
    void WindowResizing(int next, int current);

private:
    double m_stored = kUpperMinHeight;
};

// The command line after the program name: a file to open and whether to ask for the patient
// data ("-d" in any letter case as the second argument).
struct TStartArguments
{
    QString FilePath; // empty: none
    bool AskPatientData = false;
};
TStartArguments ParseStartArguments(const QStringList& arguments); // without the program name
