/*
 * Finds beats shaped like a template beat, by asking the shape-matching library or by the
 * program's own search, and shows them in a window, adds them to the selection or moves them into
 * a new cluster. Each menu handler first settles the template from the selection or the hover
 * sample, then passes it to query() or runSearch(). query() fills the library when it is empty,
 * hands it the signal and the current beats, and returns a view of its results. The handlers share
 * the study's Results and Selection, and the page's current index, which is a place in the
 * selection and not a beat index. The adapter classes at the top connect the abstract library and
 * window interfaces to the real ones.
 */
#include "pages/ecg/ecgsims.h"

#include <algorithm>

#include <QString>

#include "core/progress.h"
#include "core/tickcount.h"
#include "dialogs/analysis/compviewwnd.h"
#include "dialogs/analysis/simsviewwnd.h"
#include "foundation/appsettings.h"
#include "foundation/loaders/recogcorrection.h"
#include "study/recognize/beats/selector.h"
#include "study/recognize/beats/similarsearch.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "widgets/pagepieces/pagecontext.h"

namespace {

// Fixed for cluster building, because a match here changes the beats themselves; SimilarityPercent
// sets the bar for the viewing search.
constexpr double kNewClusterThreshold = 0.98;
// In milliseconds: RecogProgress updates the progress window about ten times a second at most.
constexpr std::uint32_t kSimsReportPace = 100;

// Forwards to the loaded library's entries and tests each one before calling it. A missing entry
// becomes a step that does nothing, so a query then ends with no results instead of a call through
// null.
class TProgramShapeMatching final : public IShapeMatching
{
public:
    bool Loaded() const override { return RecogCorrection().Module() != nullptr; }
    // A missing entry counts as empty, which makes query() run CollectShapeData before it asks.
    bool Empty() override { return lib().empty == nullptr || lib().empty(); }
    void Init(const TCorrectionSignal& signal) override
    {
        if (lib().initRecogCorrection)
            lib().initRecogCorrection(&signal);
    }
    void Synchronize(TComplex* const* complexes, std::int32_t count) override
    {
        if (lib().synchronizeLists)
            lib().synchronizeLists(complexes, count);
    }
    void Query(std::int32_t position, const TCorrectionQuery& query) override
    {
        if (lib().queryNearestElements)
            lib().queryNearestElements(position, &query);
    }
    std::span<const TCorrectionResult> Results() override
    {
        // Both outputs start out as "nothing", so a missing entry, a null array and a zero or
        // negative count all give an empty span. The span views the array the library handed out;
        // nothing is copied here.
        const TCorrectionResult* results = nullptr;
        std::int32_t count = 0;
        if (lib().getQueryResults)
            lib().getQueryResults(&results, &count);
        if (results == nullptr || count <= 0)
            return {};
        return { results, static_cast<std::size_t>(count) };
    }

private:
    static TRecogCorrection& lib() { return RecogCorrection(); }
};

class TProgramSimsWindow final : public ISimsWindow
{
public:
    TProgramSimsWindow(const TPageContext& context, QWidget* owner)
        : m_context(context)
        , m_owner(owner)
    {
    }

    // A new window is built for each call. `target` goes in as the starting position and is
    // overwritten on return whatever the modal result, so the caller has to check for 1 before
    // using it.
    int Execute(const TSimsRequest& request, std::int32_t& target, const std::function<void()>& onChange) override
    {
        TSimsViewWnd window(m_context, m_owner);
        window.OnChange = onChange;
        window.SetResultArray(request.Results);
        for (const TSimsItem& item : request.Items)
            window.AddItem(item.Position, item.Group);
        window.ShowLead1 = request.Leads[0];
        window.ShowLead2 = request.Leads[1];
        window.ShowLead3 = request.Leads[2];
        window.TargetPosition = target;
        const int result = m_context.Dialogs.ExecModal(window);
        target = window.TargetPosition;
        return result;
    }

private:
    TPageContext m_context;
    QWidget* m_owner;
};

class TProgramCompViewWindow final : public ICompViewWindow
{
public:
    TProgramCompViewWindow(const TPageContext& context, QWidget* owner)
        : m_context(context)
        , m_owner(owner)
    {
    }

