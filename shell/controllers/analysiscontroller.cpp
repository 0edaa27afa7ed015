/*
 * Runs the automatic ECG analysis and the profile commands for the main window. Start ties one
 * TAnalysisRun to the study and, through a table of callbacks, to the window. A command then
 * checks its preconditions, gathers choices from a dialog, the navigator or the profile menu, and
 * hands them to that run, which refreshes the pages through the callbacks. Start has to come
 * before the commands that need the run or the progress window, and Release before the window
 * goes, because the study outlives it.
 */
#include "shell/controllers/analysiscontroller.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>

#include "core/datetime.h"
#include "foundation/appsettings.h"
#include "foundation/datapaths.h"
#include "foundation/profile.h"
#include "foundation/progress.h"
#include "study/analysis/profilemenu.h"
#include "study/research/research.h"
#include "dialogs/analysis/analinfownd.h"
#include "dialogs/analysis/analparamwnd.h"
#include "dialogs/studybase/importpickwnd.h"
#include "widgets/kit/messagewnd.h"
#include "dialogs/analysis/profiles/profilewnd.h"
#include "widgets/pagepieces/reviewform.h"
#include "shell/commandrules.h"

namespace {

// The eight report forms whose items the physician picks on the pages; the trend and summary
// forms hold choices of kinds, not picked items.
bool ReportHasPickedItems(const TResearch& study)
{
    const TReportItems& r = *study.Report;
    return !r.Ecg.Items().empty() || !r.Quant.Items().empty() || !r.QtQuant.Items().empty() || !r.QtCorr.Items().empty()
        || !r.VrsRRs.Items().empty() || !r.Spectr.Items().empty() || !r.StCorr.Items().empty()
        || !r.Rhythm.Items().empty();
}

// Built anew at each call; the three names travel together to SelectProfile and ChooseProfile.
ProfileDataFiles ProgramProfileFiles()
{
    return { CommonDataFileName(".pfa", false), CommonDataFileName(".pfx", false), CommonDataFileName(".pfm", false) };
}

} // namespace

TAnalysisController::TAnalysisController(TResearch* research, IAnalysisHost& host)
    : m_research(research)
    , m_host(host)
{
}

TAnalysisController::~TAnalysisController() = default;

void TAnalysisController::Start(IProgress& progress, TAnalysisLibraries libraries, TStudyAnalyses analyses)
{
    // Stored ahead of the study check: Recluster opens the progress window even without a study
    // object, while m_run stays null in that case.
    m_progress = &progress;
    if (m_research == nullptr)
        return;
    TResearch& study = *m_research;
    // The study now refers to the caller's progress object, which therefore has to live until
    // Release clears the link.
    study.SetProgress(&progress);
    study.SetPickFragmentsCallback(PickImportFragments);

    // The callbacks capture this. That holds because the controller owns m_run, so the run cannot
    // outlive it.
    TAnalysisHost host;
    host.ShowError = [this](const std::string& text) {
        // Error boxes of the analysis stand with their top at half the screen's height.
        const QScreen* screen = QGuiApplication::primaryScreen();
        // On a screen 1080 pixels high the box's top is at 540; with no primary screen -1 is
        // passed instead.
        const int top = screen != nullptr ? screen->geometry().height() / 2 : -1;
        m_host.ShowMessage(QString::fromStdString(text), QStringLiteral("Ошибка"), 1, top);
    };
    host.ProcessMessages = [] { QCoreApplication::processEvents(); };
    host.SetAnalysisRunning = [this](bool running) {
        // The flag changes before UpdateStatus, since the status bar is drawn from it.
        AnalysisRunning = running;
        m_host.UpdateStatus();
    };
    host.StudyChanged = [this](bool recalc) { m_host.StudyChanged(recalc); };
    host.RebuildAllPages = [this] { m_host.RebuildAllPages(); };
    host.RebuildEcgPage = [this] { m_host.RebuildEcgPage(); };
    host.UpdateComplexesPage = [this] { m_host.UpdateComplexesPage(); };
    host.RefreshCommands = [this] { m_host.RefreshCommands(); };
    host.KeepSelection = [this](bool on) { m_host.KeepSelection(on); };
    host.SetLeadChecks = [this](bool lead1, bool lead2, bool lead3) { m_host.SetLeadChecks(lead1, lead2, lead3); };
    host.SetModified = [this] { m_host.SetModified(); };
    // Qt keeps override cursors on a stack, so each call with true needs one with false, or the
    // hourglass stays.
    host.SetBusyCursor = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    m_run = std::make_unique<TAnalysisRun>(
        study, AppSettings(), Defaults(), std::move(libraries), progress, std::move(host), std::move(analyses));
}

