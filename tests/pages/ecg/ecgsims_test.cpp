#include "pages/ecg/ecgsims.h"

#include <string>
#include <vector>

#include <QString>

#include <gtest/gtest.h>

#include "ecgstudy.h"
#include "study/recognize/beats/selector.h"
#include "support/pagecontextkit.h"
#include "support/studybuilder.h"

namespace {

using testsupport::HandStudy;

// The shape-matching library: records its calls and answers with the results a test gives.
class FakeShapes : public IShapeMatching
{
public:
    bool IsLoaded = true;
    bool IsEmpty = false;
    std::vector<TCorrectionResult> Answer;
    std::vector<std::string> Calls;
    TCorrectionSignal Signal;
    TCorrectionQuery LastQuery;
    std::int32_t LastPosition = -1;
    std::int32_t Synchronized = -1;

    bool Loaded() const override { return IsLoaded; }
    bool Empty() override
    {
        Calls.push_back("empty");
        return IsEmpty;
    }
    void Init(const TCorrectionSignal& signal) override
    {
        Calls.push_back("init");
        Signal = signal;
    }
    void Synchronize(TComplex* const*, std::int32_t count) override
    {
        Calls.push_back("sync");
        Synchronized = count;
    }
    void Query(std::int32_t position, const TCorrectionQuery& query) override
    {
        Calls.push_back("query");
        LastPosition = position;
        LastQuery = query;
    }
    std::span<const TCorrectionResult> Results() override { return Answer; }
};

class FakeSimsWindow : public ISimsWindow
{
public:
    int Shown = 0;
    TSimsRequest Request;
    std::vector<TCorrectionResult> Results;
    int Result = 2;
    std::int32_t Chosen = -1;
    bool Edit = false;

    int Execute(const TSimsRequest& request, std::int32_t& target, const std::function<void()>& onChange) override
    {
        ++Shown;
        Request = request;
        Results.assign(request.Results.begin(), request.Results.end());
        if (Edit)
            onChange();
        if (Chosen >= 0)
            target = Chosen;
        return Result;
    }
};

// A progress window that is up and records what the operation sets up; Cancel answers the
// cancel mark from the n-th step progress on.
class WindowProgress : public testsupport::QuietProgress
{
public:
    std::vector<std::string> Log;
    std::vector<std::int32_t> Steps;
    int CancelAt = -1;

    bool Visible() override { return true; }
    void Open(const std::string& caption, std::uint8_t mode, std::int8_t animation) override
    {
        Log.push_back("open " + caption + " " + std::to_string(mode) + " " + std::to_string(animation));
    }
    void BeginStep(const std::string& text, std::int32_t share, std::int32_t divisor) override
    {
        Log.push_back("step " + text + " " + std::to_string(share) + " " + std::to_string(divisor));
    }
    void SetStepProgress(std::int32_t value) override { Steps.push_back(value); }
    bool Cancelled() override { return CancelAt >= 0 && static_cast<int>(Steps.size()) >= CancelAt; }
    bool Report(std::int32_t, std::int64_t done, std::int64_t) override
    {
        Steps.push_back(static_cast<std::int32_t>(done));
        return Cancelled();
    }
    void Finish() override { Log.push_back("finish"); }
};

constexpr std::int32_t kSimsFirst = 500;
constexpr std::int32_t kSimsStep = 250;

// Twenty beats 250 samples apart from sample 500 over a flat signal; beats 3, 9 and 15 are
// ventricular with their own shape descriptor, the others share another.
class EcgSimsTest : public ::testing::Test
{
protected:
    EcgSimsTest()
    {
        for (int i = 0; i < 20; ++i)
            hand.AddBeat(kSimsFirst + kSimsStep * i);
        hand.Open();
        for (int i = 0; i < 20; ++i)
            results().Complexes[i]->Class = i % 6 == 3 ? 'V' : 'N';
        results().BuildClusters();
        describe();
        model.Sims = &window;
        model.ComplexesChanged = [this](int quiet) { changed.push_back(quiet); };
        model.ShowComplexClass = [this](int index) { shownClass.push_back(index); };
        model.MoveTo = [this](std::int32_t sample) { moved.push_back(sample); };
        kit.Dialogs.Message = [this](const QString& text, const QString& caption, int kind) {
            messages.push_back(caption + ": " + text + " (" + QString::number(kind) + ")");
            return answer;
        };
        selection().OnChange = [this](TSelector&) { ++announced; };
    }

