/*
 * Turns the chosen averaging into a period in samples and a number of intervals. The two functions
 * call each other without looping: the period needs the count only for ByQuanta, whose count never
 * asks for the period.
 */
#include "widgets/pagepieces/trendaveraging.h"

#include <algorithm>

#include "foundation/textutils.h"

namespace {

int CeilDiv(int length, int period)
{
    // Rounds up, in 64 bits so that the sum cannot overflow: 30001 samples by 15000 give 45000 /
    // 15000 = 3.
    return period > 0 ? static_cast<int>((static_cast<long long>(std::max(length, 0)) + period - 1) / period) : 0;
}

} // namespace

int TrendPeriodOf(const TTrendAveraging& averaging, int length)
{
    switch (averaging.Item) {
    case TTrendAveraging::OneMinute:
        return 15000;
    case TTrendAveraging::TwoMinutes:
        return 30000;
    case TTrendAveraging::Automatic:
    case TTrendAveraging::ByQuanta: {
        const int columns = averaging.Item == TTrendAveraging::Automatic ? std::max(averaging.PlotWidth, 1)
                                                                         : TrendCountOf(averaging, length);
        // `columns` is at least 1 on both branches, so the division is defined.
        const int period = RoundToMultiple(length / columns, 250);
        return period != 0 ? period : 2500;
    }
    default:
        // Fractions of a second are dropped: 12.7 gives 12 x 250 = 3000. Below one second the
        // period is 0, for which CeilDiv returns 0.
        return 250 * static_cast<int>(std::clamp(averaging.Seconds, 0.0, 3600.0 * 24));
    }
}

int TrendCountOf(const TTrendAveraging& averaging, int length)
{
    if (averaging.Item == TTrendAveraging::Automatic)
        return std::max(averaging.PlotWidth, 0);
    if (averaging.Item == TTrendAveraging::ByQuanta)
        return averaging.QuantCount > 0 ? averaging.QuantCount : 8;
    return CeilDiv(length, TrendPeriodOf(averaging, length));
}

const std::array<QString, 6>& TrendFilterTexts()
{
    static const std::array<QString, 6> texts { QStringLiteral("Показать все кванты"),
        QStringLiteral("Более 1 комплекса"), QStringLiteral("2 и более комплексов подряд"),
        QStringLiteral("3 и более комплексов подряд"), QStringLiteral("4 и более комплексов подряд"),
        QStringLiteral("Более 4 комплексов подряд") };
    return texts;
}