void TAnalysisController::Release()
{
    // Undoes just the two links Start put on the study; m_run and m_progress keep their values.
    if (m_research != nullptr) {
        m_research->SetProgress(nullptr);
        m_research->SetPickFragmentsCallback(nullptr);
    }
}

TResearch* TAnalysisController::loadedStudy() const
{
    return LoadedStudy(m_research);
}

TResearch* TAnalysisController::studyToAnalyse() const
{
    // A run lets events through by way of ProcessMessages, so a command can arrive in the middle
    // of one; this test turns it away before a second run starts.
    if (m_run == nullptr || m_run->Running())
        return nullptr;
    TResearch* study = loadedStudy();
    return study != nullptr && study->TimeBase().HasEcg() ? study : nullptr;
}

void TAnalysisController::RunFull()
{
    TResearch* const analysable = studyToAnalyse();
    if (analysable == nullptr)
        return;
    TResearch& study = *analysable;
    bool accepted = false;
    TAnalysisChoice choice;
    {
        // The dialog lives only in this block and is gone before the run begins, which is why the
        // choice is copied out of its model.
        TAnalParamWnd wnd(study, m_host.DialogParent());
        TAnalParamModel& m = wnd.Model;
        const std::array<bool, 3> leads = m_host.NavigatorLeads();
        m.Lead1Used = leads[0];
        m.Lead2Used = leads[1];
        m.Lead3Used = leads[2];
        m.MainLead = study.LeadingLead;
        m.AnalyseFragment = study.PartialAnalysis;
        m.Lead1Quality = study.Lead1Quality;
        m.Lead2Quality = study.Lead2Quality;
        m.Lead3Quality = study.Lead3Quality;
        // Only a single interval can serve as the fragment; with none or several both bounds are
        // -1.
        const bool oneInterval = study.Selection->GetIntervalCount() == 1;
        m.SelectionStart = oneInterval ? study.Selection->GetStart() : -1;
        m.SelectionEnd = oneInterval ? study.Selection->GetEnd() : -1;
        m.HasAnalysis = study.Results->Complexes.Count() > 0;
        accepted = m_host.ExecModal(wnd) == 1;
        if (accepted)
            choice = m.Choice();
    }
    if (accepted)
        m_run->RunFull(choice);
}

void TAnalysisController::RunQuick()
{
    TResearch* const analysable = studyToAnalyse();
    if (analysable == nullptr)
        return;
    TResearch& study = *analysable;
    // Without a question to ask the run starts at once; with one, any answer but kMrYes ends the
    // command before anything is analysed.
    if (const auto question = QuickAnalysisQuestion(study, ReportHasPickedItems(study))) {
        if (m_host.ShowMessage(QString::fromStdString(*question), QStringLiteral("Предупреждение"), 3) != kMrYes)
            return;
    }
    const std::array<bool, 3> leads = m_host.NavigatorLeads();
    m_run->RunQuick(leads[0], leads[1], leads[2]);
}

void TAnalysisController::RerunRhythmAnalysis(bool quiet)
{
    // A call that arrives during a run, or before Start, is dropped and not queued.
    if (m_run != nullptr && !m_run->Running())
        m_run->RerunRhythmAnalysis(quiet);
}

void TAnalysisController::RerunAfterBeatEdit(bool quiet)
{
    RerunRhythmAnalysis(quiet);
}

int32_t TAnalysisController::HostRerunRhythmAnalysis()
{
    TResearch* study = loadedStudy();
    // Zero covers three cases: no loaded study, a study without beats, and a controller without a
    // run.
    if (study == nullptr || study->Results->Complexes.Empty() || m_run == nullptr)
        return 0;
    RerunRhythmAnalysis(false);
    return 1;
}

