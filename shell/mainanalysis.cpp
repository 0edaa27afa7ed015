// The main window's side of the automatic analysis, of opening a study from a file and of the
// analysis-profile menu: it owns the one analysis run over the program's study object, fills the
// closures of the Qt-free flows with its own windows and pages, and binds the progress window to
// the study.
#include "shell/appmainwnd.h"


#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QScreen>
#include <QSignalBlocker>

#include "platform/core/datetime.h"
#include "foundation/appsettings.h"
#include "foundation/datapaths.h"
#include "foundation/fileutils.h"
#include "foundation/profile.h"
#include "foundation/progress.h"
#include "study/analysis/analysisrun.h"
#include "study/analysis/profilemenu.h"
#include "study/analysis/studyopenflow.h"
#include "study/import/importhub.h"
#include "study/research/research.h"
#include "dialogs/analinfownd.h"
#include "dialogs/analparamwnd.h"
#include "dialogs/importpickwnd.h"
#include "dialogs/messagewnd.h"
#include "dialogs/patdatawnd.h"
#include "dialogs/progresswnd.h"
#include "dialogs/profiles/profilewnd.h"
#include "pages/ecgframe.h"
#include "pages/navframe.h"
#include "pages/rootframe.h"
#include "shell/commandrules.h"

namespace {

// Error boxes of the analysis stand with their top at half the screen's height.
void ShowAnalysisError(const std::string& text)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int top = screen != nullptr ? screen->geometry().height() / 2 : -1;
    ShowMessageWnd(QString::fromStdString(text), QStringLiteral("Ошибка"), 1, top);
}

// The eight report forms whose items the physician picks on the pages; the trend and summary
// forms hold choices of kinds, not picked items.
bool ReportHasPickedItems(const TResearch& study)
{
    const TReportItems& r = *study.Report;
    return !r.Ecg.Items().empty() || !r.Quant.Items().empty() || !r.QtQuant.Items().empty() || !r.QtCorr.Items().empty()
        || !r.VrsRRs.Items().empty() || !r.Spectr.Items().empty() || !r.StCorr.Items().empty()
        || !r.Rhythm.Items().empty();
}

// The leads the analysis takes: the navigator's boxes; the study's own choice while the navigator
// is a stand-in page.
std::array<bool, 3> NavigatorLeads(TRootFrame* frame, const TResearch& study)
{
    if (const auto* nav = qobject_cast<TNavFrame*>(frame))
        return nav->LeadChecks();
    return { study.Lead1Used, study.Lead2Used, study.Lead3Used };
}

ProfileDataFiles ProgramProfileFiles()
{
    return { CommonDataFileName(".pfa", false), CommonDataFileName(".pfx", false), CommonDataFileName(".pfm", false) };
}

} // namespace

int TAppMainWnd::ExecModal(QDialog& dialog)
{
    return m_options.ExecModal ? m_options.ExecModal(dialog) : dialog.exec();
}

void TAppMainWnd::CreateAnalysisRun()
{
    if (m_research == nullptr)
        return;
    TResearch& study = *m_research;
    study.SetProgress(m_progress);
    study.SetPickFragmentsCallback(PickImportFragments);

    TAnalysisHost host;
    host.ShowError = ShowAnalysisError;
    host.ProcessMessages = [] { QCoreApplication::processEvents(); };
    host.SetAnalysisRunning = [this](bool running) {
        AnalysisRunning = running;
        UpdateStatus();
    };
    host.StudyChanged = [this](bool recalc) { StudyChanged(recalc); };
    host.RebuildAllPages = [this] { RebuildAllPages(); };
    host.RebuildEcgPage = [this] { m_frames[EcgPage]->Rebuild(); };
    host.UpdateComplexesPage = [this] { m_frames[CompPage]->Update(); };
    host.RefreshCommands = [this] {
        UpdateCaptionAndCommands();
        UpdateStatus();
    };
    host.KeepSelection = [this](bool on) {
        if (auto* ecg = qobject_cast<TEcgFrame*>(m_frames[EcgPage]))
            ecg->KeepSelection = on;
    };
    host.SetLeadChecks = [this](bool lead1, bool lead2, bool lead3) {
        if (auto* nav = qobject_cast<TNavFrame*>(m_frames[NavPage]))
            nav->SetLeadChecks(lead1, lead2, lead3);
    };
    host.SetModified = [this] { Modified = true; };
    host.SetBusyCursor = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    m_run = std::make_unique<TAnalysisRun>(
        study, AppSettings(), Defaults(), OurAnalysisLibraries(), *m_progress, std::move(host));
    if (IsDllLoadable("Splicor.dll")) {
        study.Signal->OnConvert = [this, &study](const std::string& source, std::string& target) {
            return LeadConversion ? LeadConversion(study, HostTable(), source, target)
                                  : EcgRemuxHook(study, HostTable(), source, target);
        };
    }

    AnalysisHooks.RerunRhythmAnalysis = [this](bool quiet) { RerunRhythmAnalysis(quiet); };
    AnalysisHooks.RunQuickAnalysis = [this] { RunQuickAnalysis(); };
    AnalysisHooks.BuildClusters = [&study] { study.Results->BuildClusters(); };
}

