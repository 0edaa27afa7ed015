#pragma once

#include <array>
#include <cstdint>

#include <QString>

#include "foundation/colortable.h"

class TResearch;
class TSumReportItems;
class TTrendDesc;

// The 55 trend kinds of the trends page, fixed in number and order: a kind is its index 0..54
// everywhere (tree leaf, grid row, value series, export column). Its bit in the study's stored
// selection mask is another number, reached only through TSumReportItems.
//
// Every text of the tables has a short and a long part split by ShortHint and LongHint
// (gui/hinttext.h):
//   TrendGroupTexts    folder | sub-folder of the group in the tree ("|": no folder)
//   TrendKindNames     graph title | tree leaf
//   TrendColumnTitles  the two header lines of the export column
inline constexpr int TrendKindCount = 55;
inline constexpr int TrendGroupCount = 9;

const std::array<QString, TrendGroupCount>& TrendGroupTexts();
const std::array<QString, TrendKindCount>& TrendKindNames();
const std::array<QString, TrendKindCount>& TrendColumnTitles();

// The group 0..8 of a kind; 0 outside 0..54.
int KindGroup(int kind);
// The lead 0..2 of the per-lead kinds (ST shift 27-29, ST slope 30-32, T amplitude 46-48); -1 for
// every other value.
int KindLead(int kind);
// The rhythm-event type of kinds 2-19; -1 otherwise.
int KindToEventType(int kind);
// The kind of an event type; -1 for a type without one (269, 273-275, 514-518, ...).
int EventTypeToKind(int type);

// How a kind's value series is drawn.
struct TTrendKindStyle
{
    std::uint8_t Kind = 1; // TTrendDesc::Kind: 0 curve, 1 columns, 2 signed columns
    bool HasRange = false; // the series keeps a minimum and a maximum per interval (kinds 1, 20)
    int Divisor = 1; // kind 21: tenths of a millisecond
    bool Gaps = false; // TTrendDesc::Gaps: the variability kinds (20-26) bridge no interval left out
    int ColorEntry = 19; // entry of the colour table
};
TTrendKindStyle TrendKindStyle(int kind);
// Sets the series' Kind, Divisor, Gaps and Color of the kind (HasRange is fixed when the series is made).
void ApplyTrendKindStyle(TTrendDesc& series, int kind, const TColorTable& colors = ColorTable());

// Kinds whose values are signal units (ST shift and slope, T amplitude), shown in millivolts.
bool KindInSignalUnits(int kind);

// Signal units per millivolt of a signal of `adcBits`: 100 x 2^(bits - 10) (100 at 10 bits, 400 at
// 12, 50 at 9).
double TrendValueScale(int adcBits);
// How many bits a signal of `adcBits` resolves beyond 10: a level held at 10-bit resolution (0.01
// mV units) is shifted left by it (right when negative) to reach the signal's units.
int SignalAdcShift(int adcBits);

// Which kinds and groups the open study offers data for.
struct TTrendAvailability
{
    std::array<bool, TrendKindCount> Kinds {};
    std::array<bool, TrendGroupCount> Groups {};
};

// Beat kinds (0, 1, 20-26; groups 0, 1, 3) need a complex; event kinds (2-19) an event of their
// type in the single, group or tachycardia/bradycardia list (group 2 with the first one); ST kinds
// (27-32) ST quanta and enough ECG leads for their lead (groups 4, 5 with ST quanta alone); QT
// kinds (33-45) QT quanta, T amplitude (46-48) QT quanta and the lead (groups 6, 7 with QT quanta
// alone); blood-pressure kinds (49-54, group 8) a measurement.
TTrendAvailability FindAvailableKinds(const TResearch& study);

// A kind is shown, computed and exported when it is available and selected in the study's mask.
bool KindShown(const TTrendAvailability& available, const TSumReportItems& selection, int kind);
