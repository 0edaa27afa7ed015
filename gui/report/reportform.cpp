/*
 * Turns a form's bands into finished pages, recorded as pictures at one resolution and handed to a
 * page store. Prepare resets the form's position and page number, lets the handlers decide whether
 * to print, then runs a FormPass. The pass opens a page, places body bands downwards, and closes
 * and reopens pages when a band does not fit. Both classes share the form's m_currentY and
 * m_pageNumber, so handlers called midway can read where the page stands. Layout is in native
 * units and becomes device pixels at painting.
 */
#include "gui/report/reportform.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QPainter>

#include "gui/paint/colormath.h"
#include "gui/report/pagestore.h"

namespace gui {
namespace {

// One tolerance for every "does it fit" question, in native units: a band computed as the rest
// of the page fits however its height was rounded.
constexpr double FitTolerance = 0.01;

} // namespace

// One preparation of one form: pages, bands and their placing.
class FormPass
{
public:
    FormPass(ReportForm& form, PageStore& store)
        : m_form(form)
        , m_store(store)
    {
    }

    void Run()
    {
        startPage();
        bool printed = false;
        for (const auto& band : m_form.m_bands) {
            if (m_form.StopPass)
                break;
            // A child prints straight after its parent in printChain, so meeting it here again
            // would print it twice. This needs CollectChildren to have run before.
            if (m_childBands.count(band.get()) != 0)
                continue;
            if (band->Kind == BandKind::Detail) {
                printed |= printChain(*band);
            } else if (band->Kind == BandKind::Strings) {
                // A strings band prints once per line, children included. The index is set before
                // the chain starts and goes back to -1 afterwards, meaning no line is current.
                for (std::size_t i = 0; i < band->Lines.size() && !m_form.StopPass; ++i) {
                    band->m_currentLine = static_cast<int>(i);
                    printed |= printChain(*band);
                }
                band->m_currentLine = -1;
            }
        }
        (void)printed;
        // Runs even when no body band printed or a handler stopped the pass, so a run stores at
        // least one page.
        endPage(true);
    }

    // Whether any detail or strings band of the form would print at all.
    static bool HasBody(const ReportForm& form)
    {
        // Looks at Enabled and Lines only: a detail band whose BeforePrint will refuse to print
        // still counts as a body.
        return std::any_of(form.m_bands.begin(), form.m_bands.end(), [](const auto& b) {
            return b->Enabled && (b->Kind == BandKind::Detail || (b->Kind == BandKind::Strings && !b->Lines.empty()));
        });
    }

    void CollectChildren()
    {
        // The failed insert ends the walk at a child already collected, so chains that join or
        // loop do not run on for ever.
        for (const auto& band : m_form.m_bands)
            for (ReportBand* c = band->Child(); c != nullptr && m_childBands.insert(c).second; c = c->Child()) { }
    }

private:
    // With an A4 page of 2970, a bottom margin of 100 and a footer of 50, the body ends at 2820.
    // The footer's room is kept free on the last page too, even if LastPageFooter is off.
    double bodyBottom() const { return m_form.PageLength - m_form.BottomMargin - m_form.PageFooterHeight(); }

    // Guards against endless page turns: a band that does not fit even here would not fit on the
    // next page either.
    bool freshPage() const { return m_form.m_currentY <= m_pageBodyTop + FitTolerance; }

    void startPage()
    {
        // The painter must have been ended by endPage before it can begin on the new picture.
        m_picture = QPicture();
        m_painter.begin(&m_picture);
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        m_painter.setRenderHint(QPainter::TextAntialiasing, true);
        // The number and position are set before the StartPage handler runs, so it sees those of
        // the new page.
        ++m_form.m_pageNumber;
        m_form.m_currentY = m_form.TopMargin;
        if (m_form.StartPage)
            m_form.StartPage(m_form);
        for (const auto& band : m_form.m_bands)
            if (band->Kind == BandKind::PageHeader && (m_form.m_pageNumber > 1 || m_form.FirstPageHeader))
                printFixed(*band);
        if (m_form.m_pageNumber == 1)
            for (const auto& band : m_form.m_bands)
                if (band->Kind == BandKind::Title)
                    printFixed(*band);
        for (const auto& band : m_form.m_bands)
            if (band->Kind == BandKind::ColumnHeader)
                printFixed(*band);
        // Taken after all headers have moved the position down; freshPage compares against it.
        m_pageBodyTop = m_form.m_currentY;
    }