    // `currentIndex` and `target` are outputs only: the window starts from the request's
    // CurrentIndex and Position, and both arguments are overwritten even when the user cancels.
    int Execute(const TCompViewRequest& request, std::int32_t& currentIndex, std::int32_t& target,
        const std::function<void()>& onChange) override
    {
        TCompViewWnd window(m_context, m_owner);
        window.setWindowTitle(QStringLiteral("Все выделенные комплексы"));
        window.OnChange = onChange;
        window.Complexes = request.Positions;
        window.CurrentIndex = request.CurrentIndex;
        window.ShowLead1 = request.Leads[0];
        window.ShowLead2 = request.Leads[1];
        window.ShowLead3 = request.Leads[2];
        window.TargetPosition = request.Position;
        const int result = m_context.Dialogs.ExecModal(window);
        currentIndex = window.CurrentIndex;
        target = window.TargetPosition;
        return result;
    }

private:
    TPageContext m_context;
    QWidget* m_owner;
};

} // namespace

std::unique_ptr<IShapeMatching> ProgramShapeMatching()
{
    return std::make_unique<TProgramShapeMatching>();
}

std::unique_ptr<ISimsWindow> ProgramSimsWindow(const TPageContext& context, QWidget* owner)
{
    return std::make_unique<TProgramSimsWindow>(context, owner);
}

std::unique_ptr<ICompViewWindow> ProgramCompViewWindow(const TPageContext& context, QWidget* owner)
{
    return std::make_unique<TProgramCompViewWindow>(context, owner);
}

double SimilarityQueryThreshold(std::int32_t percent)
{
    // Dividing by 100.0 keeps the fraction: 85 gives 0.85, where an integer division would give 0.
    return percent == 0 ? 0.8 : percent / 100.0;
}

TEcgSimsModel::TEcgSimsModel(
    TResearch& study, const TAppSettings& settings, IProgress& progress, IDialogHost& dialogs, int& currentIndex)
    : m_study(study)
    , m_settings(settings)
    , m_progress(progress)
    , m_dialogs(dialogs)
    , m_currentIndex(currentIndex)
{
}

// Turns a beat index into its place in the selection by a linear search. With the beats 4, 9 and
// 15 selected, 9 gives 1 and 7 gives -1; a negative index, such as a failed lookup, gives -1 as
// well.
std::int32_t TEcgSimsModel::placeInSelection(std::int32_t index) const
{
    const std::vector<std::int32_t>& selected = m_study.Selection->Complexes;
    const auto at = std::find(selected.begin(), selected.end(), index);
    return index >= 0 && at != selected.end() ? static_cast<std::int32_t>(at - selected.begin()) : -1;
}

void TEcgSimsModel::CollectShapeData()
{
    const TRecognize& results = *m_study.Results;
    const TRecogSignalSection signal = MakeSignalSection(m_study);
    // The run is given every lead, whichever leads the strip shows; the visible leads are applied
    // later, in query(). Both sections are locals passed by address, so adding them and running
    // the analysis belong in this one call.
    const TRecogParamSection params = MakeParamSection(m_study, m_settings,
        WholeRecordingRegion(results.SignalLength(), m_settings.SkipAreaBegin, m_settings.SkipAreaEnd), false,
        TSectionLeads::EveryLead);
    if (Recog.RecogAddDataSection) {
        Recog.RecogAddDataSection(&signal, static_cast<std::uint16_t>(sizeof signal), RecogSectionSignal);
        Recog.RecogAddDataSection(&params, static_cast<std::uint16_t>(sizeof params), RecogSectionParams);
    }
    m_progress.Open("Анализ ЭКГ", 0, 1);
    m_progress.BeginStep("Сбор данных о форме комплексов", 100, 1);
    // Makes the first event of a new run report at once, whatever tick the previous run left
    // behind.
    m_reported = false;
    // A null event lets the run continue; the beat list that comes with an event is ignored.
    if (Recog.RecogRunAnalysis)
        Recog.RecogRunAnalysis([this](TRecogEvent* event, TRecogComplexList*) {
            return event == nullptr || RecogProgress(*event);
        });
    m_progress.Finish();
}

