// The chart layer's paint function: 100,000 points (a scatter plot of a day's RR intervals, or
// a curve through them) over 500 bars, painted into a 1000 x 600 image. A screen repaint must
// stay within a frame (16 ms).
//
//   chart_bench                               all measures
//   chart_bench --benchmark_filter=Cloud      one of them

#include <cmath>
#include <cstdint>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "gui/chart.h"
#include "gui/chartpainter.h"
#include "bench/offscreenmain.h"

namespace {

using namespace gui;

// 500 bars under 100,000 points: a cloud in two colours (as the clouds of normal and other
// intervals), or a curve through a day of RR intervals (as a trend or a spectrum).
void FillChart(TChart& chart, bool curve)
{
    TChartSeries& bars = chart.AddSeries(TSeriesKind::Bar);
    bars.Color = RgbColor(0, 128, 128);
    for (int i = 0; i < 500; ++i)
        bars.Add(50 + 40 * std::sin(i * 0.05));
    TChartSeries& points = chart.AddSeries(TSeriesKind::Point);
    points.HorizontalAxis = THorizontalAxes::Top;
    points.Pointer.Width = points.Pointer.Height = 1;
    points.Pointer.Outline = false;
    points.Pointer.Visible = !curve;
    points.Line.Visible = curve;
    std::uint32_t seed = 1;
    for (int i = 0; i < 100000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = ((seed >> 8) & 0xFFFF) / 65535.0 - 0.5;
        if (curve) {
            points.AddXY(i, 800 + 150 * std::sin(i / 4000.0) + 20 * noise);
            continue;
        }
        const double rr = 600 + 800 * noise;
        const double next = rr + 80 * (((seed >> 4) & 0xFF) / 255.0 - 0.5);
        points.AddXY(rr, next, {}, (seed & 0x10) ? RgbColor(0, 0, 128) : RgbColor(255, 0, 0));
    }
}

void Paint(benchmark::State& state, bool curve)
{
    TChart chart;
    FillChart(chart, curve);
    QImage image(1000, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        PaintChart(painter, image.rect(), 96, chart);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void CloudAndBars(benchmark::State& state)
{
    Paint(state, false);
}
BENCHMARK(CloudAndBars)->Unit(benchmark::kMillisecond);

// 100,000 points joined by a line.
void CurveAndBars(benchmark::State& state)
{
    Paint(state, true);
}
BENCHMARK(CurveAndBars)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchday::RunOffscreen<QApplication>(argc, argv);
}