    void endPage(bool last)
    {
        for (const auto& band : m_form.m_bands)
            if (band->Kind == BandKind::PageFooter && (!last || m_form.LastPageFooter)) {
                bool print = band->Enabled;
                if (print && band->BeforePrint)
                    band->BeforePrint(*band, print);
                if (print) {
                    // The footer stands at a fixed place above the bottom margin with its design
                    // height, and m_currentY stays as it is.
                    paintBand(*band, m_form.PageLength - m_form.BottomMargin - band->Height, band->Height);
                    if (band->AfterPrint)
                        band->AfterPrint(*band);
                }
            }
        // The recording is complete only once the painter has ended, so this comes before the
        // picture is stored.
        m_painter.end();
        const double dpi = m_form.m_dpi;
        // Set by hand because a picture's own bounds cover just what was drawn. At 300 dpi A4
        // gives 2480.3 by 3507.9 pixels, rounded up to 2481 by 3508.
        m_picture.setBoundingRect(QRect(0, 0, static_cast<int>(std::ceil(ToDevice(m_form.PageWidth, dpi))),
            static_cast<int>(std::ceil(ToDevice(m_form.PageLength, dpi)))));
        m_store.Add(StoredPage { m_picture, QSizeF(m_form.PageWidth, m_form.PageLength), dpi, nullptr });
    }

    // Header, title and column header bands: printed where the page stands, with their children.
    void printFixed(ReportBand& band)
    {
        if (!band.Enabled)
            return;
        bool print = true;
        if (band.BeforePrint)
            band.BeforePrint(band, print);
        // A band that refuses to print takes its children with it.
        if (!print)
            return;
        // Measured after BeforePrint, since the handler may have changed the texts. There is no
        // fit check: these bands do not turn the page.
        const double height = neededHeight(band);
        paintBand(band, m_form.m_currentY, height);
        m_form.m_currentY += height;
        if (band.AfterPrint)
            band.AfterPrint(band);
        if (ReportBand* child = band.Child(); child != nullptr)
            printFixed(*child);
    }

    // A body band and its children; false when it did not print.
    bool printChain(ReportBand& band)
    {
        if (!band.Enabled || m_form.StopPass)
            return false;
        bool print = true;
        if (band.BeforePrint)
            band.BeforePrint(band, print);
        if (!print)
            return false;
        printBody(band);
        // A page turn inside printBody may have run a handler that stopped the pass; AfterPrint
        // and the children are then left out.
        if (m_form.StopPass)
            return false;
        if (band.AfterPrint)
            band.AfterPrint(band);
        if (ReportBand* child = band.Child(); child != nullptr)
            printChain(*child);
        return true;
    }

    void newPage()
    {
        // The page closed here is not the last, so its footer prints whatever LastPageFooter says.
        // Afterwards m_currentY stands below the new headers, and callers must work out the free
        // room again.
        endPage(false);
        startPage();
    }

    ReportMemo* stretchingMemo(const ReportBand& band) const
    {
        // The first shown stretching memo in component order is the one that gets split over
        // pages.
        for (const auto& c : band.Components())
            if (auto* memo = dynamic_cast<ReportMemo*>(c.get()); memo != nullptr && memo->Stretch && memo->Shown())
                return memo;
        return nullptr;
    }

    double neededHeight(const ReportBand& band) const
    {
        // The design height is a minimum. A band of 50 with a memo at Top 10 that needs 120
        // becomes 130 high. Prepare has created m_measure by now.
        double height = band.Height;
        for (const auto& c : band.Components())
            if (c->Shown())
                if (const auto* memo = dynamic_cast<const ReportMemo*>(c.get()); memo != nullptr && memo->Stretch)
                    height = std::max(height, memo->Top + memo->NeededHeight(*m_form.m_measure));
        return height;
    }