void TAppMainWnd::ReleaseStudyHooks()
{
    // The study object outlives the window: nothing of the window may stay reachable from it.
    if (m_research != nullptr) {
        TResearch& study = *m_research;
        study.SetProgress(nullptr);
        study.SetPickFragmentsCallback(nullptr);
        study.Signal->OnConvert = {};
    }
    AnalysisHooks = {};
}

bool TAppMainWnd::OpenStudy(const QString& path, bool askPatientData)
{
    if (m_research == nullptr || m_run == nullptr)
        return false;
    const TBusyMark busy(m_saveBusy);
    const std::string file = path.toStdString();
    // Opened again, a study held elsewhere is looked at afresh: its other program may have ended.
    m_readOnlyStudy.clear();
    TOpenStudyHost host;
    host.Open = [](TResearch& study, const std::string& name) {
        // Opening replaces the study whatever the file turns out to be; the import alone would
        // keep a loaded study for a file it does not take.
        study.Clear();
        if (OpenFile(study, name, FileOperationImport))
            study.DerivedStale = true; // the file's own beats: their classes and episodes are made here
        return study.LastError;
    };
    host.ProcessMessages = [] { QCoreApplication::processEvents(); };
    host.SetModified = [this](bool modified) { Modified = modified; };
    host.SetPosition = [this](int32_t position) { SetPosition(position); };
    host.StudyChanged = [this](bool recalc) { StudyChanged(recalc); };
    host.ShowError = [this, &file](const std::string& text) {
        // The importer's own account first (why a record is refused, which converter is
        // missing), then the common text of the code, then a plain one for a code without text.
        QString message = QString::fromStdString(ImportStatusMessage(m_research->LastError, file));
        if (message.isEmpty())
            message = QString::fromStdString(text);
        if (message.isEmpty())
            message = QStringLiteral("Ошибка открытия файла ") + QString::fromStdString(ExtractFileName(file));
        ShowMessageWnd(message, QStringLiteral("Ошибка"), 1, -1);
    };
    host.ShowPatientData = [this](const std::string& name) {
        {
            TPatDataWnd wnd(*m_research, 1, this);
            wnd.SetImportFile(QString::fromStdString(name));
            wnd.ExecModal = [this](QDialog& dialog) { return ExecModal(dialog); };
            ExecModal(wnd);
        }
        RefreshAfterPatientData();
    };
    host.OpenTwelveLeadView = [this] { MenuEcg12Click(); };
    return ::OpenStudyFile(*m_research, *m_run, file, askPatientData, host) == 0;
}

void TAppMainWnd::MenuRunAnalysisClick()
{
    if (m_research == nullptr || m_run == nullptr || m_run->Running())
        return;
    TResearch& study = *m_research;
    if (!study.Loaded || !study.TimeBase().HasEcg())
        return;
    bool accepted = false;
    TAnalysisChoice choice;
    {
        TAnalParamWnd wnd(study, this);
        TAnalParamModel& m = wnd.Model;
        const std::array<bool, 3> leads = NavigatorLeads(m_frames[NavPage], study);
        m.Lead1Used = leads[0];
        m.Lead2Used = leads[1];
        m.Lead3Used = leads[2];
        m.MainLead = study.LeadingLead;
        m.AnalyseFragment = study.PartialAnalysis;
        m.Lead1Quality = study.Lead1Quality;
        m.Lead2Quality = study.Lead2Quality;
        m.Lead3Quality = study.Lead3Quality;
        const bool oneInterval = study.Selection->GetIntervalCount() == 1;
        m.SelectionStart = oneInterval ? study.Selection->GetStart() : -1;
        m.SelectionEnd = oneInterval ? study.Selection->GetEnd() : -1;
        m.HasAnalysis = study.Results->Complexes.Count() > 0;
        accepted = ExecModal(wnd) == 1;
        if (accepted)
            choice = m.Choice();
    }
    if (accepted)
        m_run->RunFull(choice);
}

void TAppMainWnd::RunQuickAnalysis()
{
    if (m_research == nullptr || m_run == nullptr || m_run->Running())
        return;
    TResearch& study = *m_research;
    if (!study.Loaded || !study.TimeBase().HasEcg())
        return;
    if (const auto question = QuickAnalysisQuestion(study, ReportHasPickedItems(study))) {
        if (ShowMessageWnd(QString::fromStdString(*question), QStringLiteral("Предупреждение"), 3, -1) != kMrYes)
            return;
    }
    const std::array<bool, 3> leads = NavigatorLeads(m_frames[NavPage], study);
    m_run->RunQuick(leads[0], leads[1], leads[2]);
}

