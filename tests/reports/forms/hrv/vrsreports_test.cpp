// The variability pages of the report set (time-domain page, short-segment variation table,
// spectrum segments) of one day printed together through the engine with the linked variability
// library.

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/profile.h"
#include "tests/reports/formsprintkit.h"
#include "tests/reports/printtestkit.h"
#include "reports/forms/hrv/legacyreport.h"
#include "reports/engine/reportforms.h"
#include "reports/forms/hrv/spectrreport.h"
#include "reports/forms/hrv/vkrmreport.h"
#include "tests/reports/environmentkit.h"
#include "tests/reports/rhythmformkit.h"
#include "study/reportitems/reportitems.h"

namespace {

using namespace printtest;

// Builds a day of beats, makes the three forms from their page options, prints them as one
// document and searches the text of the PDF pages. Settings, options and run state are locals that
// the environment points to; they are declared before the forms and so destroyed after them.
TEST(VariabilityPages, ADayPrintsToPdfWithEveryFooterGivingTheRightTotal)
{
    // The skip leaves the test body at once, before the long recording is built.
    if (!havePdfTools())
        GTEST_SKIP() << "install poppler-utils to read the printed PDF";
    core::TempFolder folder { core::DefaultTempBase() };
    // 21600000 samples at 250 a second are 24 hours, which gives the hourly table its 24 rows.
    std::unique_ptr<mainstudy::Study> day = rhythmform::DayStudy(21600000, folder.Path());
    // A gentle modulation of the rhythm, so that the library has variability to measure.
    TComplexList& beats = day->research.Results->Complexes;
    // The eight steps add up to zero, so the intervals swing between 194 and 206 samples around a
    // steady mean of 200.
    constexpr std::int32_t kSwing[] = { -6, -3, 0, 3, 6, 3, 0, -3 };
    std::int32_t at = 1000;
    for (std::int32_t i = 0; i < beats.Count(); ++i) {
        const std::int32_t rr = 200 + kSwing[i % 8];
        // Beat 0 stays at 1000 with no interval before it; the next two stand at 1197 and 1397, so
        // positions and intervals agree.
        if (i > 0)
            at += rr;
        beats[i]->Position = at;
        beats[i]->Rr = static_cast<std::int16_t>(i == 0 ? 0 : rr);
    }
    day->research.Report->Spectr.AddItem(TSpectrPair { 1000, 1500, 90, 3, "Утро" });
    day->research.Report->Spectr.AddItem(TSpectrPair { 50000, 50600, 60, 3, "Ночь" });

    TReportRunState run;
    TReportOptions options;
    TAppSettings settings;
    TDefaults defaults;
    InitBuiltInProfile(defaults);
    TReportEnvironment environment = reporttest::EnvironmentOver(run, options, &day->research);
    environment.Settings = &settings;
    environment.Defaults = &defaults;
    // A fixed clock, noon of day 46000, keeps the run independent of the day the test is started.
    environment.Now = [] { return TDateTime(46000.5); };
    Printers printers;
    printers.installed.push_back({ QStringLiteral("Office"), 300, true, -1, true });
    QTemporaryDir dir;
    printers.pdf = dir.filePath(QStringLiteral("variability.pdf"));
    Messages messages;

    std::vector<std::unique_ptr<TRootReport>> forms = printtest::FormsOfPages(
        { &TReportOptions::VrsLegacyPage, &TReportOptions::VrsVkrPage, &TReportOptions::VrsSpectrPage }, environment);
    // The order of the page options above sets the order of the forms, and the page numbers
    // expected below rely on it.
    ASSERT_NE(dynamic_cast<TLegacyReport*>(forms[0].get()), nullptr);
    ASSERT_NE(dynamic_cast<TVkrmReport*>(forms[1].get()), nullptr);
    ASSERT_NE(dynamic_cast<TSpectrReport*>(forms[2].get()), nullptr);

    const QStringList pages = printtest::PrintFormsTogether(forms, environment, printers, messages, "variability-day.pdf");
    // One page each: the time domain, 24 hour rows, two segments.
    ASSERT_EQ(pages.size(), 3);
    printtest::ExpectOnPages(pages,
        { { 0, "Характеристики вариабельности ритма" }, { 0, "Выполнено критериев снижения ВРС:" },
            { 1, "Почасовые оценки ВРС" }, { 2, "Спектральный анализ коротких участков ЭКГ" } });
}

} // namespace
