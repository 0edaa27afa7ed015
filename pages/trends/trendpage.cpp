/*
 * Holds the trends page's arithmetic and texts as free functions that keep no state between calls.
 * They turn a click or pointer position into a sample or a hint, choose captions that fit the
 * panel, and carry the scroll position over a change of the value count.
 */
#include "pages/trends/trendpage.h"

#include <algorithm>

#include "foundation/textutils.h"
#include "render/trend/trendkinds.h"
#include "core/format.h"
#include "gui/qtext.h"
#include "study/recognize/events/violatelists.h"
#include "study/signal/timebase.h"

namespace {

using gui::Qs;

} // namespace

int TrendStep(int studyLength, int count)
{
    // A length of 1500000 with 300 values gives 5000, already a multiple of 250. A zero step would
    // stop the keys from moving and empty the click search, hence the fallback.
    const int step = count > 0 ? RoundToMultiple(studyLength / count, 250) : 0;
    return step != 0 ? step : 2500;
}

std::int32_t TrendClickTarget(const TViolateLists& events, int kind, std::int32_t p, int step)
{
    const int type = KindToEventType(kind);
    if (type < 0)
        return p;
    // The 64-bit counter keeps p + step from overflowing near the end of the 32-bit range.
    for (std::int64_t sample = p; sample < static_cast<std::int64_t>(p) + step; ++sample) {
        const std::int32_t combined = events.FindViolateIndex(static_cast<std::int32_t>(sample));
        if (combined < 0)
            continue;
        // The combined index is split into a list and a place in it; a sample whose index does not
        // resolve is passed over and the search goes on.
        const std::vector<TViolate>* list = events.List(events.ListOfCombined(combined));
        const std::int32_t at = events.ListIndexOfCombined(combined);
        if (list == nullptr || at < 0 || at >= static_cast<std::int32_t>(list->size()))
            continue;
        const TViolate& event = (*list)[static_cast<std::size_t>(at)];
        // The middle may lie outside the column: an event from 1000 to 5000 gives 3000 even for a
        // step of 250. The sum is 64-bit because two large positions can exceed 32 bits.
        if (event.Type == type)
            return static_cast<std::int32_t>((static_cast<std::int64_t>(event.Start) + event.End) / 2);
    }
    return p;
}

QString TrendPointerHint(int kind, const render::TBufferedPicture::THit& hit, double valueScale, const TTimeBase& study)
{
    if (hit.Sample < 0)
        return {};
    std::string text = "|Позиция указателя: " + core::FormatDateTime("ddddd tt", SampleToDateTime(study, hit.Sample));
    const int v = hit.Value;
    // A kind that meets no branch keeps the position alone. Kind 21 is held in tenths and cut, so
    // 487 shows 48; signal units are divided by the scale, so 150 at a scale of 100 is one and a
    // half millivolts.
    if (kind == 0 || kind == 53)
        text += core::Format("     Значение: %d уд/мин", v);
    else if (kind == 21)
        text += core::Format("     Значение: %d мс", v / 10);
    else if (kind == 1 || kind == 20 || kind == 22 || kind == 25 || kind == 26 || (kind >= 33 && kind <= 43))
        text += core::Format("     Значение: %d мс", v);
    else if (kind == 23)
        text += core::Format("     Значение: %d", v);
    else if (kind == 24)
        text += core::Format("     Значение: %d%%", v);
    else if (KindInSignalUnits(kind))
        text += core::Format("     Значение: %1.2f мВ", v / valueScale);
    else if (kind == 44 || kind == 45)
        text += core::Format("     Значение: %d мс2", v);
    else if (kind >= 49 && kind <= 52)
        text += core::Format("     Значение: %d мм рт.ст", v);
    else if (kind == 54)
        text += core::Format("     Значение: %d усл.ед", v);
    else if (KindToEventType(kind) >= 0 && hit.Hit)
        text += core::Format("     Событий в интервале: %d", v);
    return Qs(text);
}

std::array<QString, 3> TrendPanelCaptions(int panelWidth)
{
    // A panel of 195 pixels leaves 179 and gets the short captions; 196 leaves 180 and gets the
    // full ones.
    if (panelWidth - 16 < 180)
        return { QStringLiteral("Гистограмма распределен…"), QStringLiteral("Диапазонов гистогра…"),
            QStringLiteral("Показать числовые значен…") };
    return { QStringLiteral("Гистограмма распределения"), QStringLiteral("Диапазонов гистограммы"),
        QStringLiteral("Показать числовые значения") };
}

QString TrendSliderHint(int position, int minimum, int maximum)
{
    const int span = maximum - minimum;
    // Position 30 in the range 20 to 60 gives 10 * 100 / 40 = 25; an empty range gives 0 instead
    // of a division by zero.
    return Qs(core::Format("%d%%|", span != 0 ? (position - minimum) * 100 / span : 0));
}

int TrendMeanSeconds(int item, int heldSeconds, int period)
{
    switch (item) {
    case 0:
        return 60;
    case 1:
        return 120;
    case 2:
        return period / 250;
    default:
        return heldSeconds;
    }
}

TTrendScroll TrendScrollAfter(int oldPosition, int oldMaximum, int count, int visible, bool hasRows)
{
    TTrendScroll scroll;
    scroll.Enabled = visible < count && hasRows;
    // A disabled bar goes back with position, maximum and page all 0.
    if (!scroll.Enabled)
        return scroll;
    // Position 200 of an old maximum of 1000 becomes 100 when the count is 500. With 100 visible,
    // the limit below is 400.
    std::int64_t position = oldMaximum > 0 ? static_cast<std::int64_t>(oldPosition) * count / oldMaximum : 0;
    if (position + visible >= count)
        position = count - visible;
    scroll.Position = static_cast<int>(std::max<std::int64_t>(position, 0));
    scroll.Maximum = count;
    scroll.Page = visible;
    return scroll;
}
