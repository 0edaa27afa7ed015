#pragma once

// Stretches of the synthetic recordings of tools/ecgsynth on which the NN rule once went wrong, with
// what it must do on each. A change of the rule is judged against all of them at once. Each row
// names the generator's scenario, seed and the second of its 24 hours where its intervals begin
// (the beat before the first of them; `ecgsynth --scenario <name> --seed <n>`, whose planned beats
// give the row's intervals to the millisecond), so that a row can be looked at again in its
// recording or its neighbourhood taken in.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hevratest {

// Of the intervals [From, To) (counted from 1), how many the rule keeps.
struct KeptCount
{
    std::size_t From, To;
    std::ptrdiff_t Kept;
};

struct RecordedStretch
{
    const char* Scenario;
    int Seed;
    int Second;
    // The intervals in ms as the rhythm analysis read them; 0 where an event of the rhythm analysis
    // covers the interval (a beat of another kind, an extrasystole).
    std::vector<std::int32_t> Ms;
    // The intervals (from 1) the rhythm analysis put a pause event on: the rule sees the mark, not
    // the interval, and is not asked about them.
    std::vector<std::size_t> PauseEvents;
    // Where Counts is empty, exactly these intervals (from 1) are left out and every other one is
    // kept.
    std::vector<std::size_t> LeftOut;
    // Otherwise only the numbers of intervals kept over these ranges are known to be right.
    std::vector<KeptCount> Counts;
};

inline const std::vector<RecordedStretch>& RecordedStretches()
{
    static const std::vector<RecordedStretch> rows {
        // A focus fires every fourth beat over a breath that swings the cycle by some 50 ms: in the
        // breath's fast phase one of its pauses, 824 ms between 660 and 676, rises 28 % above the
        // wave through the intervals about it but only 12 % above the cycle around, which the
        // intervals of the slow phase lift. Between two pauses of the focus, so far above its
        // wave, it is the focus's.
        { "blocked-apb-4", 1, 13554,
            { 664, 628, 656, 936, 740, 688, 640, 852, 708, 748, 708, 848, 640, 684, 740, 944, 652, 636, 684, 964, 712,
                668, 636, 876, 740, 736, 660, 824, 676, 736, 744, 888, 636, 664, 724, 984, 676, 636, 656, 944, 744, 684,
                636, 856, 728, 744, 696, 840, 656, 720, 740, 924, 648, 648, 692, 972 },
            {}, { 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56 }, {} },
        // A focus fires every fifth beat while the sinus node slows from about 600 to 1,000 ms within
        // a minute, the breath swinging the cycle by some 60 ms: the node may resume at a cycle
        // longer than the one before the pause by more than the pause's excess over it (672, 896,
        // 796). Between two pauses of the focus such a pause still stands out; found only every
        // tenth beat, the pauses left no focus to see and the node's slowing passed them for its
        // own. The generator's intervals begin at the 21st; the twenty before them, a rhythm at
        // about 630 ms, are not its intervals at that second.
        { "blocked-apb-5", 3, 37470,
            { 612, 640, 668, 652, 604, 588, 620, 660, 672, 636, 596, 584, 628, 664, 660, 620, 588, 600, 648, 676, 580,
                656, 688, 608, 568, 616, 680, 652, 584, 584, 668, 712, 840, 636, 720, 744, 672, 896, 796, 744, 708, 776,
                1080, 740, 788, 868, 792, 1032, 912, 816, 824, 936, 1112, 888, 968, 864, 908, 1268, 884, 996, 940, 916,
                1348, 924, 1024, 972, 980, 1368, 960, 1072 },
            {}, { 33, 38, 43, 48, 53, 58, 63, 68 }, {} },
        // The node slows from 600 to 1,100 ms as a focus fires every third beat, its first pauses
        // less above the rhythm after them the nearer they lie to the run's start (848 before 720,
        // 828 before 724), and at the end of a stretch asked alone (1,188, 1,308): from the run's
        // clear pauses its others are found one by one.
        { "blocked-apb-3", 3, 37463,
            { 604, 568, 616, 684, 644, 576, 584, 656, 684, 612, 576, 848, 720, 660, 828, 724, 756, 888, 720, 812, 980,
                728, 824, 1068, 760, 844, 1116, 796, 892, 1164, 836, 944, 1136, 892, 980, 1140, 968, 972, 1188, 1028,
                908, 1308, 984 },
            {}, { 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42 }, {} },
        // A focus fires at random, two to twenty beats apart, while the sinus node slows from 650 to
        // 1,100 ms within a minute, the rhythm analysis's pause event on one pause: added up, the
        // node beats slower after the pauses than before them, as after a vagal surge, but it
        // slowed as much over the beats before them; its slowing is not theirs. The pauses are left
        // out, every other interval kept; the vagal surges, the node slowing at its pauses, keep
        // theirs (APauseTheNodeMakesStaysInTheSeries).
        { "blocked-apb-random", 1, 84777,
            { 644, 624, 616, 656, 668, 656, 636, 608, 632, 668, 672, 644, 616, 608, 644, 664, 664, 636, 616, 628, 672,
                692, 672, 652, 1032, 736, 744, 712, 700, 736, 784, 792, 740, 1176, 840, 824, 780, 1276, 892, 848, 824,
                884, 1420, 880, 1392, 972, 924, 900, 1508, 964, 940, 992, 1008, 952, 984, 1040, 1004, 972, 1040, 1048,
                988, 1020, 1064, 1552, 1052, 1096, 1016, 1032, 1112, 1044, 1040, 1096, 1072, 1036, 1112, 1092, 1048,
                1116, 1104, 1044, 1104, 1124, 1060, 1736, 1072, 1076, 1144, 1068, 1700, 1120, 1060, 1144, 1096, 1092,
                1152, 1092, 1100, 1176, 1096, 1724, 1128, 1652, 1168, 1092, 1116, 1156, 1072, 1140, 1140, 1080, 1136,
                1140, 1072, 1132, 1152, 1080, 1136, 1156, 1092, 1120, 1164, 1096, 1120 },
            { 100 }, { 25, 34, 38, 43, 45, 49, 64, 84, 89, 102 }, {} },
        // Fibrillation that the rhythm analysis did not name, broken by its extrasystole events:
        // its longest intervals stand out from the intervals beside them as a sinus pause does, but
        // read with the rest they zigzag. A pause the series keeps is one of the rhythm's own
        // intervals, so the rhythm is judged with it; set aside, it took the largest turns out of
        // the stretch and the rest passed for a breath. A steady sinus rhythm put before it, 40
        // intervals of 580-596 ms, keeps its intervals but for the margin of the irregular stretch.
        { "paroxysmal-af", 2, 29280,
            { 580, 584, 588, 592, 596, 580, 584, 588, 592, 596, 580, 584, 588, 592, 596, 580, 584, 588, 592, 596, 580,
                584, 588, 592, 596, 580, 584, 588, 592, 596, 580, 584, 588, 592, 596, 580, 584, 588, 592, 596, 0, 0, 0,
                632, 332, 536, 808, 628, 516, 488, 392, 332, 356, 492, 420, 456, 488, 408, 652, 444, 704, 352, 524, 584,
                472, 496, 664, 656, 740, 492, 472, 556, 520, 508, 556, 580, 0, 0, 512, 0, 0, 492, 512, 560, 0, 0, 0 },
            {}, {}, { { 1, 41, 37 }, { 41, 88, 0 } } },
    };
    return rows;
}

} // namespace hevratest
