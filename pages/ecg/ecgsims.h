#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "core/progresspacer.h"
#include "outside/vantarfix/vantarfix.h"
#include "study/analysis/analysisrun.h"

class IDialogHost;
class IProgress;
class QWidget;
class TResearch;
struct TAppSettings;
struct TPageContext;

// The shape-matching library as the ECG page reaches it (the program's: RecogCorrection()). Our
// libraries throw nothing, so every call simply returns.
class IShapeMatching
{
public:
    virtual ~IShapeMatching() = default;
    // The library is loaded and passed the beat recognition's version gate.
    virtual bool Loaded() const = 0;
    virtual bool Empty() = 0;
    virtual void Init(const TCorrectionSignal& signal) = 0;
    virtual void Synchronize(TComplex* const* complexes, std::int32_t count) = 0;
    virtual void Query(std::int32_t position, const TCorrectionQuery& query) = 0;
    // The last query's results; empty when it found nothing.
    virtual std::span<const TCorrectionResult> Results() = 0;
};
std::unique_ptr<IShapeMatching> ProgramShapeMatching();

// One item of the similar-complexes window: a sample and its group (-1 the template, 0 a similar
// complex, 1 a fragment without a complex, 2 a fragment whose complex was not matched).
struct TSimsItem
{
    std::int32_t Position = 0;
    int Group = 0;
    bool operator==(const TSimsItem&) const = default;
};

// What the similar-complexes window is opened with.
struct TSimsRequest
{
    std::span<const TCorrectionResult> Results;
    std::vector<TSimsItem> Items;
    std::array<bool, 3> Leads { true, true, true };
};

// The similar-complexes window, shown modally; its modal result (1: go to `target`).
class ISimsWindow
{
public:
    virtual ~ISimsWindow() = default;
    virtual int Execute(const TSimsRequest& request, std::int32_t& target, const std::function<void()>& onChange) = 0;
};

// What the complex review window is opened with: the selected complexes' positions.
struct TCompViewRequest
{
    std::vector<std::int32_t> Positions;
    std::int32_t CurrentIndex = -1;
    std::array<bool, 3> Leads { true, true, true };
    std::int32_t Position = 0;
};

// The complex review window ("Все выделенные комплексы"), shown modally; its modal result, with
// the chosen index and position after 1.
class ICompViewWindow
{
public:
    virtual ~ICompViewWindow() = default;
    virtual int Execute(const TCompViewRequest& request, std::int32_t& currentIndex, std::int32_t& target,
        const std::function<void()>& onChange)
        = 0;
};

// The program's windows over a page context; `owner` parents them.
std::unique_ptr<ISimsWindow> ProgramSimsWindow(const TPageContext& context, QWidget* owner);
std::unique_ptr<ICompViewWindow> ProgramCompViewWindow(const TPageContext& context, QWidget* owner);

// The similarity a query asks of the shape-matching library: the profile's percent / 100, and
// 0.8 for 0.
double SimilarityQueryThreshold(std::int32_t percent);

// The similar-complex search and the new cluster of the ECG page: "Найти все похожие...",
// "Выделить другие похожие" and "Создать кластер по образцу...".
//
// Contract:
// - With a usable shape-matching library (Shapes set and Loaded) the search asks the library,
//   filling it first, when it is empty, by a run of the beat recognition over the whole recording
//   (CollectShapeData) whose events are only progress: the run adds, changes and removes no beat.
//   Its results go to the similar-complexes window; none show "Нет похожих по форме комплексов
//   или фрагментов ЭКГ".
// - Without it the program's own search (TSimilarSearch) puts the similar complexes into the
//   selection inside one update, so the selection changes and is announced once; cancelling keeps
//   what was found.
// - The new cluster takes the template out of its group into a new cluster of its own; with the
//   library and the answer Yes the complexes matching at 0.98 join it. The complexes page is then
//   shown on it (ShowComplexClass); ComplexesChanged does not fire.
// - The study, settings, progress, dialogs and CurrentIndex belong to the page and outlive the
//   model. User-interface thread only.
class TEcgSimsModel
{
public:
    TEcgSimsModel(TResearch& study, const TAppSettings& settings, IProgress& progress, IDialogHost& dialogs,
        int& currentIndex);

    IShapeMatching* Shapes = nullptr; // null: the own search
    TAnalysisLibraries Recog; // the beat recognition that fills the library; the page gives its context's
    ISimsWindow* Sims = nullptr; // null: the results are not shown
    std::int32_t SimilarityPercent = 0; // the analysis profile's "SimilarityThreshold"
    std::array<bool, 3> Leads { true, true, true }; // the strip's visible leads 1-3
    std::int32_t HoverSample = -1; // the sample of the strip's last highlight
    core::TickClock Ticks; // milliseconds; default core::TickCount

    std::function<void(int quiet)> ComplexesChanged;
    std::function<void(int complexIndex)> ShowComplexClass;
    std::function<void(std::int32_t sample)> MoveTo;
    std::function<void()> Repaint;
    std::function<void()> AfterWindow; // the strip takes up the pointer again

    bool LibraryUsable() const { return Shapes != nullptr && Shapes->Loaded(); }

    void EcgMenuSimsViewClick();
    void CorrectMenuSimsClick();
    void EcgMenuNewClusterClick();
    void CollectShapeData();
    // One event of the recognition run: false stops it (the user cancelled).
    bool RecogProgress(const TRecogEvent& event);
    // A review window changed the study.
    void ReviewChanged();

    // The items the similar-complexes window gets for these results around the template sample.
    std::vector<TSimsItem> SimsItems(std::int32_t templateSample, std::span<const TCorrectionResult> results) const;

private:
    std::span<const TCorrectionResult> query(std::int32_t sample, double threshold);
    void ownSearch();
    void runSearch(const TComplex* pattern, bool once);
    std::int32_t placeInSelection(std::int32_t index) const;

    TResearch& m_study;
    const TAppSettings& m_settings;
    IProgress& m_progress;
    IDialogHost& m_dialogs;
    int& m_currentIndex;
    bool m_reported = false;
    std::uint32_t m_lastTick = 0;
};