    // With the body ending at 2820 and the position at 2700, a height of 120.005 still fits and
    // 120.02 does not.
    bool fits(double height) const { return m_form.m_currentY + height <= bodyBottom() + FitTolerance; }

    void printBody(ReportBand& band)
    {
        const double height = neededHeight(band);
        if (!fits(height) && !freshPage())
            newPage();
        if (m_form.StopPass)
            return;
        ReportMemo* memo = stretchingMemo(band);
        if (fits(height) || memo == nullptr) {
            // A band taller than a whole page without a memo to split prints cut at the page end.
            paintBand(band, m_form.m_currentY, height);
            m_form.m_currentY += height;
            return;
        }
        // The memo goes on over the next pages line by line; the band's other components print
        // with its first part only.
        const TextMeasure& measure = *m_form.m_measure;
        // Wrapped once for all parts; first and count index into this one list.
        const QStringList lines = memo->PrintedLines(measure);
        const int total = static_cast<int>(lines.size());
        const double lineHeight = memo->LineHeight(measure);
        int first = 0;
        double top = memo->Top;
        while (first < total && !m_form.StopPass) {
            const double room = bodyBottom() - m_form.m_currentY - top;
            // Example: body from 300 to 2820, top 10, 80 lines of 50. The first page has room for
            // 2510, so 50 lines; the next has 2520 and takes the remaining 30. The tiny addend
            // keeps a quotient rounded just below a whole number from losing a line.
            int count = std::min(total - first, static_cast<int>(std::floor(room / lineHeight + 1e-9)));
            if (count <= 0 && !freshPage()) {
                newPage();
                continue;
            }
            count = std::max(count, 1); // a line taller than a page still moves on
            // A part that continues fills the page to the body's end, background and frame
            // included. The last part is as high as its lines, 30 * 50 = 1500 in the example, so
            // the next band follows at 1800.
            const double partHeight
                = first + count < total ? bodyBottom() - m_form.m_currentY : top + count * lineHeight;
            paintBandPart(band, m_form.m_currentY, partHeight, first == 0, *memo, lines, first, count, top);
            m_form.m_currentY += partHeight;
            first += count;
            // The memo's offset within the band applies to the first part; later parts begin at
            // the top of the body.
            top = 0;
            if (first < total)
                newPage();
        }
    }

    PaintContext context(const ReportBand& band, double y)
    {
        const double dpi = m_form.m_dpi;
        // The origin is the band's top left corner in device pixels; positions passed to ToPage
        // are native and relative to it.
        return PaintContext { m_painter, *m_form.m_measure, QPointF(ToDevice(m_form.LeftMargin, dpi), ToDevice(y, dpi)),
            ToDevice(m_form.BandWidth(), dpi), band.Color };
    }

    void paintBackground(const ReportBand& band, const PaintContext& c, double height)
    {
        if (band.Color)
            m_painter.fillRect(c.ToPage(0, 0, m_form.BandWidth(), height), ToQColor(*band.Color));
    }

    void paintFrame(const ReportBand& band, const PaintContext& c, double height)
    {
        if (band.Frame.Sides == 0)
            return;
        const QRectF r = c.ToPage(0, 0, m_form.BandWidth(), height);
        QPen pen(ToQColor(band.Frame.Color));
        // At least one pixel, as Qt treats width 0 as a cosmetic pen.
        pen.setWidth(std::max(1, band.Frame.Width));
        pen.setCapStyle(Qt::SquareCap);
        m_painter.setPen(pen);
        // Drawing in by half the pen keeps the stroke inside the band: a pen of 4 moves in by 2.
        // The square caps then fill the corners where two sides meet.
        const double h = pen.width() / 2.0;
        const QRectF in = r.adjusted(h, h, -h, -h);
        if (band.Frame.Sides & SideTop)
            m_painter.drawLine(in.topLeft(), in.topRight());
        if (band.Frame.Sides & SideBottom)
            m_painter.drawLine(in.bottomLeft(), in.bottomRight());
        if (band.Frame.Sides & SideLeft)
            m_painter.drawLine(in.topLeft(), in.bottomLeft());
        if (band.Frame.Sides & SideRight)
            m_painter.drawLine(in.topRight(), in.bottomRight());
    }

