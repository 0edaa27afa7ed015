// The menu and tool-bar commands of the main window connected to their entries, and the view and
// set-up commands it runs itself: the baseline switch, the 12-lead view of the lead-conversion
// library, the screening results, the episode set-up, and the legend, appearance, data folders,
// About and update windows.
#include "shell/appmainwnd.h"

#include <map>
#include <memory>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>

#include "dialogs/setup/aboutwnd.h"
#include "dialogs/setup/appearwnd.h"
#include "dialogs/studybase/databasewnd.h"
#include "dialogs/analysis/episodesetupwnd.h"
#include "dialogs/setup/legendwnd.h"
#include "dialogs/recorder/screeningshow.h"
#include "dialogs/setup/updateswnd.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/loaders/splicorlibrary.h"
#include "widgets/pagepieces/reviewform.h"
#include "pages/ecg/ecgframe.h"
#include "pages/rootframe.h"
#include "pages/tabsheet.h"
#include "render/strip/ecgview.h"
#include "shell/commandrules.h"
#include "shell/pagecontrol.h"
#include "study/recognize/beats/selector.h"
#include "study/recognize/recognize.h"
#include "study/research/pluginblock.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

namespace {

// The 12-lead view of the library `name`, null when the library or its entry is missing. The
// view makes Qt widgets, and Qt keeps references into the code that made them (class data, style
// and event-loop caches): a library that loaded is kept for the rest of the process, never freed.
TEcgViewEntry EcgViewEntry(const std::string& name)
{
    static auto* const libraries = new std::map<std::string, std::unique_ptr<TEcgViewLibrary>>();
    std::unique_ptr<TEcgViewLibrary>& library = (*libraries)[TDllWrapper::LibraryPath(name)];
    if (library == nullptr || library->Module() == nullptr)
        library = std::make_unique<TEcgViewLibrary>(name);
    return library->Module() != nullptr ? library->EcgView : nullptr;
}

// The page's sub-page index when the sheet hosts a page, else -1.
int32_t SubPageOf(const TRootFrame* frame)
{
    return frame != nullptr ? frame->SubPageIndex : -1;
}

} // namespace

