/*
 * Times the writing of one stored page to an EMF file. The page is painted once before the timed
 * loop, and each iteration writes that same page to the same path, so painting costs stay out of
 * the result. The file is removed after the loop.
 */
#include <cmath>
#include <cstdio>
#include <string>

#include <unistd.h>

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "gui/emfdevice.h"
#include "gui/report/pagestore.h"
#include "gui/report/reportunits.h"
#include "bench/offscreenmain.h"

namespace {

// An A4 page at 300 dpi carrying 20 strips of 500 segments each, every segment drawn on its own,
// as a disclosure of a whole page of ECG is.
gui::StoredPage DisclosurePage()
{
    gui::StoredPage page;
    page.Size = QSizeF(gui::kA4Width, gui::kA4Height);
    page.Dpi = 300;
    QPainter painter(&page.Picture);
    painter.setPen(QPen(Qt::black, 2));
    for (int strip = 0; strip < 20; ++strip) {
        // Baselines run from 300 to 300 + 19 * 150 = 3150, within the 3508 dots of A4 height at
        // 300 dpi.
        const double baseline = 300 + strip * 150;
        QPointF previous(120, baseline);
        for (int i = 1; i <= 500; ++i) {
            // A cycle takes 20 segments (20 * 0.05 = 1), giving 25 cycles per strip; strip * 0.3
            // shifts neighbouring strips against each other.
            const double phase = std::fmod(i * 0.05 + strip * 0.3, 1.0);
            const double spike = phase < 0.04 ? -90 * std::sin(phase / 0.04 * M_PI) : 10 * std::sin(phase * 2 * M_PI);
            const QPointF next(120 + i * 4.4, baseline + spike);
            painter.drawLine(previous, next);
            previous = next;
        }
    }
    // Ends the recording before the return, since the painter's destructor would run only after
    // the return value is made.
    painter.end();
    return page;
}

void BM_WriteDisclosurePage(benchmark::State& state)
{
    const gui::StoredPage page = DisclosurePage();
    // The process id keeps simultaneous runs from writing to the same file.
    const std::string file = "/tmp/emf_bench_" + std::to_string(::getpid()) + ".emf";
    for (auto _ : state) {
        if (!gui::WriteEmfPage(page, file))
            state.SkipWithError("the page could not be written");
    }
    std::remove(file.c_str());
}
BENCHMARK(BM_WriteDisclosurePage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchday::RunOffscreen<QGuiApplication>(argc, argv);
}