void TAnalysisController::UndoLastEdit()
{
    TResearch* study = loadedStudy();
    // An empty undo list ends the command here, which spares a needless rhythm re-run.
    if (study == nullptr || study->Results->Journal.Undo().empty())
        return;
    std::int32_t restored = -1;
    {
        TBusyCursor busy;
        QCoreApplication::processEvents();
        restored = study->Results->UndoLastEdit();
        // The undo has just changed the beats, so the selection's intervals are derived from them
        // again.
        study->Selection->IntervalsFromComplexes();
    }
    // Stands outside the block, so the busy cursor is released before the re-run starts.
    RerunRhythmAnalysis(false);
    const auto [first, last] = m_host.ShownStrip();
    // With a strip showing samples 10,000 to 12,000, a beat restored at 9,500 moves the view
    // there, and one at 11,000 leaves it still.
    if (UndoMovesView(restored, first, last))
        m_host.SetPosition(restored);
}

void TAnalysisController::Recluster()
{
    if (m_progress == nullptr)
        return;
    // The window is opened and finished even without a study object; only the clustering itself is
    // skipped.
    m_progress->Open("Анализ ЭКГ", 0, 0);
    m_progress->BeginStep("Кластеризация", 100, 1);
    if (m_research != nullptr)
        m_research->Results->BuildClusters();
    m_progress->Finish();
    QCoreApplication::processEvents();
}

void TAnalysisController::ShowParameters()
{
    if (m_research == nullptr || !m_research->Loaded)
        return;
    if (m_research->Results->Complexes.Count() == 0) {
        m_host.ShowMessage(QStringLiteral("Автоматический анализ ЭКГ не выполнялся"), QStringLiteral("Предупреждение"), 0);
        return;
    }
    TAnalInfoWnd wnd(*m_research, core::Now(), m_host.DialogParent());
    m_host.ExecModal(wnd);
}

TProfileMenuHost TAnalysisController::profileMenuHost()
{
    TProfileMenuHost host;
    host.FillProfileMenu = [this] { m_host.FillProfileMenu(); };
    // Wraps the work between opening and finishing the progress window. m_progress is used
    // unchecked: Start sets it before making m_run, so a caller that has a run has the progress
    // object too.
    host.RunClusteringStep = [this](const std::function<void()>& work) {
        m_progress->Open("Анализ ЭКГ", 0, 1);
        m_progress->BeginStep("Кластеризация", 100, 1);
        work();
        m_progress->Finish();
        QCoreApplication::processEvents();
    };
    host.UpdateComplexesPage = [this] { m_host.UpdateComplexesPage(); };
    host.SetModified = [this] { m_host.SetModified(); };
    return host;
}

void TAnalysisController::ChooseProfile(bool fromBox, int value)
{
    const int32_t chosen
        = ChosenProfileNumber(fromBox ? TProfileChoiceSource::Box : TProfileChoiceSource::MenuEntry, value);
    // The leading :: picks the free function; without it the member of the same name would hide
    // it.
    if (m_research != nullptr && m_run != nullptr) {
        ::ChooseProfile(chosen, Defaults(), ProgramProfileFiles(), m_host.Store(), *m_research, *m_run, profileMenuHost());
        return;
    }
    // Without a study object only the choice itself is made.
    if (chosen != Defaults().Profile) {
        // Reached only when the number differs, so choosing the current profile again neither
        // stores it nor refills the menu.
        SelectProfile(Defaults(), chosen, ProgramProfileFiles(), m_host.Store());
        m_host.FillProfileMenu();
    }
}

void TAnalysisController::EditProfiles()
{
    TProfileWnd wnd(m_host.DialogParent());
    wnd.ExecModal = [this](QDialog& dialog) { return m_host.ExecModal(dialog); };
    wnd.SetCurrentProfile(Defaults().Profile);
    const int result = m_host.ExecModal(wnd);
    // The last argument asks for both a loaded study and a run, because ApplyProfileToStudy below
    // dereferences both.
    const TProfileDialogEffects effects = ProfileDialogEffects(
        result, wnd.Model.Saved, wnd.Model.ClusteringChanged, loadedStudy() != nullptr && m_run != nullptr);
    // The shift by one turns ProfileIndex 0 into profile -1 and ProfileIndex 3 into profile 2.
    if (effects.SelectProfile) {
        // The dialog's first entry is the built-in profile.
        SelectProfile(Defaults(), wnd.Model.ProfileIndex - 1, ProgramProfileFiles(), m_host.Store());
        m_host.FillProfileMenu();
    }
    // Comes after SelectProfile, so the study is worked on with the newly chosen profile already
    // current in Defaults().
    if (effects.Reanalyse)
        ApplyProfileToStudy(*m_research, *m_run, effects.Recluster, profileMenuHost());
}
