#pragma once

#include <array>

#include <QString>

// The averaging of a trend page: an item of its combo box and, for "Произвольное", the seconds
// of its edit; the automatic averaging spreads the study over the plot's width in pixels.
struct TTrendAveraging
{
    static constexpr int OneMinute = 0; // "1 минута"
    static constexpr int TwoMinutes = 1; // "2 минуты"
    static constexpr int Automatic = 2; // "Автоматическое"
    static constexpr int Custom = 3; // "Произвольное"
    static constexpr int ByQuanta = 4; // the ST and QT pages' "По квантам": one value per quantum

    int Item = TwoMinutes;
    double Seconds = 120; // the edit's value, 10..3600
    int PlotWidth = 0; // pixels
    int QuantCount = 0; // ByQuanta: the quanta of the study
};

// The interval P in samples and the interval count N of a study of `length` samples:
//   "1 минута" 15000 and ceil(L / 15000); "2 минуты" 30000 and ceil(L / 30000);
//   automatic RoundToMultiple(L / W, 250) (2500 when that is 0) and W;
//   custom 250 x the whole seconds and ceil(L / P);
//   by quanta RoundToMultiple(L / Q, 250) (2500 when that is 0) and Q, the quantum count (8 when
//   there are none).
int TrendPeriodOf(const TTrendAveraging& averaging, int length);
int TrendCountOf(const TTrendAveraging& averaging, int length);

// The items of the quantum filter: a quantum is taken when its quality level is at least the index.
const std::array<QString, 6>& TrendFilterTexts();