    TRecognize& results() { return *hand.Study->Results; }
    TSelector& selection() { return *hand.Study->Selection; }
    std::int32_t position(int index) { return results().Complexes[index]->Position; }
    // The ventricular beats' descriptors apart from the others' (after the clusters, which
    // describe the flat signal's beats alike).
    void describe()
    {
        for (TComplex* c : results().Complexes.View())
            for (float& value : c->Descriptor)
                value = c->Class == 'V' ? 200.0f : 10.0f;
    }
    std::vector<std::int32_t> selectedPositions()
    {
        std::vector<std::int32_t> out;
        for (const std::int32_t index : selection().Complexes)
            out.push_back(position(index));
        return out;
    }
    static TCorrectionResult result(std::int32_t at, bool complex)
    {
        TCorrectionResult r;
        r.Position = at;
        r.IsComplex = complex ? 1 : 0;
        return r;
    }

    HandStudy hand;
    testsupport::PageContextKit kit;
    WindowProgress progress;
    int currentIndex = -1;
    TEcgSimsModel model { *hand.Study, kit.Settings, progress, kit.Dialogs, currentIndex };
    FakeShapes shapes;
    FakeSimsWindow window;
    std::vector<int> changed;
    std::vector<int> shownClass;
    std::vector<std::int32_t> moved;
    std::vector<QString> messages;
    int answer = 6;
    int announced = 0;
};

TEST(SimilarityQueryThreshold, IsTheProfilePercentWithEightyForZero)
{
    EXPECT_DOUBLE_EQ(SimilarityQueryThreshold(85), 0.85);
    EXPECT_DOUBLE_EQ(SimilarityQueryThreshold(0), 0.8);
    EXPECT_DOUBLE_EQ(SimilarityQueryThreshold(100), 1.0);
}

// The library's results are filed by what lies at each sample: complexes in group 0 (left out
// where the beat list has none), fragments in group 2 over a complex and 1 elsewhere; the
// template heads the list in group -1. The query carries the profile's threshold, the strip's
// visible leads and the whole beat list.
TEST_F(EcgSimsTest, LibrarySearchFilesTheResultsForTheWindow)
{
    model.Shapes = &shapes;
    model.SimilarityPercent = 85;
    model.Leads = { true, false, true };
    selection().AddComplex(results().Complexes[3]);
    shapes.Answer = { result(position(9), true), result(position(9) + 120, true), result(position(15) + 2, false),
        result(position(12) + 125, false) };
    window.Result = 1;
    window.Chosen = position(9);
    window.Edit = true;
    model.EcgMenuSimsViewClick();

    EXPECT_EQ(shapes.Calls, (std::vector<std::string> { "empty", "init", "sync", "query" }));
    EXPECT_EQ(shapes.LastPosition, position(3));
    EXPECT_DOUBLE_EQ(shapes.LastQuery.Threshold, 0.85);
    EXPECT_DOUBLE_EQ(shapes.LastQuery.Scale, 1.0);
    EXPECT_EQ(shapes.LastQuery.Mode, 2);
    EXPECT_EQ(shapes.Signal.Channels, 3);
    EXPECT_EQ(shapes.Signal.SampleCount, 250 * 60);
    ASSERT_EQ(shapes.Signal.Leads.Count, 2);
    EXPECT_EQ(shapes.Signal.Leads.Leads[0], 0);
    EXPECT_EQ(shapes.Signal.Leads.Leads[1], 2);
    EXPECT_EQ(shapes.Synchronized, 20);

    ASSERT_EQ(window.Shown, 1);
    EXPECT_EQ(window.Request.Items, (std::vector<TSimsItem> { { position(3), -1 }, { position(9), 0 },
                                        { position(15) + 2, 2 }, { position(12) + 125, 1 } }));
    EXPECT_EQ(window.Results.size(), 4u);
    EXPECT_EQ((std::array<bool, 3> { window.Request.Leads }), (std::array<bool, 3> { true, false, true }));
    EXPECT_EQ(moved, (std::vector<std::int32_t> { position(9) }));
    EXPECT_EQ(changed, (std::vector<int> { 0 })) << "the window's edit reaches the page";
    EXPECT_TRUE(messages.empty());
}

// A candidate peak without a complex is a fragment template for the library; without the
// library nothing happens there. No results: the message, no window.
TEST_F(EcgSimsTest, FragmentTemplateOnlyWithTheLibraryAndNoResultsGiveTheMessage)
{
    const std::int32_t peak = position(4) + 125;
    model.HoverSample = peak;
    model.EcgMenuSimsViewClick();
    EXPECT_TRUE(selection().Complexes.empty()) << "the own search needs a complex";
    EXPECT_TRUE(progress.Log.empty());

    model.Shapes = &shapes;
    model.EcgMenuSimsViewClick();
    EXPECT_EQ(shapes.LastPosition, peak);
    EXPECT_DOUBLE_EQ(shapes.LastQuery.Threshold, 0.8) << "profile value 0";
    EXPECT_EQ(window.Shown, 0);
    EXPECT_EQ(messages,
        (std::vector<QString> { "Анализ формы ЭКГ: Нет похожих по форме комплексов или фрагментов ЭКГ (0)" }));
}

// The own search replaces an interval selection by the template and the complexes like it, in
// complex mode, announces the selection once, and shows the template in the correction panel.
TEST_F(EcgSimsTest, OwnSearchReplacesAnIntervalSelection)
{
    selection().SelectInterval(position(0) - 10, position(2) + 10);
    announced = 0;
    model.HoverSample = position(9);
    ASSERT_TRUE(selection().Complexes.size() == 3);
    // The last selected complex is the template: an interval of normal beats finds the normal ones.
    model.EcgMenuSimsViewClick();
    EXPECT_TRUE(selection().ComplexMode);
    EXPECT_EQ(selection().Complexes.size(), 17u);
    EXPECT_EQ(currentIndex, 2) << "beat 2, the template";
    EXPECT_EQ(progress.Log, (std::vector<std::string> { "open Анализ формы ЭКГ 0 1",
                                "step Поиск похожих комплексов 100 1", "finish" }));

    selection().Clear();
    announced = 0;
    model.EcgMenuSimsViewClick();
    EXPECT_EQ(selectedPositions(), (std::vector<std::int32_t> { position(3), position(9), position(15) }));
    EXPECT_EQ(currentIndex, 1);
    EXPECT_EQ(announced, 1);
}

// "Выделить другие похожие" extends the selection from the shown complex and keeps what was
// selected; a cancel keeps what was found.
TEST_F(EcgSimsTest, CorrectMenuSimsExtendsTheSelectionAndCancelKeepsTheFound)
{
    selection().AddComplex(results().Complexes[0]);
    selection().AddComplex(results().Complexes[15]);
    currentIndex = 1;
    model.CorrectMenuSimsClick();
    EXPECT_EQ(selectedPositions(), (std::vector<std::int32_t> { position(0), position(3), position(9), position(15) }));
    EXPECT_EQ(currentIndex, 3) << "the template's place after the sort";

    selection().Clear();
    selection().Complexes.clear();
    selection().AddComplex(results().Complexes[0]);
    currentIndex = 0;
    progress.CancelAt = 1;
    model.CorrectMenuSimsClick();
    const std::size_t found = selection().Complexes.size();
    EXPECT_GE(found, 2u);
    EXPECT_LT(found, 17u) << "the search stopped";
}

// The shape data run: the two sections with every lead, progress at most every 100 ms, and a
// cancel that aborts the run, which adds no beat.
TEST_F(EcgSimsTest, ShapeDataRunReportsPacedAndCancelAbortsWithoutBeats)
{
    model.Shapes = &shapes;
    shapes.IsEmpty = true;
    hand.Study->EcgQuality = 1;
    hand.Study->Lead1Used = true; // the other leads are not chosen for the full run
    std::vector<std::int32_t> kinds;
    TRecogParamSection params;
    int aborts = 0;
    std::uint32_t now = 1000;
    model.Ticks = [&] { return now; };
    model.Recog.RecogAddDataSection = [&](const void* data, std::uint16_t size, std::int32_t kind) {
        kinds.push_back(kind);
        if (kind == RecogSectionParams && size == sizeof params)
            params = *static_cast<const TRecogParamSection*>(data);
        return 0;
    };
    model.Recog.RecogAbortAnalysis = [&] { ++aborts; };
    int events = 0;
    model.Recog.RecogRunAnalysis = [&](const TRecogCallback& callback) {
        for (std::int32_t at = 0; at < 250 * 60; at += 1500) {
            TRecogEvent event;
            event.Kind = RecogEventNewComplex;
            event.Reached = at;
            event.Complex = testsupport::BeatRecord(at + 100);
            now += 60;
            ++events;
            if (!callback(&event, nullptr))
                return 1;
        }
        return 0;
    };
    progress.CancelAt = 3;
    model.HoverSample = position(4);
    model.EcgMenuSimsViewClick();

    EXPECT_EQ(kinds, (std::vector<std::int32_t> { RecogSectionSignal, RecogSectionParams }));
    for (int lead = 0; lead < 3; ++lead)
        EXPECT_EQ(params.ChannelFlags[lead], RecogLeadNoisy) << "lead " << lead;
    EXPECT_EQ(params.First, 250 * 10);
    EXPECT_EQ(params.Last, 250 * 60 - 1);
    EXPECT_EQ(progress.Steps, (std::vector<std::int32_t> { 0, 20, 40 })) << "every other event: 120 ms apart";
    EXPECT_EQ(aborts, 1);
    EXPECT_EQ(events, 5);
    EXPECT_EQ(results().Complexes.Count(), 20) << "the run adds no beat";
    ASSERT_GE(progress.Log.size(), 2u);
    EXPECT_EQ(progress.Log[0], "open Анализ ЭКГ 0 1");
    EXPECT_EQ(progress.Log[1], "step Сбор данных о форме комплексов 100 1");
    EXPECT_EQ(shapes.Calls.back(), "query") << "the search goes on with what the library holds";
}

// A new cluster: with the library the question decides; No moves the template alone, Yes
// gathers the complexes matching at 0.98, Cancel does nothing; without the library no question.
TEST_F(EcgSimsTest, NewClusterMovesTheTemplateAndGathersOnYes)
{
    struct Case
    {
        bool library;
        int answer;
        int asked;
        std::size_t moved; // complexes in the template's new cluster
        bool shown;
    };
    const Case cases[] = {
        { true, 7, 1, 1, true },
        { true, 6, 1, 3, true },
        { true, 2, 1, 0, false },
        { false, 6, 0, 1, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "library " << c.library << " answer " << c.answer);
        results().BuildClusters();
        messages.clear();
        shownClass.clear();
        selection().Clear();
        selection().Complexes.clear();
        model.Shapes = c.library ? &shapes : nullptr;
        answer = c.answer;
        shapes.Answer = { result(position(9), true), result(position(15), true), result(position(12) + 100, false) };
        selection().AddComplex(results().Complexes[3]);
        const std::int16_t before = results().Complexes[3]->Cluster;
        const std::int32_t clustersBefore = static_cast<std::int32_t>(results().Clusters.GetItemCount());
        model.EcgMenuNewClusterClick();
        EXPECT_EQ(static_cast<int>(messages.size()), c.asked);
        if (c.asked == 1) {
            EXPECT_EQ(messages[0], "Новый кластер: Добавить в новый кластер похожие комплексы? (4)");
        }
        EXPECT_EQ(shownClass.size(), c.shown ? 1u : 0u);
        if (!c.shown) {
            EXPECT_EQ(results().Complexes[3]->Cluster, before);
            continue;
        }
        EXPECT_EQ(shownClass[0], 3);
        EXPECT_DOUBLE_EQ(shapes.LastQuery.Threshold, c.answer == 6 && c.library ? 0.98 : shapes.LastQuery.Threshold);
        const TComplex& pattern = *results().Complexes[3];
        std::size_t together = 0;
        for (const TComplex* beat : results().Complexes.View())
            together += beat->Class == pattern.Class && beat->Cluster == pattern.Cluster && beat->Family == pattern.Family
                ? 1
                : 0;
        EXPECT_EQ(together, c.moved);
        EXPECT_TRUE(changed.empty()) << "no OnComplexesChanged";
        (void)clustersBefore;
    }
}

// On a synthetic recording with ventricular beats, the own search from one of them selects
// exactly the ventricular beats, reports its progress and announces the selection once.
TEST(EcgSimsSynthetic, OwnSearchSelectsTheVentricularBeats)
{
    testsupport::SyntheticOptions options;
    options.Frames = 250 * 120;
    options.PvcEvery = 7;
    testsupport::BuiltStudy built(options);
    TRecognize& results = *built.Study->Results;
    for (TComplex* beat : results.Complexes.View())
        for (float& value : beat->Descriptor)
            value = beat->Class == 'V' ? 300.0f : 20.0f;
    testsupport::PageContextKit kit;
    WindowProgress progress;
    int currentIndex = -1;
    TEcgSimsModel model(*built.Study, kit.Settings, progress, kit.Dialogs, currentIndex);
    int announced = 0;
    built.Study->Selection->OnChange = [&](TSelector&) { ++announced; };
    const std::vector<std::int32_t> ventricular = built.BeatPositions('V');
    ASSERT_GE(ventricular.size(), 3u);
    model.HoverSample = ventricular[1];
    model.EcgMenuSimsViewClick();
    std::vector<std::int32_t> selected;
    for (const std::int32_t index : built.Study->Selection->Complexes)
        selected.push_back(results.Complexes[index]->Position);
    EXPECT_EQ(selected, ventricular);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(currentIndex, 1);
    EXPECT_FALSE(progress.Steps.empty());
}

} // namespace
