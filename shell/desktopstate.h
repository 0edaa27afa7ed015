#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QRect>
#include <QStringList>

#include "widgets/kit/placement.h"

// The main window's placement and panel states as kept in settings section "Desktop", the
// default layout of a first start, the proportional split between the two page controls, and
// the program's command line. Plain values; the main window applies them.

// "WindowState": the window-state record of widgets/kit/placement.h, whose first extra value
// (Extra1) is the upper panel's height.
// The form's limits that a stored placement must respect.
inline constexpr int kMainMinWidth = 780;
inline constexpr int kMainMinHeight = 520;
inline constexpr int kUpperMinHeight = 172;

// The record valid for the main window's minimum size, with an upper height at least its minimum
// and below the height.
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
