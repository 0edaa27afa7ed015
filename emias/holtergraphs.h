#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QString>

#include "render/trend/trendpicture.h"

struct TJsonBridge;

// The trends of the ECG findings graphs of the EMIAS document: one value series of the whole
// study per picture, 720 pixels wide, one value per plot column. The series are worked out here
// (through the trend fill the trends page and the comparative report share) so that the values
// can be checked apart from the pictures that TJsonCreator paints from them.
namespace emias {

inline constexpr int GraphWidth = 720;
inline constexpr int PulseTrendHeight = 192;
inline constexpr int TrendHeight = 144;

// Samples per column of a study of `studyLength` samples: the length over 720 columns rounded to
// whole seconds (multiples of 250), 2500 when that gives 0.
std::int32_t GraphTrendPeriod(std::int32_t studyLength);

// One trend ready to paint: the series (values, kind, colour, reference lines, range) and the
// captions of the picture.
struct TGraphTrend
{
    TTrendDesc Series { false };
    QString LeftCaption;
    QString RightCaption;
    int Height = TrendHeight;
};

// The series of `columns` values, or null when the trend has no picture: an event code outside
// the export's table or without events, an ST kind outside 1-6 or whose lead the study lacks, a
// QT kind outside 1-10. A bridge without a study gives null.
std::unique_ptr<TGraphTrend> PulseTrend(const TJsonBridge& bridge, int columns);
std::unique_ptr<TGraphTrend> EventTrend(const TJsonBridge& bridge, std::int32_t code, int columns);
// Kinds 1-3: ST shift of leads 1-3; 4-6: ST slope of leads 1-3.
std::unique_ptr<TGraphTrend> StTrend(const TJsonBridge& bridge, std::int32_t kind, int columns);
// Kinds 1-10: QT, QTc, RT, RTc, JT, JTc, QTm, QTmc, RTm, RTmc.
std::unique_ptr<TGraphTrend> QtTrend(const TJsonBridge& bridge, std::int32_t kind, int columns);

// The colour-table entry of an event code's trend; -1 for a code the export draws no trend of.
int EventTrendColorEntry(std::int32_t code);

// The end of the title of the tachycardia and bradycardia examples from the included episodes:
// "тахикардии и брадикардии", "тахикардии", "брадикардии", or empty when neither is included.
std::string TachyBradyTitleSuffix(const TJsonBridge& bridge);

} // namespace emias
