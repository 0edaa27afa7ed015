/*
 * Finds, drags and repaints the ST marking borders of the pair picture. Points holds offsets from
 * the reference's origin sample; PointAt, GetPointPos and MovePoint convert between these and x
 * with the same geometry and reference shift, so the index PointAt returns can be handed to
 * MovePoint. Changes only set NeedsRedraw; Paint starts again from the cached grid and leaves the
 * drawing to PaintPairParts.
 */
#include "render/complex/pairview.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <QPainter>

#include "render/strip/ecgviewmath.h"

using render::detail::RoundHalfUp;

TPairView::TPairView(const render::TScreenInfo& screen, const TColorTable* colors)
    : TQuantView(screen, colors)
{
    // While the base constructor runs, virtual calls do not reach this override, so the origin is
    // set here.
    PlaceOrigin();
}

void TPairView::PlaceOrigin()
{
    OriginX = Picture.width() / 2;
}

void TPairView::SetCaption(const QString& text)
{
    Caption = text;
    NeedsRedraw = true;
}

void TPairView::SetHotPoint(std::int32_t offset, char letter)
{
    LetterOffset = offset;
    Letter = letter;
    NeedsRedraw = true;
}

void TPairView::GetSlots(int& left, int& width) const
{
    render::PairSlots(Geometry(), left, width);
}

bool TPairView::LeadAt(int x, int y, int& distance, int& lead) const
{
    // LeadAtY runs first, so whatever it writes to distance and lead is there even when x fails
    // the test. A picture 800 wide accepts x up to 589.
    return Geometry().LeadAtY(y, distance, lead) && x < Picture.width() * 3 / 4 - 10;
}

int TPairView::ReferenceShift() const
{
    return render::PairReferenceShift(Geometry(), Superimpose);
}

int TPairView::PointAt(int x, int y) const
{
    if (Reference == nullptr)
        return -1;
    const render::TQuantGeometry g = Geometry();
    const int r = render::PairReferenceShift(g, Superimpose);
    const std::int64_t origin = Reference->Origin;
    int best = -1;
    long long bestDistance = 0;
    for (int i = 0; i < 4; ++i) {
        const std::int32_t p = Points[static_cast<size_t>(i)];
        if (p == 0)
            continue;
        const long long distance = std::llabs(static_cast<long long>(x) - (g.SampleToX(origin + p, origin) + r));
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best < 0 || bestDistance > 3)
        return -1;
    if (y < render::PairMarkingTop(g) || y > render::PairMarkingBottom(g))
        return -1;
    return best;
}

int TPairView::GetPointPos(int i) const
{
    if (Reference == nullptr || i < 0 || i > 3)
        return -1;
    // A point of 0 is not refused here: it gives the x of the origin.
    return Geometry().SampleToX(
               static_cast<std::int64_t>(Reference->Origin) + Points[static_cast<size_t>(i)], Reference->Origin)
        + ReferenceShift();
}

bool TPairView::MovePoint(int i, int x)
{
    if (Reference == nullptr || i < 0 || i > 3)
        return false;
    const std::int64_t o = Reference->Origin;
    const std::int64_t n = render::ValidQuantCount(*Reference);
    const double unit = static_cast<double>(Speed) * PixelsPerCmX;
    if (unit == 0)
        return false;
    const std::int64_t s = RoundHalfUp(
        (static_cast<double>(x) - OriginX - ReferenceShift()) * render::TQuantGeometry::kSpeedUnit / unit);
    const size_t k = static_cast<size_t>(i);
    // Neighbours stay at least one sample apart. With Points {-40, -10, 20, 60}, point 1 may range
    // from -39 to 19; the sign rule below cuts that to -39 to -1, so a drag to 5 ends at -1.
    std::int64_t lower = i == 0 ? -o : static_cast<std::int64_t>(Points[k - 1]) + 1;
    std::int64_t upper = i == 3 ? n - o : static_cast<std::int64_t>(Points[k + 1]) - 1;
    // A point stays on its side of the origin, so it never becomes 0 (not shown).
    if (Points[k] > 0)
        lower = std::max<std::int64_t>(lower, 1);
    else if (Points[k] < 0)
        upper = std::min<std::int64_t>(upper, -1);
    // The lower bound is applied last and wins if the range is empty; std::clamp would be
    // undefined there.
    const std::int64_t moved = std::max(std::min(s, upper), lower);
    const std::int32_t value = static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, INT_MIN, INT_MAX));
    if (value == Points[k])
        return false;
    Points[k] = value;
    NeedsRedraw = true;
    return true;
}

void TPairView::Paint()
{
    if (Picture.isNull())
        return;
    // A fresh copy drops the previous drawing and leaves the cached grid untouched. It comes
    // before the painter, which draws on Picture.
    Picture = GridPicture.copy();
    if (Reference == nullptr && Quantum == nullptr)
        return;
    QPainter painter(&Picture);
    const render::TQuantGeometry geometry = Geometry();
    const render::TSurface surface = Surface();
    render::TQuantPainter parts(painter, Picture.rect(), geometry, surface, *this);
    render::PaintPairParts(parts, *this);
}
