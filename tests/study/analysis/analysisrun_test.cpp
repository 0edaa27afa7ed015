/*
 * Checks the whole analysis run against scripted libraries, with no real recognition, window or
 * clock involved. The first tests call the pure helpers that turn settings and study fields into a
 * sample region and channel flag words. The fixture then builds one run over a flat signal, plays
 * scripted beats and rhythm events into it, and compares what the fakes logged with what the study
 * holds afterwards. Many cases turn on cancelling: the fixture's clock advances as the run reads
 * it, and the cancel shows only at a progress report. The last tests cover the repeat-analysis
 * question and the file conversion call.
 */
#include "study/analysis/analysisrun.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysisfakes.h"
#include "study/research/studytexts.h"
#include "support/reportrecorder.h"

using namespace analysistest;
using recognizetest::Beat;

namespace {

// ---- Region and flag words ---------------------------------------------------------------------

TEST(AnalysisRegion, WholeRecordingFollowsTheSkipSettings)
{
    struct Case
    {
        std::int64_t length;
        std::int32_t skipBegin, skipEnd;
        TAnalysisRegion expected;
    };
    // Lengths and results are in samples, skips in seconds of 250 samples. In the third case a 10
    // s start skip gives 2500, and a 5 s end skip takes 1250 off the length, so the last sample is
    // 25000 - 1250 - 1 = 23749. Ends are inclusive, and an empty recording still yields { 0, 0 }
    // rather than a negative end.
    const Case cases[] = {
        { 1250, 10, 0, { 1249, 1249 } }, // 5 s: the start would lie beyond the end
        { 250LL * 86400, 10, 0, { 2500, 250 * 86400 - 1 } },
        { 25000, 10, 5, { 2500, 25000 - 1250 - 1 } },
        { 25000, 0, 0, { 0, 24999 } },
        { 1000, 0, 10, { 0, 0 } }, // the end skip longer than the recording
        { 0, 10, 0, { 0, 0 } },
        { 1, 0, 0, { 0, 0 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WholeRecordingRegion(c.length, c.skipBegin, c.skipEnd), c.expected)
            << c.length << " " << c.skipBegin << " " << c.skipEnd;
}

TEST(AnalysisFlags, LeadWordFromOwnOrStudyQuality)
{
    struct Case
    {
        std::int32_t lead, study;
        bool paced;
        std::uint32_t word;
    };
    // The two qualities count from different bases. A lead's own value uses 0 for "not set", so 1,
    // 2, 3 give 2, 4, 8, while the study's value starts at 0, so 0, 1, 2 give the same three
    // words. Pacing adds 16 on top: own quality 2 when paced is 4 + 16 = 20.
    const Case cases[] = {
        { 0, 0, false, 2 }, { 0, 1, false, 4 }, { 0, 2, false, 8 }, // lead 0: the study's quality
        { 1, 2, false, 2 }, { 2, 0, false, 4 }, { 3, 0, false, 8 }, // own quality wins
        { 0, 0, true, 18 }, { 2, 0, true, 20 }, { 3, 1, true, 24 }, // paced: +16
        { 0, 7, false, 2 }, // an unknown quality is ordinary
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeadFlagWord(c.lead, c.study, c.paced), c.word) << c.lead << " " << c.study << " " << c.paced;
}

TEST(AnalysisFlags, ParameterSectionChannelsPacingAndMainLead)
{
    // One recording layout with its pacing settings, and the section expected from it. An unused
    // lead gets word 0, the auxiliary channel follows the leads and gets 64 only when the study is
    // paced and pacing is not skipped, and 255 stands for no main lead.
    struct Case
    {
        int leads;
        bool aux;
        bool lead2Used;
        std::int32_t pacing;
        bool skip;
        std::int32_t mainLead;
        std::vector<std::uint32_t> flags; // first 4 channels
        std::int8_t group;
        std::uint8_t main;
    };
    const Case cases[] = {
        { 3, false, true, 0, false, 255, { 2, 2, 2, 0 }, 0, 255 },
        { 3, false, false, 0, false, 1, { 2, 0, 2, 0 }, 0, 1 },
        { 2, true, true, 2, false, 0, { 18, 18, 64, 0 }, static_cast<std::int8_t>(PacingGroup(2)), 0 },
        { 2, true, true, 2, true, 0, { 2, 2, 0, 0 }, 0, 0 }, // pacemaker skipped
        { 2, true, true, 0, false, 0, { 2, 2, 0, 0 }, 0, 0 }, // aux but not paced
        { 1, false, true, 0, false, 2, { 2, 0, 0, 0 }, 0, 255 }, // main lead beyond the leads
        { 1, true, true, -1, false, 255, { 18, 64, 0, 0 }, -1, 255 }, // paced, type not given
    };
    for (const Case& c : cases) {
        StudyOnSignal s(5000, c.leads, c.aux);
        TResearch& study = *s.Study;
        study.SetLead2Used(c.lead2Used);
        study.PacingType = c.pacing;
        study.LeadingLead = c.mainLead;
        // The region is passed in ready made and must come out unchanged as First and Last; the
        // skip settings play no part here.
        const TRecogParamSection p = MakeParamSection(study, s.Settings(), { 100, 200 }, c.skip);
        const std::string what
            = std::to_string(c.leads) + (c.aux ? "+aux" : "") + " pacing " + std::to_string(c.pacing);
        EXPECT_EQ(p.First, 100) << what;
        EXPECT_EQ(p.Last, 200) << what;
        EXPECT_EQ(p.Reserved8, 0);
        EXPECT_EQ(p.Reserved10, 1);
        EXPECT_EQ(p.Reserved11, 1);
        EXPECT_EQ(p.RecogMode, 3);
        EXPECT_EQ(p.MainLead, c.main) << what;
        EXPECT_EQ(p.PacingGroup, c.group) << what;
        // A case lists four words, but the section has room for more channels. The rest must be 0,
        // so a word written beyond the recording's channels fails here.
        for (std::size_t ch = 0; ch < 9; ++ch)
            EXPECT_EQ(p.ChannelFlags[ch], ch < c.flags.size() ? c.flags[ch] : 0u) << what << " channel " << ch;
    }
}

// ---- Runs with fake libraries ------------------------------------------------------------------

class AnalysisRunTest : public ::testing::Test
{
protected:
    // The default is ten minutes at 250 samples a second, 150000 frames, which leaves room for
    // beats up to 140000.
    explicit AnalysisRunTest(std::int64_t frames = 250 * 600, int leads = 3, bool aux = false)
        : s(frames, leads, aux)
    {
        // The window and the run must share one clock: CancelAt is compared with the time that the
        // run's own Ticks reads move forward. Without a clock the fake window never sees a cancel.
        progress.Clock = &clock;
    }

    // Beats every 250 samples from 3000 to 140000, every fourth ventricular, with their clusters,
    // and one rhythm event.
    void layOutBeats()
    {
        // This gives 549 beats. Position 4000 is ventricular, and 4250, 4500 and 4750 are normal,
        // since only multiples of 1000 get 'V'.
        TRecognize& results = *s.Study->Results;
        for (std::int32_t p = 3000; p <= 140000; p += 250)
            results.AppendComplex(Beat(p, p % 1000 == 0 ? 'V' : 'N'));
        // The intervals and the repair of the beats come before the clusters, so that the clusters
        // are built from a finished beat list. The rhythm event is stored directly, since no
        // rhythm run takes place here.
        results.RecalcRR();
        results.FixAllComplexes();
        results.BuildClusters();
        results.Violates.Single = { { 60000, 60100, 256 } };
    }

    // Builds the run on the first call and returns the same one afterwards. It is bound to the
    // study that s.Study points to at that moment, so a test that swaps the study must do so
    // before its first call. Scripts, clock and duringSt may still change later, because the
    // callbacks read them through the fixture when they are called.
    TAnalysisRun& Run()
    {
        if (!m_run) {
            // Each Bind fills in its own library's functions on the copy it receives and returns
            // it, so nesting the two calls gives one table holding both.
            TAnalysisLibraries lib = rhythm.Bind(recog.Bind({}));
            TAnalysisHost host;
            host.ShowError = [this](const std::string& text) { errors.push_back(text); };
            host.StudyChanged = [this](bool) { hostCalls.push_back("changed"); };
            host.RebuildAllPages = [this] { hostCalls.push_back("rebuild"); };
            host.RebuildEcgPage = [this] { hostCalls.push_back("ecg"); };
            host.SetModified = [this] { ++modified; };
            host.KeepSelection = [this](bool on) { hostCalls.push_back(on ? "fragment on" : "fragment off"); };
            host.Ticks = [this] { return clock.Read(); };
            // A fixed time lets a test compare AnalysisTime exactly and tell a new analysis from
            // an earlier one.
            host.Now = [] { return 45000.5; };
            TStudyAnalyses analyses = log.Bind();
            // The capture copies the logging function before the member is replaced, so the
            // wrapper calls the old function and not itself. The "st" entry is therefore logged
            // before duringSt acts.
            analyses.St = [this, st = analyses.St](TResearch& study) {
                st(study);
                if (duringSt)
                    duringSt();
            };
            m_run = std::make_unique<TAnalysisRun>(*s.Study, s.Settings(), s.Defaults(), lib, progress, host, analyses);
        }
        return *m_run;
    }

    // A partial run over the selection [start, end]: the fragment supplements the analysis.
    void RunPartial(std::int32_t start, std::int32_t end)
    {
        // All four fields are needed: the fragment flag with a valid selection limits the region,
        // and Supplement makes the run keep the beats outside it instead of starting from an empty
        // study.
        TAnalysisChoice choice;
        choice.AnalyseFragment = true;
        choice.Supplement = true;
        choice.SelectionStart = start;
        choice.SelectionEnd = end;
        Run().RunFull(choice);
    }

    // Beats every `step` samples from `from` to `to`.
    void ScriptBeats(std::int32_t from, std::int32_t to, std::int32_t step)
    {
        // Appends to the script and does not clear it, so beats from a second call in one test are
        // played after those of the first. Both ends are inclusive: 3000 to 30000 by 200 gives 136
        // beats.
        for (std::int32_t p = from; p <= to; p += step)
            recog.Script.push_back(FakeRecog::NewBeat(Beat(p)));
    }

    std::vector<std::int32_t> Positions() const
    {
        std::vector<std::int32_t> out;
        for (std::int32_t i = 0; i < s.Study->Results->Complexes.Count(); ++i)
            out.push_back(s.Study->Results->Complexes.Items()[i]->Position);
        return out;
    }

    StudyOnSignal s;
    FakeClock clock;
    FakeRecog recog;
    FakeRhythm rhythm;
    FakeProgress progress;
    AnalysisLog log;
    std::vector<std::string> errors;
    std::vector<std::string> hostCalls;
    int modified = 0;
    std::function<void()> duringSt; // what happens while the ST analysis runs
    // Declared last so that it is destroyed first, while the study, fakes and logs that it calls
    // into still exist.
    std::unique_ptr<TAnalysisRun> m_run;
};

// The reference case for a run that nobody stops: one pass through recognition, P waves, rhythm,
// clusters, ST and QT, with the choices stored in the study and the change marked once. The signal
// and parameter sections must both be handed over before the library starts.
TEST_F(AnalysisRunTest, FullRunCallsTheLibrariesAndEveryAnalysisInOrder)
{
    ScriptBeats(3000, 30000, 200);
    rhythm.Script.push_back({ RhythmEventViolate, 5000, { 5000, 5100, 256 } });
    TAnalysisChoice choice;
    choice.Lead2Used = false;
    choice.MainLead = 2;
    choice.Lead3Quality = 3;
    Run().RunFull(choice);

    EXPECT_EQ(recog.Calls, (std::vector<std::string> { "section 2", "section 4", "run" }));
    EXPECT_EQ(recog.Signal.Samples, s.Study->Signal->Data);
    EXPECT_EQ(recog.Signal.SamplesPerChannel, 250 * 600);
    EXPECT_EQ(recog.Signal.Channels, 3);
    EXPECT_EQ(recog.Signal.AdcBits, 10);
    // Ten seconds are skipped at the start, 10 * 250 = 2500, and nothing at the end, so the last
    // sample is the recording's last.
    EXPECT_EQ(recog.Params.First, 2500);
    EXPECT_EQ(recog.Params.Last, 250 * 600 - 1);
    EXPECT_EQ(recog.Params.MainLead, 2);
    EXPECT_EQ(recog.Params.ChannelFlags[0], 2u);
    EXPECT_EQ(recog.Params.ChannelFlags[1], 0u);
    // Lead 3 has its own quality 3, which gives word 8, while lead 2 is switched off and gets 0.
    EXPECT_EQ(recog.Params.ChannelFlags[2], 8u);

    EXPECT_EQ(rhythm.Inits, 1);
    EXPECT_EQ(rhythm.Runs, 1);
    EXPECT_EQ(rhythm.Positions.size(), 136u);
    EXPECT_EQ(s.Study->Results->Complexes.Count(), 136);
    EXPECT_GT(s.Study->Results->Violates.CombinedCount(), 0);
    EXPECT_EQ(log.Calls,
        (std::vector<std::string> { "pwave 2500.." + std::to_string(250 * 600 - 1), "clusters 136", "st", "qt" }));
    EXPECT_EQ(progress.Steps,
        (std::vector<std::string> { "Разметка ЭКГ|80", "Разметка ЭКГ|75", "Выделение зубцов P|20", "Анализ ритма|0",
            "Кластеризация|10", "Анализ сегмента ST|5", "Анализ интервала QT|5" }));
    EXPECT_EQ(progress.Finishes, 1);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(s.Study->AnalysisTime, 45000.5);
    EXPECT_FALSE(s.Study->Lead2Used);
    EXPECT_EQ(s.Study->LeadingLead, 2);
    EXPECT_EQ(s.Study->Lead3Quality, 3);
    // Index 1 is lead 2. Because it is switched off, the QT lead record must not name it.
    EXPECT_EQ(s.Study->Results->QtLeads[1], 0);
    EXPECT_FALSE(Run().Running());
}

TEST_F(AnalysisRunTest, PacedStudyWithPacemakerChannelStartsWithThePreliminaryStep)
{
    // The pacemaker channel needs an auxiliary channel: a study of its own.
    StudyOnSignal paced(250 * 60, 2, true);
    paced.Study->PacingType = 2;
    // The swap must come before Run(), which binds to the study it finds. The two leads take
    // channels 0 and 1, so the pacemaker channel is index 2 and carries 64 below.
    s.Study.swap(paced.Study);
    ScriptBeats(3000, 4000, 200);
    Run().RunFull({});
    ASSERT_FALSE(progress.Steps.empty());
    EXPECT_EQ(progress.Steps.front(), "Предварительный анализ ЭКГ|5");
    EXPECT_EQ(recog.Params.ChannelFlags[2], 64u);
    // Each study returns to the object that made it, so that it is destroyed before the
    // environment and temporary folder it was built with. Left swapped, the paced study would
    // outlive both, since the local object ends before the fixture does.
    s.Study.swap(paced.Study);
}

TEST_F(AnalysisRunTest, FragmentRunKeepsOnlyBeatsInsideTheSelection)
{
    // The fake plays the full script whatever region it was given, so beats at 3000 and 12000 do
    // reach the run. Dropping them is the run's own work, not the library's.
    ScriptBeats(3000, 12000, 500);
    TAnalysisChoice choice;
    choice.AnalyseFragment = true;
    choice.SelectionStart = 5000;
    choice.SelectionEnd = 8000;
    Run().RunFull(choice);
    EXPECT_EQ(recog.Params.First, 5000);
    EXPECT_EQ(recog.Params.Last, 8000);
    const std::vector<std::int32_t> positions = Positions();
    // all_of is true for an empty list, so without this check a run that lost its beats would pass
    // the next one.
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::all_of(positions.begin(), positions.end(), [](std::int32_t p) { return p >= 5000 && p <= 8000; }));
    EXPECT_TRUE(s.Study->PartialAnalysis);
    EXPECT_EQ(s.Study->Selection->GetStart(), 5000);
    EXPECT_EQ(s.Study->Selection->GetEnd(), 8000);
    // The selection is held for the whole run: the host is told to keep it before anything else
    // and to release it after everything else.
    EXPECT_EQ(hostCalls.front(), "fragment on");
    EXPECT_EQ(hostCalls.back(), "fragment off");
}

TEST_F(AnalysisRunTest, FragmentWithoutValidSelectionRunsOverTheWholeRecording)
{
    ScriptBeats(3000, 4000, 200);
    TAnalysisChoice choice;
    choice.AnalyseFragment = true; // selection -1, -1
    Run().RunFull(choice);
    EXPECT_EQ(recog.Params.First, 2500);
    EXPECT_FALSE(s.Study->PartialAnalysis);
}

TEST_F(AnalysisRunTest, NoBeatFoundReportsAndClearsUnlessPartial)
{
    // What remains when the recognition reports nothing, the script being empty throughout. A
    // whole run and a fragment run without supplement both end with no beats. The supplementing
    // run returns the 11 beats it took out, which restores all 58.
    struct Case
    {
        bool fragment, supplement;
        std::int32_t beatsLeft;
    };
    // Old beats at 3000..60000 every 1000; the fragment [10000, 20000] holds 11 of them.
    const Case cases[] = { { false, false, 0 }, { true, false, 0 }, { true, true, 58 } };
    for (const Case& c : cases) {
        TResearch& study = *s.Study;
        study.Results->Clear();
        for (std::int32_t p = 3000; p <= 60000; p += 1000)
            study.Results->AppendComplex(Beat(p));
        errors.clear();
        TAnalysisChoice choice;
        choice.AnalyseFragment = c.fragment;
        choice.Supplement = c.supplement;
        choice.SelectionStart = 10000;
        choice.SelectionEnd = 20000;
        Run().RunFull(choice);
        EXPECT_EQ(errors, (std::vector<std::string> { "Ошибка анализа ЭКГ. Не найдено ни одного комплекса" }))
            << c.fragment << c.supplement;
        EXPECT_EQ(study.Results->Complexes.Count(), c.beatsLeft) << c.fragment << c.supplement;
    }
    // With no beats there is nothing to work on, so neither the rhythm library nor the later
    // analyses may be started.
    EXPECT_EQ(rhythm.Runs, 0);
    EXPECT_TRUE(log.Calls.empty());
}

TEST_F(AnalysisRunTest, PartialRunPutsBackOldBeatsAfterTheLastNewOne)
{
    TResearch& study = *s.Study;
    // Old beats every 250 samples; the region [10000, 20000].
    for (std::int32_t p = 3000; p <= 30000; p += 250) {
        // The P offset marks the old beats, so a beat found at 19500 afterwards can be recognised
        // as the old one put back. It begins at 19500 - 40 = 19460, clear of the last new beat's
        // end at 19360, so its onset needs no trimming.
        TComplex b = Beat(p);
        b.POffset = -40;
        study.Results->AppendComplex(b);
    }
    // The new analysis finds beats only up to 19300 (end 19300 + 60 = 19360).
    ScriptBeats(10100, 19500, 400);
    RunPartial(10000, 20000);

    const std::vector<std::int32_t> positions = Positions();
    // Put back: the old beats at 19500, 19750 and 20000, after the last new beat's end 19360;
    // 19250 and the old beats before it are gone.
    for (const std::int32_t p : { 19500, 19750, 20000 })
        EXPECT_NE(std::find(positions.begin(), positions.end(), p), positions.end()) << p;
    // The old beat at 10000 lies before the first new beat at 10100 and still stays out: only the
    // stretch after the last new beat is refilled. The one at 19250 lies before that beat's end,
    // where the new analysis has already spoken.
    for (const std::int32_t p : { 10000, 19250 })
        EXPECT_EQ(std::find(positions.begin(), positions.end(), p), positions.end()) << p;
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(study.Results->FindComplex(19500)->POffset, -40);
    EXPECT_EQ(hostCalls.front(), "fragment on");
    EXPECT_NE(std::find(hostCalls.begin(), hostCalls.end(), "ecg"), hostCalls.end());
    EXPECT_NE(std::find(hostCalls.begin(), hostCalls.end(), "rebuild"), hostCalls.end());
    // The QT lead record is left alone by a partial run.
    EXPECT_EQ(log.Calls.front(), "pwave 10000..20000");
}

// A partial run over a selection ending anywhere in a cardiac cycle (before the R, between R and
// T end, after it) leaves one beat per beat: an old beat comes back only where the new analysis
// found none, so no duplicate with RR 0 and no backward extent.
TEST_F(AnalysisRunTest, PartialRunAddsNoDuplicateWhereverTheSelectionEnds)
{
    TResearch& study = *s.Study;
    constexpr std::int32_t cycle = 200; // beats at 3000 + 200 k, each from 10 before to 60 after
    // Filled once, outside the loop, because the fake replays its script from the start on each
    // run. The new beats fall exactly on the old ones, so a correct merge leaves the position list
    // unchanged.
    for (std::int32_t p = 3000; p <= 30000; p += cycle)
        recog.Script.push_back(FakeRecog::NewBeat(Beat(p)));
    // Tries 200 successive ends, 11980 to 12179, one for each sample of a cycle. The beat at 12000
    // spans 11990 to 12060. An end of 11995 cuts it before the R, so the old beat must stay. An
    // end of 12030 leaves the new beat inside, so the old one must not return beside it.
    for (std::int32_t end = 12000 - 20; end < 12000 - 20 + cycle; ++end) {
        SCOPED_TRACE(end);
        study.Results->Clear();
        for (std::int32_t p = 3000; p <= 30000; p += cycle)
            study.Results->AppendComplex(Beat(p));
        study.Results->RecalcRR();
        const std::vector<std::int32_t> before = Positions();
        RunPartial(8000, end);
        ASSERT_EQ(Positions(), before);
        const TComplexList& beats = study.Results->Complexes;
        for (std::int32_t i = 1; i < beats.Count(); ++i) {
            // An interval of 0 would mean two beats at one position. The next check catches the
            // subtler case, where a returned beat starts before its neighbour has ended.
            ASSERT_GT(beats[i]->Rr, 0) << beats[i]->Position;
            ASSERT_LT(formats::ComplexEnd(*beats[i - 1]), formats::ComplexStart(*beats[i])) << beats[i]->Position;
        }
    }
}

// A partial run that the physician cancels during the recognition, or that finds nothing, gives
// the whole stretch back (not only the last beats), with nothing else of the study changed.
TEST_F(AnalysisRunTest, CancelledPartialRunGivesTheStretchBack)
{
    TResearch& study = *s.Study;
    layOutBeats();
    // Copies of the beats rather than pointers, since the run takes the beat objects out of the
    // list and may alter them before giving them back.
    std::vector<TComplex> before;
    for (const TComplex* beat : study.Results->Complexes.View())
        before.push_back(*beat);
    const std::int32_t clusters = static_cast<std::int32_t>(study.Results->Clusters.Classes[0].size());

    ScriptBeats(5050, 120000, 250); // the new analysis would move every beat by 50 samples
    // Each clock read moves time by 10 ms, so a cancel 2000 ms ahead falls after some 200 reads,
    // in the middle of the 460 scripted beats.
    clock.StepPerRead = 10;
    progress.CancelAt = clock.Now + 2000;
    RunPartial(5000, 120000);

    ASSERT_TRUE(progress.CancelSeen);
    // Shows that the cancel came well into the recognition, when new beats had already arrived and
    // there was something to undo.
    ASSERT_GT(recog.EventsDelivered, 16);
    ASSERT_EQ(study.Results->Complexes.Count(), static_cast<std::int32_t>(before.size()));
    for (std::size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(*study.Results->Complexes[static_cast<std::int32_t>(i)], before[i]) << before[i].Position;
    EXPECT_EQ(static_cast<std::int32_t>(study.Results->Clusters.Classes[0].size()), clusters);
    EXPECT_EQ(study.Results->Violates.Single, (std::vector<TViolate> { { 60000, 60100, 256 } }));
    EXPECT_EQ(rhythm.Runs, 0);
}

// The confirmed cancel hides the progress window; the rhythm library is still told to stop, and
// what it reported before is not kept.
TEST_F(AnalysisRunTest, CancelStopsTheRhythmLibraryWithTheWindowHidden)
{
    ScriptBeats(3000, 140000, 200);
    TRhythmEvent report;
    report.Kind = RhythmEventViolate;
    report.Record = { 5000, 5100, 256 };
    rhythm.Script = { report, report, report };
    // Acts before the second of three events, so one report has already been delivered. A CancelAt
    // of 0 is already past, and the SetStepProgress call stands in for the report that makes the
    // window notice it.
    rhythm.BeforeEvent = [this](std::size_t event) {
        if (event == 1) {
            progress.CancelAt = 0;
            progress.SetStepProgress(0);
        }
    };
    progress.HideOnCancel = true;
    Run().RunFull({});
    ASSERT_TRUE(progress.CancelSeen);
    ASSERT_FALSE(progress.Visible());
    EXPECT_EQ(rhythm.Runs, 1);
    // The fake only counts aborts and goes on playing, so two events still arrive after the
    // cancel. The run must ask the library to stop once, not once per event.
    EXPECT_EQ(rhythm.Aborts, 1);
    EXPECT_TRUE(s.Study->Results->Violates.Single.empty());
    // The study had no beats before this run, so restoring it means an empty list.
    EXPECT_EQ(s.Study->Results->Complexes.Count(), 0);
}

TEST(AnalysisMerge, HandedBackBeatsAndTheirOnsets)
{
    // Old beats offered for return, and which of them come back with which onsets. A beat
    // qualifies if its position is past the last new beat's end. An onset that would reach back to
    // that end is cut to the first free sample: 1070 - 30 = 1040 is not past 1060, so the offset
    // becomes 1061 - 1070 = -9. Its QRS onset, 1070 - 20 = 1050, is cut likewise.
    struct Case
    {
        std::vector<std::int32_t> handback; // latest first
        std::int16_t pOffset, qrsOnset;
        std::vector<std::int32_t> putBack;
        std::vector<std::int16_t> pAfter, qrsAfter;
    };
    // The new beats end at 1000 + 60 = 1060; the region's end is 1200.
    const Case cases[] = {
        { { 1190, 1100, 1000 }, -30, -10, { 1100, 1190 }, { -30, -30 }, { -10, -10 } },
        { { 1150, 1070 }, -30, -20, { 1070, 1150 }, { -9, -30 }, { -9, -20 } }, // 1070-30 <= 1060
        { { 1060, 1050 }, -30, -10, {}, {}, {} }, // the first is at the end: stop at once
        { {}, -30, -10, {}, {}, {} },
    };
    for (const Case& c : cases) {
        StudyOnSignal s(5000, 1, false);
        TRecognize& results = *s.Study->Results;
        results.AppendComplex(Beat(800));
        results.AppendComplex(Beat(1000));
        // Lies beyond the region's end at 1200, so it must not count as the last new beat. If it
        // did, the limit would be 1560 and nothing would be put back.
        results.AppendComplex(Beat(1500));
        std::vector<std::unique_ptr<TComplex>> handback;
        for (std::int32_t p : c.handback) {
            TComplex b = Beat(p, 'N', c.qrsOnset);
            b.POffset = c.pOffset;
            handback.push_back(std::make_unique<TComplex>(b));
        }
        EXPECT_EQ(MergeHandedBack(*s.Study, 1200, handback), static_cast<std::int32_t>(c.putBack.size()));
        for (std::size_t i = 0; i < c.putBack.size(); ++i) {
            const TComplex* b = results.FindComplex(c.putBack[i]);
            ASSERT_NE(b, nullptr) << c.putBack[i];
            EXPECT_EQ(b->Position, c.putBack[i]);
            EXPECT_EQ(b->POffset, c.pAfter[i]) << c.putBack[i];
            EXPECT_EQ(b->QrsOnset, c.qrsAfter[i]) << c.putBack[i];
        }
        EXPECT_EQ(results.Complexes.Count(), 3 + static_cast<std::int32_t>(c.putBack.size()));
    }
}

TEST_F(AnalysisRunTest, CancelStopsTheLibraryWithin100Ms)
{
    // A beat every 200 samples; the library calls back every 10 ms of work.
    ScriptBeats(3000, 140000, 200);
    clock.StepPerRead = 10;
    progress.CancelAt = clock.Now + 2000; // the user cancels after about two seconds
    Run().RunFull({});

    ASSERT_TRUE(progress.CancelSeen);
    ASSERT_FALSE(recog.Calls.empty());
    EXPECT_EQ(recog.Calls.back(), "abort");
    // The abort came at the first callback after the window saw the cancel, and the window pumps
    // at least every 100 ms of callbacks: so within 100 ms of the click.
    EXPECT_LT(recog.EventsDelivered, static_cast<std::int32_t>(recog.Script.size()));
    // The bound is the 100 ms between reports plus one 10 ms clock step, since the cancel may fall
    // just after a read.
    EXPECT_LE(progress.CancelSeenAt - progress.CancelAt, 110u);
    EXPECT_EQ(progress.Finishes, 1);
}

// A run the physician stops, at whatever step, leaves the study as it was before it: the earlier
// beats, rhythm results, analysis choices and report, nothing marked changed. (Analysing only the
// beats found so far would replace a day's results by those of part of it without a word.)
TEST_F(AnalysisRunTest, StoppedRunLeavesTheStudyAsItWas)
{
    // Where and in which kind of run the cancel falls. The ST cases are the harder ones: by then
    // recognition, rhythm and clusters have already written their results, and all of it has to be
    // undone.
    struct Case
    {
        const char* name;
        bool quick;
        bool duringRecognition; // else while the ST analysis runs
    };
    const Case cases[] = {
        { "full run stopped in the recognition", false, true },
        { "quick run stopped in the recognition", true, true },
        { "full run stopped in the ST analysis", false, false },
        { "quick run stopped in the ST analysis", true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TResearch& study = *s.Study;
        study.Results->Clear();
        layOutBeats();
        // These differ from what the run would store: a quick run here switches lead 2 on and
        // resets the main lead to 255, and the host's time is 45000.5. A choice that was not
        // restored therefore shows.
        study.SetLead2Used(false);
        study.LeadingLead = 1;
        study.AnalysisTime = 123.0;
        std::vector<TComplex> before;
        for (const TComplex* beat : study.Results->Complexes.View())
            before.push_back(*beat);

        // A new run for each case, so that no state of a stopped run carries over into the next.
        m_run.reset();
        progress = FakeProgress();
        // The assignment above also cleared the clock pointer. Without linking it again, the
        // window would never see the cancel.
        progress.Clock = &clock;
        log.Calls.clear();
        modified = 0;
        ScriptBeats(3100, 140000, 300);
        clock.StepPerRead = 10;
        if (c.duringRecognition)
            progress.CancelAt = clock.Now + 2000;
        else
            duringSt = [this] {
                progress.CancelAt = 0;
                progress.SetStepProgress(100);
            };
        if (c.quick)
            Run().RunQuick(true, true, true);
        else
            Run().RunFull({});
        // Removed so that the hook cannot cancel a later case during its ST analysis.
        duringSt = nullptr;

        ASSERT_TRUE(progress.CancelSeen);
        ASSERT_EQ(study.Results->Complexes.Count(), static_cast<std::int32_t>(before.size()));
        for (std::size_t i = 0; i < before.size(); ++i)
            ASSERT_EQ(*study.Results->Complexes[static_cast<std::int32_t>(i)], before[i]) << before[i].Position;
        EXPECT_EQ(study.Results->Violates.Single, (std::vector<TViolate> { { 60000, 60100, 256 } }));
        EXPECT_FALSE(study.Lead2Used);
        EXPECT_EQ(study.LeadingLead, 1);
        EXPECT_EQ(study.AnalysisTime, 123.0);
        EXPECT_EQ(modified, 0);
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(progress.Finishes, 1);
    }
}

TEST_F(AnalysisRunTest, ProgressIsReportedAtMostEvery100Ms)
{
    ScriptBeats(3000, 43000, 100);
    // 7 does not divide 100, so reports do not fall on exact 100 ms marks. The checks below
    // therefore take a range rather than an exact count.
    clock.StepPerRead = 7;
    Run().RunFull({});
    // 401 callbacks over 2.8 s of clock: about 28 reports, never one per callback.
    EXPECT_GE(progress.Values.size(), 20u);
    EXPECT_LE(progress.Values.size(), 30u);
    EXPECT_TRUE(std::is_sorted(progress.Values.begin(), progress.Values.end()));
}

TEST_F(AnalysisRunTest, QuickRunClearsChoicesAndAnalysesEverything)
{
    TResearch& study = *s.Study;
    // Each field gets a value that the quick run has to reset. PacingType is the exception: it
    // describes the patient rather than a choice, and it must still take effect.
    study.LeadingLead = 1;
    study.Lead1Quality = 2;
    study.PartialAnalysis = true;
    study.Screening = 1;
    study.PacingType = 3;
    study.SkipPacing = 1;
    ScriptBeats(3000, 6000, 300);
    Run().RunQuick(true, false, true);
    EXPECT_EQ(study.LeadingLead, 255);
    EXPECT_EQ(study.Lead1Quality, 0);
    EXPECT_FALSE(study.PartialAnalysis);
    EXPECT_EQ(study.Screening, 0);
    EXPECT_EQ(study.SkipPacing, 0);
    EXPECT_FALSE(study.Lead2Used);
    EXPECT_EQ(recog.Params.MainLead, 255);
    // With lead 1's earlier quality 2 still in force the word would be 4 + 16 = 20, so 18 also
    // proves that the quality was cleared before the section was built.
    EXPECT_EQ(recog.Params.ChannelFlags[0], 2u + 16u); // paced, never skipped
    EXPECT_EQ(recog.Params.ChannelFlags[1], 0u);
    EXPECT_EQ(log.Calls.front(), "pwave all");
    EXPECT_EQ(rhythm.Runs, 1);
    EXPECT_EQ(modified, 1);
}

// A rhythm rerun works on the beats the study already holds, here 31, without a new recognition.
// Once the study is marked as screening, a second rerun must not reach the library, so the count
// stays at 1.
TEST_F(AnalysisRunTest, RerunRhythmSkipsTheLibraryForScreeningResults)
{
    for (std::int32_t p = 3000; p <= 9000; p += 200)
        s.Study->Results->AppendComplex(Beat(p));
    Run().RerunRhythmAnalysis(true);
    EXPECT_EQ(rhythm.Runs, 1);
    EXPECT_EQ(rhythm.Positions.size(), 31u);
    s.Study->Screening = 1;
    Run().RerunRhythmAnalysis(false);
    EXPECT_EQ(rhythm.Runs, 1);
    EXPECT_EQ(hostCalls, (std::vector<std::string> { "rebuild" }));
    EXPECT_TRUE(progress.Steps.empty()); // no progress window
}

// The question lists only what would really be lost. The flag adds the line about report items, a
// partial analysis the one about the whole file, and a main lead and a lead quality one line each.
// Screening results replace the whole text, even with the other fields still set.
TEST(QuickQuestion, ComposedFromWhatARunWouldLose)
{
    StudyOnSignal s(5000, 3, false);
    TResearch& study = *s.Study;
    EXPECT_FALSE(QuickAnalysisQuestion(study, true).has_value()); // no beats: no question
    study.Results->AppendComplex(Beat(1000));
    EXPECT_EQ(*QuickAnalysisQuestion(study, false),
        "Автоматический анализ исследования уже выполнен. Провести повторный анализ?");
    study.PartialAnalysis = true;
    study.LeadingLead = 1;
    study.Lead3Quality = 2;
    EXPECT_EQ(*QuickAnalysisQuestion(study, true),
        "Автоматический анализ исследования уже выполнен. \n\nПри повторном анализе:\n"
        "       — в качестве области анализа будет принят весь файл ЭКГ\n"
        "       — будут удалены все элементы, включенные в отчет\n"
        "       — анализ будет выполнен без учета ведущего отведения\n"
        "       — не будет учитываться качество отдельных отведений\n"
        "\nПровести повторный анализ?");
    study.Screening = 1;
    EXPECT_EQ(*QuickAnalysisQuestion(study, false),
        "При автоматическом анализе будут потеряны результаты\nскрининг-диагностики. Провести автоматический анализ?");
}

// The conversion entry is passed as a plain function, which cannot capture test state, so it
// records its arguments in globals.
std::int32_t g_entryCalls = 0;
std::int32_t g_entryFlags = -1;
IProgress* g_entryProgress = nullptr;
std::int32_t g_entryStep = -1;
std::int32_t FakeRemux(const void*, const char* source, char* target, std::int32_t* choice, std::int32_t flags,
    IProgress* progress, std::int32_t step)
{
    ++g_entryCalls;
    g_entryFlags = flags;
    g_entryProgress = progress;
    g_entryStep = step;
    // Fails before touching target or choice, so the test can tell whether the caller stores
    // anything after an error code.
    if (std::string(source) == "fail.ecg")
        return 3;
    const std::string out = "/tmp/converted.ecg";
    // Copies the characters without a terminating zero, so the caller has to pass a buffer that is
    // already zeroed for the path to end correctly.
    std::copy(out.begin(), out.end(), target);
    *choice = 0x0FF;
    return 0;
}

TEST(EcgRemux, StoresTheChoiceOnlyOnSuccess)
{
    StudyOnSignal s(5000, 3, false);
    TResearch& study = *s.Study;
    study.ConversionChoice = 3;
    std::string target;
    EXPECT_EQ(EcgRemuxWith(nullptr, study, nullptr, "a.ecg", target), 4);
    EXPECT_EQ(EcgRemuxWith(FakeRemux, study, nullptr, "fail.ecg", target), 3);
    // Neither the missing entry, code 4, nor the failed conversion, code 3, may change the stored
    // choice or the target name.
    EXPECT_EQ(study.ConversionChoice, 3);
    EXPECT_TRUE(target.empty());
    study.Kind = StudyKindEasi;
    testsupport::QuietProgress window;
    study.SetProgress(&window);
    EXPECT_EQ(EcgRemuxWith(FakeRemux, study, nullptr, "a.ecg", target), 0);
    EXPECT_EQ(study.ConversionChoice, 0x0FF);
    EXPECT_EQ(target, "/tmp/converted.ecg");
    EXPECT_EQ(g_entryFlags, 1);
    // The conversion reports to the study's progress as the signal store's conversion step.
    EXPECT_EQ(g_entryProgress, &window);
    EXPECT_EQ(g_entryStep, AnalysisStepConversion);
    // The window is a local declared after the study's owner and is destroyed first, so the study
    // must let go of it here. It also keeps the last call below from reporting to it.
    study.SetProgress(nullptr);
    // Through the library in the program's folder: a source that is not there is its code 2.
    EXPECT_EQ(EcgRemuxHook(study, nullptr, "a.ecg", target), 2);
}

} // namespace
