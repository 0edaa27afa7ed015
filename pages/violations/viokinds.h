#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The violation kinds of the violations page: the 19 groups into which the page sorts the rhythm
// event types, in the order of its kinds grid, its menus and its trend series. Quadrigeminy
// follows trigeminy of its group, and the undetermined events come last, although their types are
// numerically elsewhere. Kinds 0-5 are ventricular, 6-11 supraventricular; 3-5 and 9-11 live in
// the study's group-event list, 16 and 17 in its tachycardia/bradycardia list, the others in its
// single-event list. Fixed tables, built at compile time.

namespace vio {

inline constexpr int kKindCount = 19;
inline constexpr int kNoKindType = 514; // the type of "no kind": no kind has it
inline constexpr int kTableKinds = 13; // kinds 0-12 have a column in the hourly table
inline constexpr int kSeriesCount = 20; // trend series: 0 heart rate, k = kind k - 1

struct TKindInfo
{
    std::int16_t Type = 0;
    std::string_view LongName; // header, menus, trend titles, drop hint
    std::string_view ShortName; // kinds grid, the kind box
    std::string_view MenuSuffix; // of the popup menus' item names
};

extern const std::array<TKindInfo, kKindCount> Kinds;

// The event type of a kind; kNoKindType outside 0..18.
int KindToType(int kind);
// The kind of an event type; -1 for a type of no kind.
int TypeToKind(int type);
// Series 1..19 are kinds 0..18; -1 otherwise.
int SeriesToKind(int series);
// The event type of a series; kNoKindType for the heart-rate series and outside 0..19.
int SeriesToType(int series);

} // namespace vio
