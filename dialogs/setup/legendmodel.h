#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

// The colour legend's rules, without widgets: the constant groups of colour entries, which groups
// the short legend shows for the pages in view, the lines of a list, and the window's sizes.

struct TLegendEntry
{
    int Entry; // colour-table entry
    const char* Name;
};

struct TLegendGroup
{
    const char* Title;
    std::span<const TLegendEntry> Entries;
};

// The groups G1-G10, G1 at index 0.
enum TLegendGroupId : int
{
    G1, // base rhythm
    G2, // ECG marks
    G3, // rhythm variability
    G4, // rhythmogram
    G5,
    G6,
    G7, // spectral analysis
    G8, // ST dynamics
    G9, // quantum colours
    G10, // correlation and regression
};
const std::array<TLegendGroup, 10>& LegendGroups();

// A header line's mark; no colour entry has it.
inline constexpr int kLegendHeaderMark = 68;

struct TLegendLine
{
    int Mark; // kLegendHeaderMark for a group's header, else the colour-table entry
    std::string Text;
};

// Each group as its header line followed by one line per entry.
std::vector<TLegendLine> LegendLines(const std::vector<TLegendGroupId>& groups);

// What the legend shows for the pages in view: the upper page (0 navigator, 1 complexes,
// 2 violations, 3 episodes, 4 variability, 5 ST, 6 QT, 7 trends) with its sub-page, the lower page
// (0 ECG, 1 conclusion), and whether the study holds an ECG (false without a study).
struct TLegendView
{
    int UpperPage = 0;
    int UpperSubPage = -1;
    int LowerPage = 0;
    bool HasEcg = false;
};
std::vector<TLegendGroupId> ShortLegendGroups(const TLegendView& view);
// The full legend: G1 and G2 in the first list, G3, G8, G9 and G10 in the second.
std::vector<TLegendGroupId> FullLegendGroups(bool second);

// The window's geometry for lists of the given line counts (the second list absent when
// `secondLines` is negative): each list as tall as its lines, the box around them, the client
// area and the Ok button's top.
struct TLegendLayout
{
    static constexpr int kItemHeight = 13;
    static constexpr int kListWidth = 234;

    int FirstHeight = 0;
    int SecondHeight = 0;
    int BoxWidth = 0;
    int BoxHeight = 0;
    int ClientWidth = 0;
    int ClientHeight = 0;
    int ButtonTop = 0;
};
TLegendLayout LegendLayout(int firstLines, int secondLines);