bool TEcgSimsModel::RecogProgress(const TRecogEvent& event)
{
    // With no visible progress window nothing is reported and no cancel is looked for.
    if (!m_progress.Visible())
        return true;
    // With the last report at 1000, an event at 1100 is skipped and one at 1101 is reported. After
    // a wrap, a last tick of 4294967290 and a current one of 100 still differ by 106.
    const std::uint32_t now = Ticks ? Ticks() : core::TickCount();
    // Unsigned difference: the tick count may wrap.
    if (m_reported && now - m_lastTick <= kSimsReportPace)
        return true;
    m_reported = true;
    m_lastTick = now;
    // At least 1, so that an empty recording does not divide by zero below.
    const std::int64_t samples = std::max<std::int64_t>(m_study.Results->SignalLength(), 1);
    // Reached counts from 0, hence the +1: sample 499 of 1000 gives 50. The product needs 64 bits,
    // as 30,000,000 samples times 100 no longer fits in 32.
    const std::int64_t percent = (static_cast<std::int64_t>(event.Reached) + 1) * 100 / samples;
    m_progress.SetStepProgress(static_cast<std::int32_t>(std::clamp<std::int64_t>(percent, 0, 100)));
    // A cancel is noticed only on an event that also reports, so it can wait for one pacing
    // interval.
    if (!m_progress.Cancelled())
        return true;
    // The run is told to abort, and false also goes back to it as the callback's answer.
    if (Recog.RecogAbortAnalysis)
        Recog.RecogAbortAnalysis();
    return false;
}

// The order matters: fill, Init with the signal, Synchronize the beats, Query, then Results.
// Without a signal the library is not touched and the result is empty.
std::span<const TCorrectionResult> TEcgSimsModel::query(std::int32_t sample, double threshold)
{
    const TEcgSource& signal = *m_study.Signal;
    if (signal.Data == nullptr || signal.SampleCount <= 0)
        return {};
    // A cancelled run does not stop the query, which goes on with whatever the library holds by
    // then.
    if (Shapes->Empty())
        CollectShapeData();
    TCorrectionSignal section;
    section.Samples = signal.Data;
    // The study counts samples in 64 bits and the section in 32, so a longer signal is capped
    // instead of wrapping to a wrong count.
    section.SampleCount = static_cast<std::int32_t>(std::min<std::int64_t>(signal.SampleCount, INT32_MAX));
    section.Channels = signal.Channels;
    // Packs the numbers of the visible leads to the front: with leads 1 and 3 shown the list
    // becomes 0, 2 and Count 2.
    for (std::uint8_t lead = 0; lead < 3; ++lead)
        if (Leads[lead])
            section.Leads.Leads[section.Leads.Count++] = lead;
    Shapes->Init(section);
    // Handed over before every query, since beats may have been changed since the previous one.
    TComplexList& beats = m_study.Results->Complexes;
    Shapes->Synchronize(beats.Items(), beats.Count());
    TCorrectionQuery request;
    request.Threshold = threshold;
    request.Scale = 1.0;
    request.Mode = 2;
    Shapes->Query(sample, request);
    return Shapes->Results();
}

// The template comes first, then the results in the library's order. For a template at 500, a
// complex result whose beat sits at 1198 and a fragment at 3000 with no beat, the items are (500,
// -1), (1198, 0) and (3000, 1). A result marked as a complex is dropped when no beat is found for
// it.
std::vector<TSimsItem> TEcgSimsModel::SimsItems(
    std::int32_t templateSample, std::span<const TCorrectionResult> results) const
{
    std::vector<TSimsItem> items { { templateSample, -1 } };
    const TRecognize& beats = *m_study.Results;
    for (const TCorrectionResult& result : results) {
        const TComplex* complex = beats.FindComplex(result.Position);
        if (result.IsComplex != 0) {
            if (complex != nullptr)
                items.push_back({ complex->Position, 0 });
        } else {
            items.push_back({ result.Position, complex != nullptr ? 2 : 1 });
        }
    }
    return items;
}

