/*
 * Lays the items of each row out on a strip of pixels and answers questions about the pointer from
 * the same layout. Rebuild walks the items once and fills, per row, a map from pixel to item
 * index, a count and an image; painting and hit testing then read the map. Geometry has to be set
 * first, and since setting it empties the maps, a rebuild must follow before the strips show
 * anything. The maps hold indexes, not items, so each use looks the index up in the study again.
 */
#include "pages/navigator/navstrips.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QPainter>

#include "foundation/colortable.h"
#include "gui/paint/colormath.h"
#include "core/format.h"
#include "study/recognize/events/violatelists.h"
#include "study/research/research.h"

namespace {

constexpr int kReach = 3; // pixels beside a tick that still hit it

// Halves go towards positive infinity: 2.5 gives 3 and -2.5 gives -2, whereas std::round would
// give -3.
int roundHalfUp(double value)
{
    return static_cast<int>(std::floor(value + 0.5));
}

std::string momentText(const TTimeBase& base, std::int32_t sample)
{
    return core::FormatDateTime("ddddd tt", SampleToDateTime(base, sample));
}

} // namespace

TNavStrips::TNavStrips(const TResearch& study)
    : m_study(study)
{
    // Leaves every row with a map and an image of one pixel, so painting and hit testing have
    // something to index before the real column widths arrive.
    SetGeometry(0, 0, 0, 0);
}

void TNavStrips::SetGeometry(int column0Width, int column1Width, int column2Width, int rowHeight)
{
    // At least one pixel each way, so that every row keeps a map to count and hit test in.
    m_width = std::max(column2Width - 4, 1);
    m_height = std::max(rowHeight - 4, 1);
    // The right end is the x of the map's last pixel. With columns of 100, 50 and 304 the map has
    // 300 pixels, the scale runs from 154 to 453, and x - m_scaleLeft covers 0 to 299. Changing
    // one of the constants 4 and 5 alone would break that match.
    m_scaleLeft = column0Width + column1Width + 4;
    m_scaleRight = m_scaleLeft + column2Width - 5;
    for (int row = 0; row < NavRowCount; ++row) {
        // A new QImage has undefined contents and the map names no item, while the counts keep
        // their former values; Rebuild brings all three into agreement.
        m_images[static_cast<std::size_t>(row)] = QImage(m_width, m_height, QImage::Format_RGB32);
        m_maps[static_cast<std::size_t>(row)].assign(static_cast<std::size_t>(m_width), -1);
    }
}

std::int32_t TNavStrips::ScaleLength() const
{
    if (!m_study.Loaded)
        return GetStudyLength(nullptr);
    const TTimeBase base = m_study.TimeBase();
    return GetStudyLength(&base);
}

int TNavStrips::TScale::ToX(std::int32_t sample) const
{
    // Without the guard a strip of one pixel divides by zero, and a study of one sample divides
    // 0 by 0.
    if (Flat())
        return Left;
    // Samples outside the study are pulled to its ends, so the result stays between Left and
    // Right. With 1001 samples from x 100 to 200 a pixel stands for 10 samples, and sample 256
    // gives 125.6, hence x 126.
    const double s = std::clamp(sample, 0, Length - 1);
    return roundHalfUp(s / ((Length - 1.0) / (Right - Left)) + Left);
}

std::int32_t TNavStrips::TScale::ToSample(int x) const
{
    if (Flat())
        return 0;
    // Not an exact inverse of ToX: on that same scale x 126 returns sample 260, not 256. A moment
    // taken from a pixel can therefore lie just outside the item drawn there.
    x = std::clamp(x, Left, Right);
    return roundHalfUp((x - Left) * ((Length - 1.0) / (Right - Left)));
}

int TNavStrips::SampleToScaleX(std::int32_t sample) const
{
    return scale().ToX(sample);
}

std::int32_t TNavStrips::ScaleXToSample(int x) const
{
    return scale().ToSample(x);
}

std::int32_t TNavStrips::PixelStep() const
{
    // Whole samples per pixel, rounded down: 1000 samples over 300 pixels give 3. The inner
    // maximum prevents a division by zero, the outer one a step of 0 on a strip with more pixels
    // than samples.
    return std::max(ScaleLength() / std::max(m_scaleRight - m_scaleLeft, 1), 1);
}

