#pragma once

#include <QColor>
#include <QFont>
#include <QPicture>
#include <QString>

#include "foundation/colortable.h"
#include "gui/paint/colormath.h"

class QPainter;
struct TTimeBase;

// What a report picture reads of its study: the time base of the time texts, the ADC resolution
// and the number of ECG leads of the working signal. Given by the form, never taken from the
// current study, so pictures of several studies can be drawn side by side.
struct TPictureStudy
{
    const TTimeBase* TimeBase = nullptr; // null: positions count from day 0
    int AdcBits = 10;
    int LeadCount = 3; // ECG leads of the working signal, taken as 1..3
};

// The machinery shared by every report picture (rhythmogram strip, trend, quanta, ECG strip): a
// picture of a size in millimetres drawn in device pixels at the run's resolution into a
// QPicture, with 0.2 mm pens, the picture font and its rotated form, caption boxes and value
// labels. The pictures themselves (paper, curves, grids, columns) are drawn by the render/
// painters, which the picture classes lay out.
//
// Contract:
// - Resolution is the run's resolution R in dots per inch (TReportRunState::Resolution) in every
//   pass, counting or printing, so both passes lay out alike. Pixels per cm are R / 2.54.
// - Every real-to-integer conversion truncates toward zero, every integer division too.
// - Render clears Metafile and draws it anew; the picture owns it and keeps it until the next
//   Render or its deletion. Its size is WidthPx x HeightPx; a zero size gives an empty picture.
//   Canvas is set only while Render runs.
// - The font is "Times New Roman" of trunc(R / 8) points on a canvas of 96-dpi reference: an em
//   of points x 96 / 72 picture pixels (about 1/6 inch), set as a pixel size and measured on a
//   device of its own, never through the desktop's DPI.
// - Colored false draws in black and grey only. ScreenMode (the counting pass) leaves out only
//   the dotted 1 mm and 5 mm lines of the millimetre paper; nothing that the layout depends on.
// - Drawing uses plain pens and fills only (no raster operations), so vector devices get the same.
class TPrintPicture
{
public:
    TPrintPicture();
    virtual ~TPrintPicture();
    TPrintPicture(const TPrintPicture&) = delete;
    TPrintPicture& operator=(const TPrintPicture&) = delete;

    QPainter* Canvas = nullptr; // only while Render runs
    QPicture Metafile;
    double WidthMm = 0;
    double HeightMm = 0;
    int WidthPx = 0; // computed by Render
    int HeightPx = 0;
    int Pen = 1; // a thin line, 0.2 mm and at least 1 pixel
    bool Colored = true;
    bool ScreenMode = false;
    double Resolution = 300; // R, dots per inch
    TPictureStudy Study;
    const TColorTable* Colors = nullptr; // the colour scheme; null: the built-in one

    // Captions 0 (top left) and 1 (top right) of the plots of the rhythmogram and the trends;
    // another index changes nothing.
    void SetText(int index, const QString& text);

    // Pixels per cm at the resolution, unrounded.
    double PixelsPerCm() const { return Resolution / 2.54; }
    // trunc(pixels per cm x 0.02), at least 1.
    static int PenOf(double pixelsPerCm);
    // The picture font's size in points at a resolution: trunc(pixels per cm x 2.54 x 0.125),
    // that is the dots per inch divided by 8 (taken from the dots per inch, so that no rounding
    // of the centimetre conversion takes a point away).
    static int FontPointsOf(double dpi);
    // The picture font of that size, an em of points x 96 / 72 pixels.
    static QFont PictureFont(int points);
    const QFont& Font() const { return m_font; }

    // Text size in the picture's font (the rotated font measures the same), or in another font.
    int TextWidth(const QString& text) const;
    int TextHeight(const QString& text = QStringLiteral("0")) const;
    static int TextWidth(const QFont& font, const QString& text);
    static int TextHeight(const QFont& font);

protected:
    // Pen and the font from Resolution.
    void SetUpDevice();
    // The device set-up: Pen, the font, WidthPx and HeightPx from the pixels per cm given (the
    // quanta round them to whole millimetres), Metafile cleared. False for a zero size: the empty
    // picture is the result. Otherwise Canvas paints on Metafile until FinishCanvas.
    bool StartCanvas(double pixelsPerCmX, double pixelsPerCmY);
    void FinishCanvas();

    QColor TextColor() const; // blue, black when not Colored
    QColor FrameColor() const; // grey, black when not Colored
    const TColorTable& ColorScheme() const; // Colors, or the built-in scheme
    // A rectangle's frame (exclusive right and bottom), the pen centred on its edges.
    void DrawFrame(int left, int top, int right, int bottom, const QColor& color, int width);
    // A caption box: frame of one pen in FrameColor, filled with the tooltip background, the
    // text centred in TextColor.
    void DrawTextBox(int left, int top, int right, int bottom, const QString& text);
    // Captions 0 and 1 at the top left and right of the plot (left, top, right); nothing for an
    // empty text.
    void DrawCaptions(int plotLeft, int plotTop, int plotRight);
    // The lowest edge of those caption boxes under a plot's top; the top itself without a caption.
    int CaptionsBottom(int plotTop) const;
    // Text whose cell's top-left corner is (x, y), in the colour and the canvas's font.
    void DrawTextAt(int x, int y, const QString& text, const QColor& color);
    // Upward-reading text in the rotated font at x = 0 centred on y, drawn only when it stays
    // within 6 pens above 0 and below `lowerLimit`.
    void DrawValueLabel(int y, const QString& text, int lowerLimit);
    // A solid line of `width` pixels in the colour, the end point excluded as in the line-stepping
    // rule; axis-parallel lines are filled rectangles so they cover exactly their pixels.
    void DrawSolidLine(int x1, int y1, int x2, int y2, const QColor& color, int width);

private:
    QFont m_font;
    QString m_texts[2];
};

// A label step of `room` value units: rounded to the nearest multiple of `multiple` when that is
// not 0, and `multiple` itself where the rounding gives 0; at least 1.
int LabelStepOf(int room, int multiple);

// The text with the time appended to a prefix when it is narrower than `limit`, else the time
// alone when that is, else nothing.
QString FitTimeText(const TPrintPicture& picture, const QString& prefix, const QString& time, int limit);
