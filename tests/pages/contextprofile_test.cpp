// A page and a report form work with the analysis profile and the variability library they are
// given, never with the program's own: a profile chosen for one study (or a test's) must reach
// every number the physician reads.

#include <memory>

#include <QApplication>

#include <gtest/gtest.h>

#include "foundation/profile.h"
#include "pages/st/stframe.h"
#include "reports/forms/trends/sumreport.h"
#include "study/reportitems/reportitems.h"
#include "support/pagecontextkit.h"
#include "tests/pages/st/ststudy.h"
#include "tests/pages/trends/trendstudy.h"
#include "tests/reports/rhythmformkit.h"
#include "tests/widgets/controls/componenttestkit.h"
#include "widgets/controls/numericedit.h"

namespace {

TEST(GivenProfile, TheStPageShowsTheThresholdsOfTheProfileInItsContext)
{
    // No beats: the page offers the profile's thresholds.
    sttest::StStudy s(0);
    testsupport::PageContextKit kit;
    kit.Defaults.CurrentProfile.StElevation = 37;
    kit.Defaults.CurrentProfile.StDepression = -45;
    ASSERT_NE(Defaults().CurrentProfile.StElevation, 37);
    ASSERT_NE(Defaults().CurrentProfile.StDepression, -45);

    TStFrame::TOptions options;
    options.MakeTimer = [] { return std::make_unique<componenttest::FakeTimer>(); };
    s.Study().Loaded = true;
    TStFrame frame(kit.Context(s.Study()), nullptr, options);
    frame.Initialize();
    frame.resize(1366, 700);
    frame.show();
    QApplication::processEvents();
    frame.SetActive(true);
    frame.Update();

    EXPECT_EQ(frame.ElevatEdit->text(), QStringLiteral("0,37"));
    EXPECT_EQ(frame.DepressEdit->text(), QStringLiteral("0,45"));
}

TEST(GivenProfile, AReportFormRunsTheVariabilityLibraryOfItsEnvironmentWithItsProfile)
{
    rhythmform::FormRun<TSumReport> r;
    trendtest::FakeVrsLibrary vrs;
    TDefaults defaults;
    InitBuiltInProfile(defaults);
    defaults.CurrentProfile.VrsLength = 77;
    ASSERT_NE(Defaults().CurrentProfile.VrsLength, 77);
    r.environment.Defaults = &defaults;
    r.environment.Vrs = &vrs;
    r.form = std::make_unique<TSumReport>(r.environment);
    r.research().Report->Sum.SelectTrend(22, true); // SDNN

    r.prepare(100);

    ASSERT_FALSE(vrs.Calls.empty());
    for (const trendtest::VrsCall& call : vrs.Calls)
        EXPECT_EQ(call.Params.VrsLength, 77);
}

} // namespace