void TEcgSimsModel::EcgMenuSimsViewClick()
{
    if (!LibraryUsable()) {
        ownSearch();
        return;
    }
    const TRecognize& beats = *m_study.Results;
    const TSelector& selection = *m_study.Selection;
    // The bare hover sample is the last resort, so a stretch of signal without a beat can be the
    // template too.
    std::int32_t sample = HoverSample;
    // Exactly one selected beat wins over the pointer. With none or several selected, the
    // selection is ignored and the beat under the hover sample is tried.
    if (const TComplex* only = selection.Complexes.size() == 1 ? beats.Complexes.At(selection.Complexes[0]) : nullptr)
        sample = only->Position;
    else if (const TComplex* hovered = HoverSample >= 0 ? beats.FindComplex(HoverSample) : nullptr)
        sample = hovered->Position;
    if (sample < 0)
        return;
    // The request below carries this same span and not a copy, so the library's results have to
    // stay valid for as long as the window is open.
    const std::span<const TCorrectionResult> results = query(sample, SimilarityQueryThreshold(SimilarityPercent));
    if (results.empty()) {
        m_dialogs.ShowMessage(QStringLiteral("Нет похожих по форме комплексов или фрагментов ЭКГ"),
            QStringLiteral("Анализ формы ЭКГ"), 0);
        return;
    }
    // Tested after the search, so the "nothing found" message appears even when there is no window
    // to show results in.
    if (Sims == nullptr)
        return;
    TSimsRequest request;
    request.Results = results;
    request.Items = SimsItems(sample, results);
    request.Leads = Leads;
    std::int32_t target = sample;
    if (Sims->Execute(request, target, [this] { ReviewChanged(); }) == 1 && MoveTo)
        MoveTo(target);
    // Runs whatever the modal result was, but not after the early returns above, where no window
    // was opened.
    if (AfterWindow)
        AfterWindow();
}

// Reports each match by its index in the study's beats and adds it to the selection; the caller
// holds the selection's update open around this. With `once`, beats already selected are passed
// over.
void TEcgSimsModel::runSearch(const TComplex* pattern, bool once)
{
    TSelector& selection = *m_study.Selection;
    TRecognize& results = *m_study.Results;
    TSimilarSearch search(results);
    search.Template = pattern;
    search.Progress = &m_progress;
    search.Tick = Ticks;
    search.OnFound = [&](std::int32_t index) {
        const TComplex* found = results.Complexes.At(index);
        if (found != nullptr && (!once || !selection.Contains(found->Position)))
            selection.AddComplex(found);
    };
    search.Run();
}

void TEcgSimsModel::ownSearch()
{
    TRecognize& results = *m_study.Results;
    TSelector& selection = *m_study.Selection;
    // The beat at the end of the selection is the template here, while the new cluster takes the
    // one at the front. The hover sample is used when nothing is selected or the index gives no
    // beat.
    const TComplex* pattern = selection.Complexes.empty() ? nullptr : results.Complexes.At(selection.Complexes.back());
    if (pattern == nullptr && HoverSample >= 0)
        pattern = results.FindComplex(HoverSample);
    if (pattern == nullptr)
        return;
    // A selection in another mode is emptied before beats go in. The template is a pointer into
    // the study's beats, so it survives the clearing.
    if (!selection.ComplexMode)
        selection.Clear();
    // The template joins inside the update too, so the selection is announced once.
    selection.BeginUpdate();
    if (!selection.Contains(pattern->Position))
        selection.AddComplex(pattern);
    m_progress.Open("Анализ формы ЭКГ", 0, 1);
    m_progress.BeginStep("Поиск похожих комплексов", 100, 1);
    runSearch(pattern, false);
    m_progress.Finish();
    selection.EndUpdate();
    // Looked up after EndUpdate, because ending the update may move the template within the list.
    m_currentIndex = placeInSelection(results.Complexes.IndexOf(pattern));
    if (Repaint)
        Repaint();
}