void TNavStrips::Rebuild(const TColorTable& colors)
{
    ++m_rebuilds;
    m_counts.fill(0);
    m_counters = {};
    // The study length is taken once for the whole rebuild, not per item.
    const TScale scale = this->scale();
    // Yields a map index. The clamp in ToX keeps it from 0 to m_width - 1, which is why the maps
    // below are written without a bounds check.
    auto pixelOf = [&](std::int32_t sample) { return scale.ToX(sample) - m_scaleLeft; };

    for (int row = 0; row < NavRowCount; ++row) {
        std::vector<std::int32_t>& map = m_maps[static_cast<std::size_t>(row)];
        std::fill(map.begin(), map.end(), -1);
        std::int32_t& count = m_counts[static_cast<std::size_t>(row)];
        if (row == NavBaseRhythmRow) {
            ForEachNavItem(m_study, row, [&](const TNavItem& item) {
                int left = pixelOf(item.Start);
                // A segment ending before it starts (a damaged list) covers no pixel.
                const int right = std::max(pixelOf(item.End) + 1, left);
                // If one segment holds pixels 10 to 20 and the next covers 20 to 24, the next
                // starts at 21. If the next covers 20 alone, it takes that pixel from the longer
                // one, since 20 is not where that one begins. The early return also leaves the
                // segment out of the count.
                if (const std::int32_t owner = map[static_cast<std::size_t>(left)]; owner >= 0) {
                    const int width = right - left;
                    const std::int32_t previous = left > 0 ? map[static_cast<std::size_t>(left - 1)] : -1;
                    // A segment of one pixel on the first pixel of an earlier one leaves it to
                    // that one; a wider one gives the pixel up and starts a pixel later.
                    if (owner != previous && width < 2)
                        return;
                    if (width > 1)
                        ++left;
                }
                ++count;
                std::fill(map.begin() + left, map.begin() + right, item.Index);
            });
        } else {
            // Items falling on pixels 5, 5 and 6 count as three but leave two ticks, and pixel 5
            // names the first of them. Only the last drawn pixel is remembered, so a later item
            // returning to an older pixel replaces its index.
            int lastX = -1;
            ForEachNavItem(m_study, row, [&](const TNavItem& item) {
                ++count;
                const int x = pixelOf(item.Position);
                // Items on the pixel drawn last are counted but not drawn: the first keeps the pixel.
                if (x == lastX)
                    return;
                lastX = x;
                map[static_cast<std::size_t>(x)] = item.Index;
            });
        }
        QImage& image = m_images[static_cast<std::size_t>(row)];
        // Painting comes after the row's map is filled because PaintRow reads nothing else to
        // place the items. The painter ends with this pass of the loop, which releases the image.
        QPainter painter(&image);
        PaintRow(painter, QPoint(0, 0), row, colors);
    }

    TNavCounters& c = m_counters;
    // The sums come from the row counts, so events that share a pixel are all included. They have
    // to wait until every row has been walked.
    for (int row : { 1, 2, 3 })
        c.VentricularCount += m_counts[static_cast<std::size_t>(row)];
    for (int row : { 7, 8, 9 })
        c.SupraventricularCount += m_counts[static_cast<std::size_t>(row)];
    c.PacedCount = m_counts[NavPacedRow];
    // Without a study the walks found nothing, so the strips are painted empty and the counters
    // stay at their initial values; Results must not be touched.
    if (!m_study.Loaded)
        return;
    const TRecognize& results = *m_study.Results;
    const TComplexList& beats = results.Complexes;
    c.ComplexCount = beats.Count();
    for (const TComplex* beat : beats.View())
        c.ArtefactCount += beat->Class == formats::ComplexClassArtefact ? 1 : 0;
    const THeartRateSettings rate = results.HeartRateSettings();
    if (c.ComplexCount > 0) {
        const TComplex& last = *beats[c.ComplexCount - 1];
        // TEnd and QrsEnd are offsets from the complex's position, and a TEnd of 0 falls back to
        // QrsEnd: position 5000 with QrsEnd 12 ends at 5012. The mean rate runs up to there, while
        // the extremes below are sought over the whole signal.
        const std::int32_t end = last.Position + (last.TEnd != 0 ? last.TEnd : last.QrsEnd);
        c.MeanHr = MeanHeartRate(beats, 0, end, rate);
    }
    const THrExtremes extremes = FindHrExtremes(beats, 0, static_cast<std::int32_t>(results.SignalLength() - 1), rate);
    const TTimeBase base = m_study.TimeBase();
    c.MinHr = extremes.MinRate;
    c.MaxHr = extremes.MaxRate;
    c.MinHrTime = SampleToDateTime(base, extremes.MinPosition);
    c.MaxHrTime = SampleToDateTime(base, extremes.MaxPosition);
}

