#pragma once

// The variability page under test: a study of beats laid by hand (a day's breathing swing of the
// RR, fibrillation and some ventricular beats), the page over it with a recording library, a fake
// mouse timer and the page's closures recorded.

#include <cmath>
#include <memory>
#include <vector>

#include <QApplication>

#include <gtest/gtest.h>

#include "pages/hrv/vardistribpage.h"
#include "pages/hrv/varframe.h"
#include "pages/hrv/varhourlypage.h"
#include "pages/hrv/varlegacypage.h"
#include "pages/hrv/varrhythmpage.h"
#include "pages/hrv/varshortsegpage.h"
#include "pages/hrv/varspectrapage.h"
#include "pages/hrv/vartablespage.h"
#include "study/recognize/events/violatelists.h"
#include "support/pagecontextkit.h"
#include "tests/pages/beateditrecorder.h"
#include "tests/pages/hrv/spanstudy.h"
#include "tests/pages/trends/trendstudy.h"
#include "tests/widgets/controls/componenttestkit.h"
#include "widgets/controls/paintbox.h"
#include "widgets/controls/tabbedset.h"
#include "support/showpage.h"

namespace hrvtest {

// The page's sub-pages as their own classes.
inline TVarLegacyPage& LegacyOf(TVarFrame& f)
{
    return f.Page<TVarLegacyPage>(vsLegacy);
}
inline TVarShortSegPage& ShortSegOf(TVarFrame& f)
{
    return f.Page<TVarShortSegPage>(vsShortSegment);
}
inline TVarHourlyPage& HourlyOf(TVarFrame& f)
{
    return f.Page<TVarHourlyPage>(vsHourly);
}
inline TVarDistribPage& RrOf(TVarFrame& f)
{
    return f.Page<TVarDistribPage>(vsRrDistribution);
}
inline TVarDistribPage& DiffOf(TVarFrame& f)
{
    return f.Page<TVarDistribPage>(vsDiffDistribution);
}
inline TVarSpectraPage& SpectraOf(TVarFrame& f)
{
    return f.Page<TVarSpectraPage>(vsSpectra);
}
inline TVarTablesPage& TablesOf(TVarFrame& f)
{
    return f.Page<TVarTablesPage>(vsSummary);
}

// A day of beats from 08:00 with a breathing swing of the RR, a stretch of atrial fibrillation
// and a few aberrant beats, so that every colour and segment kind of the page has something to
// show.
inline void LayDay(SpanStudy& s, double hours)
{
    const auto end = static_cast<std::int32_t>(hours * kHour);
    std::int32_t at = 100;
    int n = 0;
    while (at < end) {
        s.Append(at, n % 97 == 50 ? 'V' : 'N');
        const double hour = at / static_cast<double>(kHour);
        const int rr = 200 + static_cast<int>(30 * std::sin(n / 4.0) + 40 * std::sin(hour / 3.8));
        at += rr;
        ++n;
    }
    TViolateLists& v = s.Results().Violates;
    v.SetBaseRhythm(TViolate { 100, end / 3, 0 });
    v.SetBaseRhythm(TViolate { end / 3 + 2000, end / 2, 7 });
    v.SetBaseRhythm(TViolate { end / 2 + 2000, end - 400, 0 });
}

class VarFrameTest : public ::testing::Test
{
protected:
    std::unique_ptr<TVarFrame> make(SpanStudy& s, bool fakeLibrary = true)
    {
        TVarFrame::TOptions options;
        m_kit.Vrs = fakeLibrary ? static_cast<IVrsLibrary*>(&m_vrs) : &LinkedVrsLibrary();
        m_kit.Defaults.CurrentProfile = s.Profile;
        options.MakeTimer = [this] {
            auto timer = std::make_unique<componenttest::FakeTimer>();
            m_timer = timer.get();
            return timer;
        };
        s.Study().Loaded = true;
        auto frame = std::make_unique<TVarFrame>(m_kit.Context(s.Study()), nullptr, options);
        frame->OnPosition = [this](TRootFrame*, std::int32_t p) { m_positions.push_back(p); };
        frame->Closures.OnModified = [this](TRootFrame*) { ++m_modified; };
        frame->BeatEditAnalysis = &m_analysis;
        m_analysis.Call = [this](int quiet) { m_reruns.push_back(quiet); };
        testsupport::ShowPage(*frame);
        return frame;
    }

    // A day of `hours` from 08:00 laid by LayDay, kept by the fixture for the page of open().
    SpanStudy& day(double hours)
    {
        m_day = std::make_unique<SpanStudy>(hours, 8);
        LayDay(*m_day, hours);
        return *m_day;
    }

    // The page over the day of day(), kept by the fixture.
    TVarFrame& open(bool fakeLibrary = true)
    {
        m_frame = make(*m_day, fakeLibrary);
        return *m_frame;
    }

    // The page over the day of day(), initialised but neither laid out nor shown, as the window
    // builds its pages before it shows one.
    TVarFrame& initialised()
    {
        m_kit.Vrs = &m_vrs;
        m_kit.Defaults.CurrentProfile = m_day->Profile;
        m_day->Study().Loaded = true;
        TVarFrame::TOptions options;
        options.MakeTimer = [] { return std::make_unique<componenttest::FakeTimer>(); };
        m_frame = std::make_unique<TVarFrame>(m_kit.Context(m_day->Study()), nullptr, options);
        m_frame->Initialize();
        return *m_frame;
    }

    static void showTab(TVarFrame& frame, int tab)
    {
        frame.TabSet->SetTabIndex(tab);
        QApplication::processEvents();
    }

    // The box point over beat `index` as the rhythmogram shows it now.
    static QPoint beatPoint(TVarFrame& frame, std::int32_t index)
    {
        const TRhythmColumns c = frame.Rhythm().Columns();
        return QPoint(index - c.Offset + c.Margin, frame.Rhythm().RhythmPaint->height() / 2);
    }

    testsupport::PageContextKit m_kit;
    trendtest::FakeVrsLibrary m_vrs;
    BeatEditRecorder m_analysis;
    componenttest::FakeTimer* m_timer = nullptr;
    std::vector<std::int32_t> m_positions;
    std::vector<int> m_reruns;
    int m_modified = 0;
    // Declared last: the page goes before its day, and both before the kit.
    std::unique_ptr<SpanStudy> m_day;
    std::unique_ptr<TVarFrame> m_frame;
};

} // namespace hrvtest
