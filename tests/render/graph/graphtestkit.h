#pragma once

#include <filesystem>
#include <string>

#include <QColor>
#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include "foundation/colortable.h"
#include "gui/paint/colormath.h"
#include "core/datetime.h"
#include "study/signal/timebase.h"

// Helpers of the painter tests: a colour table whose entries the tests can tell apart, pixel
// counts, and pictures saved for people to look at (below the test's working folder, never in the
// source tree).
namespace graphtest {

inline TColorTable DistinctColors()
{
    TColorTable colors;
    colors.SetColor(color::Background, RgbColor(255, 255, 255));
    colors.SetColor(color::Divider, RgbColor(160, 160, 160));
    colors.SetColor(color::Marks, RgbColor(0, 0, 0));
    colors.SetColor(color::RhythmFirst, RgbColor(0, 128, 255));
    colors.SetColor(color::QuantRunLonger, RgbColor(0, 200, 0));
    colors.SetColor(color::StThreshold, RgbColor(255, 0, 255));
    colors.SetColor(color::StSignificant, RgbColor(255, 0, 0));
    colors.SetColor(color::StIschemic, RgbColor(255, 200, 0));
    return colors;
}

// An ECG study starting on 5 March 2024 at hh:mm, `seconds` long.
inline TTimeBase StudyAt(int hour, int minute, int seconds)
{
    TTimeBase study;
    study.Kind = 1;
    study.Start = core::EncodeDateTime(2024, 3, 5, hour, minute, 0, 0);
    study.SampleCount = seconds * kSamplesPerSecond;
    return study;
}

inline int CountColor(const QImage& image, const QColor& color, QRect area = QRect())
{
    if (area.isNull())
        area = image.rect();
    area = area.intersected(image.rect());
    int n = 0;
    const QRgb wanted = color.rgb() & 0xFFFFFF;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == wanted)
                ++n;
    return n;
}

inline bool SameImage(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

inline void SavePicture(const QImage& image, const std::string& name)
{
    std::filesystem::create_directories("pictures");
    const std::string path = "pictures/" + name + ".png";
    EXPECT_TRUE(image.save(QString::fromStdString(path))) << path;
}

// Paints a graph or trend view and asks every question of the mouse and the position, the hit
// test `inset` pixels inside the plot's top left corner: the check of values at their limits is
// that nothing overflows under the sanitizers.
template <class TView> void PaintAndProbe(TView& view, int inset)
{
    view.Paint();
    view.HitTest(view.PlotRect.left + inset, view.PlotRect.top + inset);
    view.PositionToX();
    view.CenterOnPosition();
}

} // namespace graphtest