// Uses the page's current selected beat as the template and runs the own search even when the
// library is usable. With beats 4 and 9 selected and place 1 current, the template is beat 9; if 2
// and 6 are found, the list becomes 2, 4, 6, 9 and the current place 3.
void TEcgSimsModel::CorrectMenuSimsClick()
{
    TRecognize& results = *m_study.Results;
    TSelector& selection = *m_study.Selection;
    if (m_currentIndex < 0 || m_currentIndex >= static_cast<int>(selection.Complexes.size()))
        return;
    const TComplex* pattern = results.Complexes.At(selection.Complexes[static_cast<std::size_t>(m_currentIndex)]);
    if (pattern == nullptr)
        return;
    m_progress.Open("Анализ формы ЭКГ", 0, 1);
    m_progress.BeginStep("Поиск похожих комплексов", 100, 1);
    selection.BeginUpdate();
    runSearch(pattern, true);
    selection.EndUpdate();
    m_progress.Finish();
    // The update sorted the list: the template's place is read afterwards.
    m_currentIndex = placeInSelection(results.Complexes.IndexOf(pattern));
    if (Repaint)
        Repaint();
}

void TEcgSimsModel::EcgMenuNewClusterClick()
{
    TRecognize& results = *m_study.Results;
    const TSelector& selection = *m_study.Selection;
    TComplex* pattern = selection.Complexes.empty() ? nullptr : results.Complexes.At(selection.Complexes.front());
    // The pointer counts only when nothing is selected; a selected index that gives no beat ends
    // the command instead.
    if (pattern == nullptr && selection.Complexes.empty() && HoverSample >= 0)
        pattern = results.FindComplex(HoverSample);
    if (pattern == nullptr)
        return;
    bool gather = false;
    if (LibraryUsable()) {
        const int answer = m_dialogs.ShowMessage(QStringLiteral("Добавить в новый кластер похожие комплексы?"),
            QStringLiteral("Новый кластер"), 4);
        // 6 gathers similar beats and 7 makes a cluster of the template alone. Any other answer
        // leaves before anything has been changed.
        if (answer != 6 && answer != 7)
            return;
        gather = answer == 6;
    }
    // Taken out of its old cluster first, so that the template does not belong to two at once.
    results.Clusters.RemoveComplex(pattern);
    results.Clusters.AddNewCluster(pattern);
    if (gather) {
        const std::span<const TCorrectionResult> found = query(pattern->Position, kNewClusterThreshold);
        std::vector<TComplex*> joining;
        for (const TCorrectionResult& result : found) {
            TComplex* complex = result.IsComplex != 0 ? results.FindComplex(result.Position) : nullptr;
            // The template can match itself; removing it here would take it out of the cluster
            // just made for it.
            if (complex == nullptr || complex == pattern)
                continue;
            // A removal that empties a group renumbers the groups after it, the new one too: its
            // indexes are read once every match is out.
            results.Clusters.RemoveComplex(complex);
            joining.push_back(complex);
        }
        // If the new cluster was number 5 and a removal emptied group 2, the template's number
        // drops to 4; a beat given its number inside the loop above would have kept the stale 5.
        for (TComplex* complex : joining) {
            complex->Cluster = pattern->Cluster;
            complex->Family = pattern->Family;
        }
        // The loop above only sets fields on the beats. The clusters are restored after it
        // whenever the query returned anything, even if no beat joined.
        if (!found.empty())
            results.RestoreClusters();
    }
    if (ShowComplexClass)
        ShowComplexClass(results.Complexes.IndexOf(pattern));
}

// The windows opened here get this as their change callback; it passes the change on to the page
// with quiet 0.
void TEcgSimsModel::ReviewChanged()
{
    if (ComplexesChanged)
        ComplexesChanged(0);
}