// Draws from the map of the last Rebuild, at whatever origin is given, so the same code serves the
// stored images and a direct repaint.
void TNavStrips::PaintRow(QPainter& painter, const QPoint& origin, int row, const TColorTable& colors) const
{
    if (row < 0 || row >= NavRowCount)
        return;
    const QRect strip(origin, QSize(m_width, m_height));
    painter.fillRect(strip, ToQColor(colors.Color(color::NavigatorBackground)));
    painter.setPen(ToQColor(colors.Color(color::Divider)));
    painter.setBrush(Qt::NoBrush);
    // Qt draws an outline one pixel larger than the given size with a thin pen, hence the - 1. The
    // item rectangles start one pixel down and are two lower, which keeps the frame's top and
    // bottom lines visible.
    painter.drawRect(strip.left(), strip.top(), m_width - 1, m_height - 1);
    const std::vector<std::int32_t>& map = m_maps[static_cast<std::size_t>(row)];
    const QColor marks = ToQColor(colors.Color(color::NavigatorMarks));
    // A segment's colour is read from the current list, not stored in the map. The list may have
    // become shorter since the map was built, so the index is checked against its size before use.
    const auto* segments = m_study.Loaded ? &m_study.Results->Violates.BaseRhythms : nullptr;
    // A run of pixels of one item is one rectangle: a segment over its pixels, a mark over its one.
    for (int p = 0; p < m_width;) {
        const std::int32_t index = map[static_cast<std::size_t>(p)];
        int end = p + 1;
        // Empty pixels form runs as well and are passed over in one go, leaving the background.
        // Neighbouring segments have different indexes and stay separate rectangles even with the
        // same rhythm type.
        while (end < m_width && map[static_cast<std::size_t>(end)] == index)
            ++end;
        if (index >= 0) {
            if (row != NavBaseRhythmRow) {
                for (int q = p; q < end; ++q)
                    painter.fillRect(QRect(strip.left() + q, strip.top() + 1, 1, m_height - 2), marks);
            } else if (segments != nullptr && static_cast<std::size_t>(index) < segments->size()) {
                const QColor color = ToQColor(RhythmColor(segments->at(static_cast<std::size_t>(index)).Type, colors));
                painter.fillRect(QRect(strip.left() + p, strip.top() + 1, end - p, m_height - 2), color);
            }
        }
        p = end;
    }
}

std::string TNavStrips::CountText(int row) const
{
    // The row is not checked here, so callers pass 0 to 21.
    const std::int32_t count = m_counts[static_cast<std::size_t>(row)];
    if (count == 0)
        return {};
    return row == NavBaseRhythmRow ? "—" : std::to_string(count);
}

std::int32_t TNavStrips::validIndex(int row, int pixel) const
{
    // A pixel beside the strip counts as an empty one, which lets the search around the pointer
    // run past either edge.
    if (pixel < 0 || pixel >= m_width)
        return -1;
    return m_maps[static_cast<std::size_t>(row)][static_cast<std::size_t>(pixel)];
}

std::optional<TNavStrips::THit> TNavStrips::HitTest(int row, int x) const
{
    if (row < 0 || row >= NavRowCount)
        return std::nullopt;
    const int p = x - m_scaleLeft;
    auto resolve = [&](std::int32_t index, int pixel) -> std::optional<THit> {
        // The index may have outlived its item since the last Rebuild; such a pixel is treated as
        // no hit.
        if (auto item = NavItemAt(m_study, row, index))
            return THit { *item, pixel };
        return std::nullopt;
    };
    // The first pixel on one side (step -1 left, +1 right) holding an item other than `other`.
    auto beside = [&](int step, std::int32_t other) -> std::optional<std::pair<std::int32_t, int>> {
        for (int d = 1; d <= kReach; ++d) {
            const std::int32_t index = validIndex(row, p + step * d);
            // For a segment row, other is the segment under the pointer: its own pixels are passed
            // over so that a neighbour up to three pixels away can be found.
            if (index >= 0 && index != other)
                return std::pair { index, p + step * d };
        }
        return std::nullopt;
    };
    const std::int32_t at = validIndex(row, p);
    if (row != NavBaseRhythmRow) {
        if (at >= 0)
            return resolve(at, p);
        // The left side is searched completely before the right, so a tick three pixels to the
        // left is taken before one a single pixel to the right.
        for (int step : { -1, 1 })
            if (const auto found = beside(step, -1))
                return resolve(found->first, found->second);
        return std::nullopt;
    }
    // Candidates in the order that wins a tie: left, at the pointer, right.
    std::optional<THit> best;
    // Distance is measured to a segment's middle, not its edge, so a short segment can be picked
    // next to a long one. With one segment on pixels 0 to 199 and another on 200 to 203, a pointer
    // at 198 is 98 from the first middle and about 4 from the second, which wins.
    int bestDistance = 0;
    auto consider = [&](std::optional<std::pair<std::int32_t, int>> candidate) {
        if (!candidate)
            return;
        const auto hit = resolve(candidate->first, candidate->second);
        if (!hit)
            return;
        const int distance = std::abs(SampleToScaleX(hit->Item.Position) - x);
        if (!best || distance < bestDistance) {
            best = hit;
            bestDistance = distance;
        }
    };
    consider(beside(-1, at));
    if (at >= 0)
        consider(std::pair { at, p });
    consider(beside(1, at));
    return best;
}