    void paintBand(const ReportBand& band, double y, double height)
    {
        PaintContext c = context(band, y);
        paintBackground(band, c, height);
        for (const auto& component : band.Components())
            if (component->Shown()) {
                // Keeps a component's pen, font or clip from reaching the next component or the
                // frame, which is painted last to lie on top.
                m_painter.save();
                component->Paint(c);
                m_painter.restore();
            }
        paintFrame(band, c, height);
    }

    void paintBandPart(const ReportBand& band, double y, double height, bool withOthers, ReportMemo& memo,
        const QStringList& lines, int first, int count, double top)
    {
        PaintContext c = context(band, y);
        paintBackground(band, c, height);
        for (const auto& component : band.Components()) {
            if (!component->Shown())
                continue;
            m_painter.save();
            // Just the memo being split draws its lines first to first + count; the others print
            // whole, or not at all on later parts.
            if (component.get() == &memo)
                memo.PaintLines(c, lines, first, count, top);
            else if (withOthers)
                component->Paint(c);
            m_painter.restore();
        }
        paintFrame(band, c, height);
    }

    ReportForm& m_form;
    PageStore& m_store;
    // Declared before the painter so that the painter, which draws into it, is destroyed first.
    QPicture m_picture;
    QPainter m_painter;
    double m_pageBodyTop = 0;
    std::set<const ReportBand*> m_childBands;
};

ReportForm::ReportForm() = default;
ReportForm::~ReportForm() = default;

ReportBand& ReportForm::AddBand(BandKind kind, const QString& name)
{
    // Bands are held by pointer, so the returned reference stays valid as the list grows. Do not
    // add bands from a handler during a pass: the loops over m_bands would lose their iterators.
    m_bands.push_back(std::make_unique<ReportBand>(kind, name));
    return *m_bands.back();
}

ReportBand* ReportForm::FindBand(BandKind kind) const
{
    for (const auto& band : m_bands)
        if (band->Kind == kind)
            return band.get();
    return nullptr;
}

const TextMeasure& ReportForm::Measure() const
{
    // Rebuilt when the resolution has changed, which ends the life of references returned earlier.
    if (!m_measure || m_measure->Dpi() != m_dpi)
        const_cast<ReportForm*>(this)->m_measure = std::make_unique<TextMeasure>(m_dpi);
    return *m_measure;
}

double ReportForm::PageFooterHeight() const
{
    const ReportBand* footer = FindBand(BandKind::PageFooter);
    return footer != nullptr && footer->Enabled ? footer->Height : 0.0;
}

double ReportForm::PageFooterFrameWidth() const
{
    const ReportBand* footer = FindBand(BandKind::PageFooter);
    return footer != nullptr && footer->Frame.Sides != 0 ? footer->Frame.Width : 0.0;
}

double ReportForm::RestOfPage() const
{
    // With a footer of 50 without a frame and the position at 1800, this gives 2970 - 100 - 50 -
    // 1800 = 1020. A band of that height ends exactly at bodyBottom and passes fits.
    return std::max(0.0, PageLength - BottomMargin - PageFooterHeight() - m_currentY - PageFooterFrameWidth());
}

bool ReportForm::Prepare(double dpi, PageStore& store)
{
    m_dpi = dpi;
    m_pageNumber = 0;
    StopPass = false;
    m_currentY = TopMargin;
    // Creates the measure for this resolution before any handler or band needs it; FormPass uses
    // m_measure without a check.
    Measure();
    bool print = true;
    if (BeforePrint)
        BeforePrint(*this, print);
    if (!print)
        return false;
    // Asked after BeforePrint, which may have switched bands or filled their lines. An empty form
    // also returns false here, with nothing stored and AfterPrint not called.
    if (!PrintIfEmpty && !FormPass::HasBody(*this))
        return false;
    FormPass pass(*this, store);
    pass.CollectChildren();
    pass.Run();
    // Runs for a stopped pass too, and the result is still true.
    if (AfterPrint)
        AfterPrint(*this);
    return true;
}

} // namespace gui