void TAppMainWnd::ConnectCommands()
{
    const std::pair<QAction*, void (TAppMainWnd::*)()> commands[] = {
        { Menus.MenuSaveData, &TAppMainWnd::MenuSaveDataClick },
        { Menus.MenuCloseData, &TAppMainWnd::MenuCloseDataClick },
        { Menus.MenuOpenAllRsh, &TAppMainWnd::MenuOpenAllRshClick },
        { Menus.MenuCloseApp, &TAppMainWnd::MenuCloseAppClick },
        { Menus.MenuRunAnalysis, &TAppMainWnd::MenuRunAnalysisClick },
        { Menus.MenuEcgParam, &TAppMainWnd::MenuEcgParamClick },
        { Menus.MenuUtilsSetup, &TAppMainWnd::MenuUtilsSetupClick },
        { Menus.MenuPreviewReport, &TAppMainWnd::MenuPreviewReportClick },
        { Menus.MenuPrintReport, &TAppMainWnd::MenuPrintReportClick },
        { Menus.MenuSaveReport, &TAppMainWnd::MenuSaveReportClick },
        { Menus.MenuLoadReport, &TAppMainWnd::MenuLoadReportClick },
        { Menus.MenuReportCast, &TAppMainWnd::MenuReportCastClick },
        { Menus.MenuExportData, &TAppMainWnd::MenuExportDataClick },
        { Menus.MenuEmailData, &TAppMainWnd::MenuEmailDataClick },
        { Menus.MenuSendReport, &TAppMainWnd::MenuSendReportClick },
        { Menus.ToolGotoButton, &TAppMainWnd::ToolGotoButtonClick },
        { Menus.MenuPrintDiary, &TAppMainWnd::MenuPrintDiaryClick },
        { Menus.MenuPluginsSetup, &TAppMainWnd::MenuPluginsSetupClick },
        { Menus.MenuHIS, &TAppMainWnd::MenuHISClick },
        { Menus.MenuSendToHIS, &TAppMainWnd::MenuSendToHISClick },
        { Menus.MenuOpenData, &TAppMainWnd::MenuOpenDataClick },
        { Menus.MenuDeleteData, &TAppMainWnd::MenuDeleteDataClick },
        { Menus.MenuPatientData, &TAppMainWnd::MenuPatientDataClick },
        { Menus.MenuLabels, &TAppMainWnd::MenuLabelsClick },
        { Menus.MenuSaveSelected, &TAppMainWnd::MenuSaveSelectedClick },
        { Menus.MenuSplitData, &TAppMainWnd::MenuSplitDataClick },
        { Menus.MenuImportData, &TAppMainWnd::MenuImportDataClick },
        { Menus.MenuTransmitData, &TAppMainWnd::MenuTransmitDataClick },
        { Menus.MenuReceiveData, &TAppMainWnd::MenuReceiveDataClick },
        { Menus.MenuFuncProbe, &TAppMainWnd::MenuFuncProbeClick },
        { Menus.MenuClearMem, &TAppMainWnd::MenuClearMemClick },
        { Menus.MenuSetTime, &TAppMainWnd::MenuSetTimeClick },
        { Menus.MenuLinkSetup, &TAppMainWnd::MenuLinkSetupClick },
        { Menus.MenuUndo, &TAppMainWnd::MenuUndoClick },
        { Menus.MenuFlatBase, &TAppMainWnd::MenuFlatBaseClick },
        { Menus.MenuEcg12, &TAppMainWnd::MenuEcg12Click },
        { Menus.MenuScreening, &TAppMainWnd::MenuScreeningClick },
        { Menus.MenuEpisodeSetup, &TAppMainWnd::MenuEpisodeSetupClick },
        { Menus.MenuAddProfileSetup, &TAppMainWnd::MenuAddProfileSetupClick },
        { Menus.MenuProfileSetup, &TAppMainWnd::MenuAddProfileSetupClick },
        { Menus.MenuShowLegend, &TAppMainWnd::MenuShowLegendClick },
        { Menus.MenuAppearance, &TAppMainWnd::MenuAppearanceClick },
        { Menus.MenuDatabase, &TAppMainWnd::MenuDatabaseClick },
        { Menus.MenuAboutApp, &TAppMainWnd::MenuAboutAppClick },
        { Menus.MenuUpdates, &TAppMainWnd::MenuUpdatesClick },
    };
    for (const auto& [action, handler] : commands)
        connect(action, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
    connect(Menus.ToolProfileBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            MenuProfilesClick(true, index);
    });
    connect(Menus.MenuAnalysis, &QMenu::aboutToShow, this, [this] { MenuAnalysisClick(); });
    connect(Menus.MenuReport, &QMenu::aboutToShow, this, [this] { MenuReportClick(); });
}

void TAppMainWnd::MenuFlatBaseClick()
{
    const TResearch* study = OpenResearch();
    const std::int32_t flags = study != nullptr ? SetBaselineCorrection((study->SignalFlags & 1) == 0) : 0;
    // The item checks itself when clicked; the mark shows what the signal took.
    Menus.MenuFlatBase->setChecked((flags & 1) != 0);
}