std::int32_t TNavStrips::ClickTarget(int row, int x) const
{
    // The moment under the pointer is the answer for an empty spot. A mark overrides it with its
    // exact sample, and a segment keeps it only if it lies inside.
    const std::int32_t pos = ScaleXToSample(x);
    const auto hit = HitTest(row, x);
    if (!hit)
        return pos;
    const TNavItem& item = hit->Item;
    if (row != NavBaseRhythmRow)
        return item.Position;
    if (item.Start <= pos && pos <= item.End)
        return pos;
    // A segment squeezed onto one pixel goes to its middle, as its edges cannot be told apart
    // there. A wider one goes to the nearer edge: for 1000 to 1400, a click converted to 990 lands
    // on 1000.
    if (SampleToScaleX(item.Start) == SampleToScaleX(item.End))
        return item.Position;
    return pos < item.Start ? item.Start : item.End;
}

TNavStrips::THover TNavStrips::Hover(int row, const QRect& cell, int x, bool focused) const
{
    THover hover;
    const TTimeBase base = m_study.TimeBase();
    // This hint describes the bare pointer position and is returned as it stands when no item is
    // near; a hit replaces it as a whole further down, including the key note for the focused
    // cell.
    hover.Hint = "|Позиция указателя: ";
    if (m_study.Loaded)
        hover.Hint += momentText(base, ScaleXToSample(x));
    else
        hover.Hint += core::FormatDateTime(core::kLongTimeFormat, SampleToDateTime(base, ScaleXToSample(x)));
    if (focused)
        hover.Hint += "     <Ctrl+стрелки> - переход по событиям";

    const auto hit = HitTest(row, x);
    if (!hit)
        return hover;
    const int p = x - m_scaleLeft;
    const TNavItem& item = hit->Item;
    std::string name;
    std::int32_t moment;
    if (row == NavBaseRhythmRow) {
        moment = ScaleXToSample(x);
        x = SampleToScaleX(item.Position);
        QRect rect(QPoint(x - 3, cell.top()), QPoint(x + 3, cell.bottom()));
        // The rectangle spans the segment's pixels next to the pointer.
        const std::vector<std::int32_t>& map = m_maps[static_cast<std::size_t>(row)];
        // Widens the rectangle from the pointer outwards while the pixels belong to this segment,
        // with three pixels to spare at the end. The pointer may be outside the strip, so both
        // loops test both bounds.
        for (int q = p - 1; q >= 0 && q < m_width && map[static_cast<std::size_t>(q)] == item.Index; --q)
            rect.setLeft(q + m_scaleLeft - 3);
        for (int q = p + 1; q >= 0 && q < m_width && map[static_cast<std::size_t>(q)] == item.Index; ++q)
            rect.setRight(q + m_scaleLeft + 3);
        hover.Rect = rect;
        hover.Segment = item.Index;
        // Follows the same rule as ClickTarget, so the hint announces the moment to which a click
        // at this place would go.
        if (moment < item.Start || moment > item.End)
            moment = SampleToScaleX(item.Start) == SampleToScaleX(item.End) ? item.Position
                                                                            : std::clamp(moment, item.Start, item.End);
        // The list is indexed without a check because HitTest has just resolved this index against
        // it.
        name = RhythmName(m_study.Results->Violates.BaseRhythms[static_cast<std::size_t>(item.Index)].Type);
    } else {
        // Centres on the pixel where the tick was found, not on the pointer; three pixels to each
        // side match the reach of the hit test.
        x = hit->Pixel + m_scaleLeft;
        hover.Rect = QRect(QPoint(x - 3, cell.top()), QPoint(x + 3, cell.bottom()));
        moment = item.Position;
        name = NavEventNames[static_cast<std::size_t>(row)];
    }
    // For a segment the name also stands before the bar; for the other rows that part is left
    // empty. A negative moment keeps the pointer's own hint.
    if (moment >= 0)
        hover.Hint = (row == NavBaseRhythmRow ? name : std::string())
            + "|Позиция указателя: " + momentText(base, moment) + "     (" + name + ")";
    return hover;
}

std::optional<int> TNavStrips::ShowPageKind(int row) const
{
    if (row < 0 || row >= NavRowCount || !HasItems(row))
        return std::nullopt;
    if (row == NavBaseRhythmRow)
        return 3;
    // Row 0 has already been answered, so this covers rows 1 to 18. Empty rows and the patient
    // marks give no kind.
    if (row <= 18)
        return 1;
    if (row == NavStRow)
        return 4;
    if (row == NavPacedRow)
        return 0;
    return std::nullopt;
}
