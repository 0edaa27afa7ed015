// The tool's QT options: the relation and scripted prolongations reach the recording's T waves as
// its truth file tells them; values the tool or the model cannot use are refused.

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "support/scratchfolder.h"
#include "tools/ecgsynth/truth.h"
#include "toolrun.h"

namespace {

using ecgsynthtest::RunTool;

// Runs the tool as a user would and judges its QT options by the exit status and the truth file
// written beside the recording. Each run that is read back shares one seed and duration, so two
// truths differ only through the options under test and can be compared wave by wave.
class EcgSynthQtOptions : public ScratchFolderTest
{
protected:
    // The name keeps the runs of one test apart in the scratch folder. A failed run or unreadable
    // file is recorded without stopping, as gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    ecgsynth::Truth make(const std::string& name, const std::string& options)
    {
        const ecgsynthtest::ToolRun run
            = RunTool("--duration 5m --seed 4 --leads 1 " + options + " " + path(name + ".ecg"));
        EXPECT_EQ(run.Status, 0) << options;
        ecgsynth::Truth truth;
        std::string error;
        EXPECT_TRUE(ecgsynth::ReadTruthFile(path(name + ".truth.txt"), truth, error)) << error;
        return truth;
    }
};

TEST_F(EcgSynthQtOptions, AStretchMovesTheTWavesOfItsBeatsOnly)
{
    const ecgsynth::Truth base = make("base", "");
    const ecgsynth::Truth stretched = make("stretched", "--qt-stretch 1m,2m,80,20s --qt-stretch 250,30,40,0");
    // The first stretch covers 60 to 180 s with 20 s ramps, so its full 80 ms holds from 80 to 160
    // s: 20 frames at 250 a second. The second has no ramp and adds 40 ms, 10 frames, from 250 to
    // 280 s.
    ASSERT_EQ(base.Waves.size(), stretched.Waves.size());
    int plateau = 0;
    for (std::size_t k = 0; k < base.Waves.size(); ++k) {
        const ecgsynth::TruthWave& a = base.Waves[k];
        const ecgsynth::TruthWave& b = stretched.Waves[k];
        ASSERT_EQ(a.Position, b.Position);
        EXPECT_EQ(a.QrsOnset, b.QrsOnset);
        const double t = static_cast<double>(a.Position) / 250;
        int extra = -1; // unknown on the ramps
        if (t < 60 || (t > 180 && t < 250) || t > 280)
            extra = 0;
        else if (t > 80 && t < 160)
            extra = 20;
        else if (t > 250 && t < 280)
            extra = 10;
        if (extra < 0 || base.Beats[k].Class != 'N')
            continue;
        EXPECT_EQ(b.TApex - a.TApex, extra) << t;
        EXPECT_EQ(b.TEnd - a.TEnd, extra) << t;
        plateau += extra == 20 ? 1 : 0;
    }
    // Keeps the test from passing with hardly a beat compared on the plateau.
    EXPECT_GT(plateau, 60);
}

TEST_F(EcgSynthQtOptions, TheRelationChangesTheTWavesAwayFromTheReferenceCycle)
{
    const ecgsynth::Truth fridericia = make("fridericia", "--qt fridericia");
    const ecgsynth::Truth plain = make("plain", "");
    const ecgsynth::Truth bazett = make("bazett", "--qt bazett");
    ASSERT_EQ(fridericia.Waves.size(), bazett.Waves.size());
    int differ = 0;
    for (std::size_t k = 0; k < bazett.Waves.size(); ++k) {
        EXPECT_EQ(fridericia.Waves[k].TEnd, plain.Waves[k].TEnd); // the default
        // Counted, not required of each beat: near the reference cycle of 0.85 s both formulas
        // give the same frame.
        differ += fridericia.Waves[k].TEnd != bazett.Waves[k].TEnd ? 1 : 0;
    }
    EXPECT_GT(differ, 10);
}

TEST_F(EcgSynthQtOptions, UnusableValuesAreRefused)
{
    struct Case
    {
        const char* Options;
        // 2 where the option's text is refused, 1 where it reads well but the model rejects the
        // figure.
        int Status;
    };
    const Case cases[] = {
        { "--qt linear", 2 },
        { "--qt-stretch 60,120", 2 }, // no prolongation given
        { "--qt-stretch 60,120,80,10,5", 2 },
        { "--qt-stretch 60,0,80", 2 }, // no length
        { "--qt-stretch 60,2x,80", 2 },
        { "--qt-stretch 60,120,200", 1 }, // the model takes up to 120 ms
        { "--qt-stretch 60,120,-10", 1 },
    };
    for (const Case& c : cases) {
        const ecgsynthtest::ToolRun run = RunTool(std::string("--duration 10s ") + c.Options + " " + path("bad.ecg"));
        EXPECT_EQ(run.Status, c.Status) << c.Options;
    }
}

} // namespace
