// The strip of a paced study with its pacemaker channel, from the synthetic signal stored as the
// program's import stores that channel, and the strip's redraws without a header.
#include <QtGlobal>

#include <gtest/gtest.h>

#include "tests/render/graph/graphtestkit.h"
#include "render/strip/ecgview.h"
#include "render/strip/striptestkit.h"

namespace {

const QColor kPacer(0, 90, 250); // entry 19, in which the channel is drawn
const QColor kVentricularSpike(250, 120, 0); // entry 28

testsupport::SyntheticOptions paced()
{
    testsupport::SyntheticOptions o;
    o.Frames = kSamplesPerSecond * 40;
    o.Leads = 2;
    o.Paced = true;
    o.PacemakerChannel = true;
    return o;
}

TColorTable pacerColors()
{
    TColorTable colors = graphtest::DistinctColors();
    colors.SetColor(color::ClassNormal, RgbColor(kPacer.red(), kPacer.green(), kPacer.blue()));
    colors.SetColor(color::VentricularPacing,
        RgbColor(kVentricularSpike.red(), kVentricularSpike.green(), kVentricularSpike.blue()));
    return colors;
}

// Only the pacemaker channel is shown: between the spikes it runs along its own zero line, and
// each ventricular spike rises from it, redrawn in entry 28.
TEST(PacedStrip, ThePacemakerChannelRestsOnItsZeroLineAndTheSpikesRiseFromIt)
{
    striptest::Study study(paced());
    const TColorTable colors = pacerColors();
    render::TEcgView view({}, &colors);
    view.SetSize(1000, 300);
    view.SetStudy(study.View());
    view.SetShowLead1(false);
    view.SetShowLead2(false);
    view.SetShowLead3(false);
    view.SetPosition(kSamplesPerSecond * 20);
    graphtest::SavePicture(view.Buffer, "paced_pacemaker_channel");

    const int base = view.Baselines[3];
    ASSERT_GT(base, 0);
    const QRect onZeroLine(0, base - 1, view.Width, 3);
    EXPECT_GT(graphtest::CountColor(view.Buffer, kPacer, onZeroLine), view.Width / 2);
    const QRect above(0, 0, view.Width, base - 10);
    EXPECT_GT(graphtest::CountColor(view.Buffer, kVentricularSpike, above), 10);
    const QRect below(0, base + 10, view.Width, view.Height);
    EXPECT_EQ(graphtest::CountColor(view.Buffer, kPacer, below)
            + graphtest::CountColor(view.Buffer, kVentricularSpike, below),
        0);
}

int g_warnings = 0;

void countWarnings(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        ++g_warnings;
}

// A strip without a header (height 0, as the pages that show none set it) redraws without
// painting into the empty header image, so Qt has nothing to warn about.
TEST(PacedStrip, RedrawsWithoutAHeaderRaiseNoQtWarning)
{
    striptest::Study study(paced());
    render::TEcgView view;
    g_warnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countWarnings);
    view.SetHeaderHeight(0);
    view.SetSize(800, 300);
    view.SetStudy(study.View());
    for (int second = 10; second < 30; ++second)
        view.SetPosition(kSamplesPerSecond * second);
    view.SetHeaderHeight(18);
    view.SetPosition(kSamplesPerSecond * 12);
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_warnings, 0);
    EXPECT_FALSE(view.Header.isNull()); // with a height the header is painted again
}

} // namespace