void TAppMainWnd::MenuEcg12Click()
{
    TResearch* study = OpenResearch();
    if (study == nullptr)
        return;
    const TEcgViewEntry view = EcgViewEntry(TwelveLeadLibrary);
    if (view == nullptr)
        return;
    TEcgSource& signal = *study->Signal;
    TPluginBlock block;
    block.Fill(*study, CurrentPosition());
    std::int32_t choice = study->ConversionChoice;
    const std::string path = signal.SourceFileName.empty() ? signal.FileName : signal.SourceFileName;
    bool confirmed = false;
    try {
        confirmed = view(HostTable(), &block.Data, path.c_str(), &choice) != 0;
    } catch (...) {
        confirmed = false;
    }
    if (!confirmed)
        return;
    const bool changed = choice != study->ConversionChoice;
    const bool moved = block.Data.Position != CurrentPosition();
    if (changed) {
        const std::int32_t previous = study->ConversionChoice;
        study->ConversionChoice = choice;
        const std::int64_t samples = signal.SampleCount;
        if (!signal.Reopen()) {
            // Stopped or failed, the new choice gives way to the one the study had, and that
            // conversion runs to its end, so that the study keeps its signal.
            study->ConversionChoice = previous;
            IProgress* progress = std::exchange(signal.Progress, nullptr);
            signal.Reopen();
            signal.Progress = progress;
        }
        study->SetSignalFilter(study->SignalFlags & ~1);
        Menus.MenuFlatBase->setChecked(false);
        if (signal.SampleCount == samples) {
            study->Results->InvalidateSt();
            study->Results->InvalidateQt();
        } else {
            Frame(NavPage)->Update();
            if (auto* ecg = qobject_cast<TEcgFrame*>(Frame(EcgPage)))
                ecg->ResetLeadChecks();
            Frame(EcgPage)->Update();
            UpdateCaptionAndCommands();
            UpdateStatus();
        }
        Modified = true;
    }
    if (moved)
        SetPosition(block.Data.Position);
    if (changed)
        RebuildAllPages();
}

void TAppMainWnd::MenuScreeningClick()
{
    if (const TResearch* study = OpenResearch())
        ShowStudyScreening(*study, this, [this](QDialog& dialog) { return ExecModal(dialog); });
}

void TAppMainWnd::MenuEpisodeSetupClick()
{
    TEpisodeSetupWnd wnd(ViolateTypeTable(), AppSettings(), Store(), this);
    if (ExecModal(wnd) != 1)
        return;
    if (TResearch* study = OpenResearch(); study != nullptr && !study->Results->Complexes.Empty()) {
        TRecognize& results = *study->Results;
        results.Episodes.MakeAutoEpisodes(
            results.Violates, results.Complexes, results.HeartRateSettings(), results.SignalLength());
        Modified = true;
    }
    m_pages.RebuildWhenShown(EpisPage);
}

void TAppMainWnd::MenuShowLegendClick()
{
    TLegendWnd wnd(AppSettings(), ColorTable(), Store(), this);
    wnd.UpperPageIndex = UpperPage->currentIndex();
    wnd.UpperSubPage = SubPageOf(FrameOfSheet(UpperPage->ActiveSheet()));
    wnd.LowerPageIndex = DownPage->currentIndex();
    wnd.LowerSubPage = SubPageOf(FrameOfSheet(DownPage->ActiveSheet()));
    wnd.StudyHasEcg = m_study.IsLoaded() && m_study.TimeBase().HasEcg();
    wnd.OnApplyColors = [this] { ApplyColors(true); };
    wnd.ExecModal = [this](QDialog& dialog) { return ExecModal(dialog); };
    ExecModal(wnd);
}

void TAppMainWnd::MenuAppearanceClick()
{
    TAppearWnd wnd(AppSettings(), ColorTable(), Store(), this);
    if (ExecModal(wnd) != 1)
        return;
    QCoreApplication::processEvents();
    ApplyColors(true);
}

void TAppMainWnd::MenuDatabaseClick()
{
    TDatabaseWnd wnd(AppSettings(), Store(), this);
    ExecModal(wnd);
}

void TAppMainWnd::MenuAboutAppClick()
{
    TAboutWnd wnd(AppSettings(), this);
    ExecModal(wnd);
}

void TAppMainWnd::MenuUpdatesClick()
{
    TUpdatesWnd wnd(this);
    ExecModal(wnd);
}
