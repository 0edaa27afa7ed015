/*
 * Opens and closes the painter that records a report picture, and supplies the measuring, text,
 * frame and caption helpers drawn through it. StartCanvas derives the pen, font and pixel size
 * from the public fields and creates Canvas; the drawing helpers need that Canvas, and
 * FinishCanvas releases it. Text measuring needs only the font, which SetUpDevice can prepare
 * without a canvas, so a layout can be computed before anything is drawn.
 */
#include "reports/pictures/printpicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QPainter>

#include "foundation/textutils.h"
#include "gui/paint/drawutils.h"
#include "gui/report/reporttext.h"
#include "render/paperdraw.h"

namespace {

// The font's reference device: a 96-dpi canvas, as the pictures' point sizes assume.
constexpr double kReferenceDpi = 96.0;

// Converting a double outside the int range is undefined, so the value is clamped first.
// Truncation goes toward zero: -2.7 gives -2.
int truncated(double value)
{
    return static_cast<int>(std::trunc(std::clamp(value, -2147483647.0, 2147483647.0)));
}

} // namespace

TPrintPicture::TPrintPicture() = default;

TPrintPicture::~TPrintPicture() = default;

int TPrintPicture::PenOf(double pixelsPerCm)
{
    // At 300 dpi a centimetre is 118.1 pixels, so 2.36 becomes 2; at 96 dpi 0.76 becomes 0 and is
    // raised to 1, so a line never vanishes.
    return std::max(1, truncated(pixelsPerCm * 0.02));
}

int TPrintPicture::FontPointsOf(double dpi)
{
    return truncated(dpi * 0.125);
}

QFont TPrintPicture::PictureFont(int points)
{
    gui::ReportFont spec;
    spec.Family = QStringLiteral("Times New Roman");
    // A very low resolution can truncate to 0 points; one point is the least that is asked for.
    spec.Points = std::max(1, points);
    return gui::MakeReportFont(spec, kReferenceDpi);
}

// Measures with m_font, which is a default font until SetUpDevice has run.
int TPrintPicture::TextWidth(const QString& text) const
{
    return TextWidth(m_font, text);
}

int TPrintPicture::TextHeight(const QString& text) const
{
    Q_UNUSED(text); // a line's height, whatever its characters, as the cell of a text
    return TextHeight(m_font);
}

int TPrintPicture::TextWidth(const QFont& font, const QString& text)
{
    return render::PaperTextWidth(font, text);
}

int TPrintPicture::TextHeight(const QFont& font)
{
    return render::PaperTextHeight(font);
}

void TPrintPicture::SetUpDevice()
{
    Pen = PenOf(PixelsPerCm());
    m_font = PictureFont(FontPointsOf(Resolution));
}

// The two rates set only the pixel size; Pen and the font come from Resolution. After a true
// return FinishCanvas must follow, as it alone deletes the painter.
bool TPrintPicture::StartCanvas(double pixelsPerCmX, double pixelsPerCmY)
{
    SetUpDevice();
    WidthPx = std::max(0, truncated(pixelsPerCmX * WidthMm * 0.1));
    HeightPx = std::max(0, truncated(pixelsPerCmY * HeightMm * 0.1));
    // Cleared before the size check, so a failed start leaves an empty picture and not the
    // previous one.
    Metafile = QPicture();
    if (WidthPx == 0 || HeightPx == 0)
        return false;
    Canvas = new QPainter(&Metafile);
    Canvas->setFont(m_font);
    Canvas->setRenderHint(QPainter::Antialiasing, false);
    return true;
}

// Does nothing without a canvas. The painter has to end before Metafile is complete; the rectangle
// set afterwards makes the picture report its whole cell and not just the extent of what was
// drawn.
void TPrintPicture::FinishCanvas()
{
    if (Canvas == nullptr)
        return;
    Canvas->end();
    delete Canvas;
    Canvas = nullptr;
    Metafile.setBoundingRect(QRect(0, 0, WidthPx, HeightPx));
}

QColor TPrintPicture::TextColor() const
{
    return Colored ? QColor(0, 0, 255) : QColor(0, 0, 0);
}

QColor TPrintPicture::FrameColor() const
{
    return Colored ? QColor(128, 128, 128) : QColor(0, 0, 0);
}