void TAppMainWnd::RerunRhythmAnalysis(bool quiet)
{
    if (m_run != nullptr && !m_run->Running())
        m_run->RerunRhythmAnalysis(quiet);
}

void TAppMainWnd::MenuEcgParamClick()
{
    if (m_research == nullptr || !m_research->Loaded)
        return;
    if (m_research->Results->Complexes.Count() == 0) {
        ShowMessageWnd(
            QStringLiteral("Автоматический анализ ЭКГ не выполнялся"), QStringLiteral("Предупреждение"), 0, -1);
        return;
    }
    TAnalInfoWnd wnd(*m_research, core::Now(), this);
    ExecModal(wnd);
}

void TAppMainWnd::FillProfileMenu()
{
    const TProfileMenuEntries entries = ProfileMenuEntries(CommonDataFileName(".pfa", false), Defaults().Profile);
    QComboBox* box = Menus.ToolProfileBox;
    QMenu* menu = Menus.MenuAnalysisProfile;
    {
        const QSignalBlocker silent(box);
        box->setUpdatesEnabled(false);
        box->clear();
        for (const std::string& name : entries.Names)
            box->addItem(QString::fromStdString(name));
        box->setCurrentIndex(entries.Selected);
        box->setUpdatesEnabled(true);
    }

    // Everything above the separator and "Настройка профилей..." is rebuilt. An entry may be the
    // sender of the click that led here, so it is freed once that click is over.
    for (QAction* action : menu->actions()) {
        if (action == Menus.MenuSeparator35 || action == Menus.MenuProfileSetup)
            continue;
        menu->removeAction(action);
        if (m_profileGroup != nullptr)
            m_profileGroup->removeAction(action);
        action->deleteLater();
    }
    if (m_profileGroup == nullptr) {
        m_profileGroup = new QActionGroup(menu);
        m_profileGroup->setExclusive(true);
    }
    const QString hint = menu->menuAction()->statusTip();
    for (int i = 0; i < static_cast<int>(entries.Names.size()); ++i) {
        auto* entry = new QAction(QString::fromStdString(entries.Names[i]), menu);
        const int tag = i - 1;
        entry->setData(tag);
        entry->setCheckable(true);
        entry->setChecked(i == entries.Selected);
        entry->setStatusTip(hint);
        m_profileGroup->addAction(entry);
        menu->insertAction(Menus.MenuSeparator35, entry);
        connect(entry, &QAction::triggered, this, [this, tag] { MenuProfilesClick(false, tag); });
    }
}

TProfileMenuHost TAppMainWnd::ProfileMenuHost()
{
    TProfileMenuHost host;
    host.FillProfileMenu = [this] { FillProfileMenu(); };
    host.RunClusteringStep = [this](const std::function<void()>& work) {
        m_progress->setWindowTitle(QStringLiteral("Анализ ЭКГ"));
        m_progress->Setup(0, 1);
        m_progress->BeginStep(QStringLiteral("Кластеризация"), 100, 1);
        work();
        m_progress->Finish();
        QCoreApplication::processEvents();
    };
    host.UpdateComplexesPage = [this] { m_frames[CompPage]->Update(); };
    host.SetModified = [this] { Modified = true; };
    return host;
}

void TAppMainWnd::MenuProfilesClick(bool fromBox, int value)
{
    const int32_t chosen
        = ChosenProfileNumber(fromBox ? TProfileChoiceSource::Box : TProfileChoiceSource::MenuEntry, value);
    if (m_research != nullptr && m_run != nullptr) {
        ChooseProfile(chosen, Defaults(), ProgramProfileFiles(), Store(), *m_research, *m_run, ProfileMenuHost());
        return;
    }
    // Without a study object only the choice itself is made.
    if (chosen != Defaults().Profile) {
        SelectProfile(Defaults(), chosen, ProgramProfileFiles(), Store());
        FillProfileMenu();
    }
}

void TAppMainWnd::MenuAddProfileSetupClick()
{
    TProfileWnd wnd(this);
    wnd.ExecModal = [this](QDialog& dialog) { return ExecModal(dialog); };
    wnd.SetCurrentProfile(Defaults().Profile);
    const int result = ExecModal(wnd);
    const TProfileDialogEffects effects = ProfileDialogEffects(
        result, wnd.Model.Saved, wnd.Model.ClusteringChanged, OpenResearch() != nullptr && m_run != nullptr);
    if (effects.SelectProfile) {
        // The dialog's first entry is the built-in profile.
        SelectProfile(Defaults(), wnd.Model.ProfileIndex - 1, ProgramProfileFiles(), Store());
        FillProfileMenu();
    }
    if (effects.Reanalyse)
        ApplyProfileToStudy(*m_research, *m_run, effects.Recluster, ProfileMenuHost());
}
