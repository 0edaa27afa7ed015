#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/colortable.h"
#include "outside/intervo/intervo.h"
#include "formats/quantpicture.h"
#include "study/reportitems/analysisitems.h"

class TResearch;

// What the ST and QT quantum reports print of a picked quantum, worked out from the study
// without any form: the texts of their tables and the pictures the analysis libraries fill.

// The scale caption of the quantum pictures: "%d мм/мВ, %d мм/сек", or with one decimal
// ("%1.1f") when the speed in tenths of mm/s is not a whole number of mm/s.
std::string QuantScaleText(int amplitudeMm, int speedTenthMm);

// The ST dynamics of a code of the ST library: 1-12 their texts, any other "Не определена".
std::string StDynamicsReportText(int code);
// The type of an ST episode: 1-4 their texts, any other "Неизвестно".
std::string StEpisodeTypeText(int type);

// One quantum of a pair of the ST quantum report as printed; "—" stands for a value that does not
// exist.
struct TStQuantPrint
{
    bool Present = false;
    std::int32_t Position = -1;
    TColor Color = 0;
    std::string Time;
    std::string HeartRate;
    // Per lead 1-3: ST shift and ST slope.
    std::array<std::string, 3> Shift;
    std::array<std::string, 3> Slope;
};

// One etalon + quantum pair of the ST quantum report. "Нулевой" stands for the zero etalon's time,
// "Нет кванта" for a missing quantum's. A quantum that holds no beat (its picture reads "Нет
// кванта") keeps its time and prints "—" for its heart rate, levels and dynamics, as a missing one.
struct TQuantPairPrint
{
    TStQuantPrint Etalon;
    TStQuantPrint Quant;
    // Per lead 1-3: the dynamics of the lead.
    std::array<std::string, 3> Dynamics;
};

// The pair `pair` of `study`: the etalon is the quantum at the pair's etalon position unless the
// pair was picked with the zero etalon (mode 0) or none; the pictures come from the study's ST
// library (zeroed first, empty without one). The dynamics with `showDynamics` come from the ST
// library against the etalon or the zero quantum, else from the ST episodes that hold the
// quantum.
TQuantPairPrint MakeQuantPairPrint(const TResearch& study, const TQuantPair& pair, bool showDynamics,
    TQuantPicture& etalonPicture, TQuantPicture& quantPicture);

// One QT quantum of the QT quantum report: its position, heart rate and nine intervals in ms
// (corrected ones from tenths of a sample), "—" in all ten for a quantum without measurement.
struct TQtQuantPrint
{
    bool HasQuant = false;
    std::int32_t Position = -1;
    TColor Color = 0;
    bool Marked = false; // the picture holds samples, so its marks are shown
    std::string Time;
    std::array<std::string, 10> Values; // heart rate, RR, QT, QTc, JT, JTc, QTm, QTmc, RTm, RTmc
};

// The marks of a QT picture: "Q", "R", "J", "Tm", "T" with their alignments.
struct TQtMarkName
{
    const char* Text;
    std::int32_t Align;
};
inline constexpr std::array<TQtMarkName, TQtQuantPicture::MarkCount> QtMarkNames { { { "Q", -1 }, { "R", 0 },
    { "J", -1 }, { "Tm", 1 }, { "T", -1 } } };

TQtQuantPrint MakeQtQuantPrint(const TResearch& study, const TQuantPair& pair, TQtQuantPicture& picture);