const TColorTable& TPrintPicture::ColorScheme() const
{
    static const TColorTable builtIn;
    return Colors != nullptr ? *Colors : builtIn;
}

void TPrintPicture::DrawTextBox(int left, int top, int right, int bottom, const QString& text)
{
    QPainter& p = *Canvas;
    // The fill goes first: the frame's pen is centred on the edges, and a later fill would cover
    // its inner half.
    p.fillRect(QRect(left, top, right - left, bottom - top), ToQColor(clInfoBk));
    DrawFrame(left, top, right, bottom, FrameColor(), Pen);
    const int w = TextWidth(text);
    const int h = TextHeight(text);
    DrawTextAt((left + right - w) / 2, (top + bottom - h) / 2, text, TextColor());
}

void TPrintPicture::DrawFrame(int left, int top, int right, int bottom, const QColor& color, int width)
{
    DrawSolidFrame(*Canvas, left, top, right, bottom, color, width);
}

void TPrintPicture::SetText(int index, const QString& text)
{
    if (index == 0 || index == 1)
        m_texts[index] = text;
}

void TPrintPicture::DrawCaptions(int plotLeft, int plotTop, int plotRight)
{
    for (int index = 0; index < 2; ++index) {
        const QString& text = m_texts[index];
        if (text.isEmpty())
            continue;
        const int w = TextWidth(text);
        const int h = TextHeight(text);
        // The box stands 5 pens inside the plot and has 5 pens of padding on each side of the
        // text. With Pen 2, a text of 60 and plotLeft 100 it runs from 110 to 190; the right one
        // is built backwards from plotRight.
        int left = plotLeft + 5 * Pen;
        int right = left + w + 10 * Pen;
        if (index == 1) {
            right = plotRight - 5 * Pen;
            left = right - w - 10 * Pen;
        }
        const int top = plotTop + 5 * Pen;
        DrawTextBox(left, top, right, top + h + Pen, text);
    }
}

int TPrintPicture::CaptionsBottom(int plotTop) const
{
    int bottom = plotTop;
    // Repeats the vertical arithmetic of DrawCaptions and must change with it: plotTop 0, Pen 2
    // and a text height of 50 give 62.
    for (const QString& text : m_texts)
        if (!text.isEmpty())
            bottom = std::max(bottom, plotTop + 5 * Pen + TextHeight(text) + Pen);
    return bottom;
}

void TPrintPicture::DrawTextAt(int x, int y, const QString& text, const QColor& color)
{
    render::DrawPaperText(*Canvas, x, y, text, color);
}

// Turned upward, the text's width becomes its vertical extent. With Pen 2, a width of 60 and
// lowerLimit 400, labels are drawn for y from 18 to 382. The saved state keeps the rotation from
// later drawing.
void TPrintPicture::DrawValueLabel(int y, const QString& text, int lowerLimit)
{
    const int w = TextWidth(text);
    if (y - w / 2 < -6 * Pen || y + w / 2 > lowerLimit + 6 * Pen)
        return;
    QPainter& p = *Canvas;
    p.save();
    p.translate(0, y + w / 2);
    p.rotate(-90);
    DrawTextAt(0, 0, text, TextColor());
    p.restore();
}

// The leading :: reaches the free function, which the member of the same name hides.
void TPrintPicture::DrawSolidLine(int x1, int y1, int x2, int y2, const QColor& color, int width)
{
    ::DrawSolidLine(*Canvas, x1, y1, x2, y2, color, width);
}

// With multiple 10 a room of 37 gives 40, and a room of 3 rounds to 0 and gives 10. The floor of 1
// keeps a loop that advances by the step moving.
int LabelStepOf(int room, int multiple)
{
    int step = room;
    if (multiple != 0) {
        step = RoundToMultiple(room, multiple);
        if (step == 0)
            step = std::abs(multiple);
    }
    return std::max(1, step);
}

// A text exactly as wide as the limit does not fit. The picture's font must be set up before the
// call.
QString FitTimeText(const TPrintPicture& picture, const QString& prefix, const QString& time, int limit)
{
    const QString whole = prefix + time;
    if (picture.TextWidth(whole) < limit)
        return whole;
    if (picture.TextWidth(time) < limit)
        return time;
    return {};
}
