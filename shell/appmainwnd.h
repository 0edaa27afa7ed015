#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <QMainWindow>
#include <QStringList>
#include <QTimer>

#include "foundation/settings.h"
#include "widgets/kit/filedialogs.h"
#include "gui/report/printerseam.h"
#include "formats/plugindata.h"
#include "widgets/pagepieces/pagecontext.h"
#include "shell/controllers/analysiscontroller.h"
#include "shell/controllers/exchangecontroller.h"
#include "shell/controllers/pagehost.h"
#include "shell/controllers/pluginscontroller.h"
#include "shell/controllers/reportscontroller.h"
#include "shell/controllers/studyfilescontroller.h"
#include "shell/desktopstate.h"
#include "shell/hostcommands.h"
#include "shell/mainmenus.h"

class QActionGroup;
class QDialog;
class QKeyEvent;
class QLabel;
class QSplitter;
class QToolButton;
class IDvx;
class IStudyCommands;
class TAnalysisRun;
struct TComplex;
class TLogoWnd;
class TOpenRshWnd;
class TPageControl;
class TProgressWnd;
class TReport;
class TResearch;
class TRootFrame;
class TTabSheet;
class TCdWriter;
class ProgramLauncher;

// The main window: it owns the progress window and the ten analysis pages, carries the menu
// commands and keeps commands and status bar in step with the study, and saves its placement and
// the pages' panel states in section "Desktop".
//
// The work is done by its controllers, each a plain class behind a narrow host interface that
// this window implements: the page hosting and current position (TPageHost), the study files
// (TStudyFilesController), the analysis (TAnalysisController), the reports (TReportsController),
// the plug-ins, utilities and command interface (TPluginsController), and the hospital exchange
// and mail (TExchangeController). Every command keeps its entry here and hands on to its
// controller. Pages never call each other: they fire closures that this window assigns, and their
// beat edits reach the analysis controller (IBeatEditAnalysis::RerunAfterBeatEdit).
//
// The study is reached through IStudyCommands (the program's study model, or a fake in tests);
// the analysis runs, the open flow and the profile change work on the program's study object
// itself (TOptions::Research).
//
// Life: constructor (creation steps; the splash shows) -> first show (layout restored, position 0,
// pages refreshed, splash timer started, command-line study opened) -> close query (may refuse) ->
// placement saved on close -> destructor (pages save their state, progress window freed).
// User-interface thread only.
class TAppMainWnd : public QMainWindow,
                    public TMainPages,
                    public IPageHostWindow,
                    public IStudyFilesHost,
                    public IAnalysisHost,
                    public IReportsHost,
                    public IExchangeHost,
                    public IPluginsHost
{
    Q_OBJECT

public:
    using TPageFactory = std::function<TRootFrame*(TPage page, const TPageContext& context, QWidget* parent)>;

    struct TOptions
    {
        TSettingsStore* Store = nullptr; // the program's store when null
        QStringList Arguments; // the command line after the program name
        bool ShowSplash = true;
        bool CheckUpdates = true; // the update library and its check after the splash
        int AutoSave = -1; // seconds; -1: the setting "AutoSave"
        // Creates the page of a sheet over the window's page context; a plain page base when empty
        // or when it returns null.
        TPageFactory PageFactory;
        // The hospital exchange is configured (GDT, HL7 address or the share folder).
        std::function<bool()> HisConfigured;
        // The program's study object behind `study`: the analysis runs, the open flow, the
        // analysis information and the profile change work on it, and the window hooks its file
        // progress routine and stage callbacks into it for the window's lifetime. Null: those
        // commands do nothing (the window over a stand-in study).
        TResearch* Research = nullptr;
        // The printers the report set prints on; the system's when null.
        gui::PrinterSeam* Printers = nullptr;
        // Shows a dialog of a command modally and returns its result; dialog.exec() when empty.
        // Headless runs answer the dialogs here.
        std::function<int(QDialog& dialog)> ExecModal;
        // The recorder library the recorder windows talk through; without it (null) they search
        // and find nothing.
        IDvx* Dvx = nullptr;
    };

    explicit TAppMainWnd(IStudyCommands& study, QWidget* parent = nullptr);
    TAppMainWnd(IStudyCommands& study, TOptions options, QWidget* parent = nullptr);
    ~TAppMainWnd() override;

private:
    IStudyCommands& m_study;
    TOptions m_options;
    TResearch* m_research = nullptr;
    std::unique_ptr<TResearch> m_pageStudy; // the pages' study when the window has none
    std::unique_ptr<IDialogHost> m_dialogHost;
    TAnalysisLibraries m_libraries; // the linked libraries, as the pages' context hands them on
    std::unique_ptr<TPageContext> m_pageContext;
    gui::SystemPrinters m_systemPrinters;
    TPageHost m_pages;
    TStudyFilesController m_files;
    TAnalysisController m_analysis;
    std::unique_ptr<TReportsController> m_reports; // made once the progress window is up
    TExchangeController m_exchange;
    TPluginsController m_plugins;

public:
    // ---- State ---------------------------------------------------------------------------------
    bool& Modified = m_files.Modified; // unsaved changes the undo journal does not show
    bool& AnalysisRunning = m_analysis.AnalysisRunning;
    bool UpdatePending = false;
    bool UpperExpanded = false;
    bool LowerExpanded = false;
    int32_t CurrentPosition() const override { return m_pages.CurrentPosition(); }
    TSplitRatio& SplitRatio() { return m_split; }

    // ---- Start-up and shutdown -------------------------------------------------------------------
    void LoadDesktop();
    void SaveDesktop();
    bool PlacementValid() const { return m_placementValid; }
    const TWindowStateRecord& Placement() const { return m_placement; }
    bool IsStudyModified() const override { return m_files.IsStudyModified(); }
    void SyncStudyLock() override { m_files.SyncStudyLock(); }
    bool StudyReadOnly() const { return m_files.StudyReadOnly(); }
    bool QuerySaveStudy() { return m_files.QuerySaveStudy(); }
    bool OpenStudy(const QString& path, bool askPatientData) { return m_files.OpenStudy(path, askPatientData); }

    // ---- Pages and position -----------------------------------------------------------------------
    TRootFrame* Frame(TPage page) const { return m_pages.Frame(page); }
    // The study's report set (made at start-up).
    TReport* Report() const { return &m_reports->Report(); }
    // The study list of the run, made by the program's entry right after this window and kept
    // until exit; the open and delete commands show it. Not owned; null in runs without it.
    TOpenRshWnd* OpenRshWnd = nullptr;
    TTabSheet* Sheet(TPage page) const { return m_pages.Sheet(page); }
    TRootFrame* FrameOfSheet(const QWidget* sheet) const { return m_pages.FrameOfSheet(sheet); }
    TPageControl* UpperPage = nullptr;
    TPageControl* DownPage = nullptr;

    void ActivatePage(TPageControl* control, int index) { m_pages.ActivatePage(control, index); }
    void StudyChanged(bool sameStudy) override { m_pages.StudyChanged(sameStudy); }
    void ApplyColors(bool rebuild) { m_pages.ApplyColors(rebuild); }
    void RebuildAllPages() override { m_pages.RebuildAllPages(); }
    void SetPosition(int32_t position) override { m_pages.SetPosition(position); }
    void FramePositionChanged(TRootFrame* frame, int32_t position);
    void ToolGotoButtonClick();
    void UpExpButtonClick();
    void DnExpButtonClick();

    // ---- Idle, timers and status ------------------------------------------------------------------
    void ApplicationEventsIdle();
    void UpdateCaptionAndCommands() override;
    void UpdateStatus() override;
    void TimerFocusTimer();
    void TimerSaveTimer() { m_files.AutoSave(); }
    QString StatusText(int panel) const;
    QTimer TimerLogo;
    QTimer TimerFocus;
    QTimer TimerSave;

    // ---- Study commands ---------------------------------------------------------------------------
    bool SaveStudy() { return m_files.SaveStudy(); }
    void MenuSaveDataClick() { m_files.SaveStudy(); }
    void MenuCloseDataClick() { m_files.CloseStudy(); }
    void MenuCloseAppClick() { close(); }
    void CloseStudyQuietly() { m_files.CloseStudyQuietly(); }
    void StChanged() override { m_pages.StChanged(); }
    void QtChanged() override { m_pages.QtChanged(); }

    // ---- Closures of the pages ----------------------------------------------------------------------
    void PageModified(TRootFrame* frame);
    void EpisodesChanged(TRootFrame* frame);
    void ShowViolationRequested(TRootFrame* frame, int violationType, int32_t position);
    void ShowComplexClassRequested(TRootFrame* frame, int complexIndex);
    void ShowPageRequested(TRootFrame* frame, int pageKind);
    // Which closures the window assigns on a page (a bit per TPageClosures member, in its order;
    // the bit of beat edits: the page is given the analysis controller).
    static uint32_t AssignedClosures(TPage page);

    // Keys the window sees before the focused control (TPageHost::KeyDown, KeyUp); Alt repaints
    // the buttons.
    void FormKeyDown(QKeyEvent* event);
    void FormKeyUp(QKeyEvent* event);

    // ---- Analysis commands (the study object of TOptions::Research) ------------------------------
    TAnalysisRun* AnalysisRun() const override { return m_analysis.Run(); }
    void MenuRunAnalysisClick() { m_analysis.RunFull(); }
    void RunQuickAnalysis() { m_analysis.RunQuick(); }
    void RerunRhythmAnalysis(bool quiet) override { m_analysis.RerunRhythmAnalysis(quiet); }
    void MenuEcgParamClick() { m_analysis.ShowParameters(); }
    // Rebuilds the profile entries of the submenu and the tool bar's box from the profile file.
    void FillProfileMenu() override;
    // A profile chosen in the box (value = its index) or the submenu (value = the entry's number).
    void MenuProfilesClick(bool fromBox, int value) { m_analysis.ChooseProfile(fromBox, value); }

    // ---- External utilities (section "Utilities") ------------------------------------------------
    void BuildUtilitiesMenu();
    void ClearUtilitiesMenu() { m_plugins.ClearUtilitiesMenu(); }
    void MenuUtilsSetupClick() { m_plugins.SetupUtilities(); }

    TMainMenus Menus;
    QToolButton* UpExpButton = nullptr;
    QToolButton* DnExpButton = nullptr;
    QWidget* UpperPanel = nullptr;
    QWidget* DownPanel = nullptr;
    QSplitter* Splitter = nullptr;
    TProgressWnd* Progress() const { return m_progress; }
    // What the pages and their dialogs work with: the study object (an empty one of the window's
    // own when TOptions::Research is null), the program's settings and colour table, the window's
    // store, progress window and modal seam (TOptions::ExecModal).
    const TPageContext& PageContext() const { return *m_pageContext; }

    // ---- Report, study export, CD and e-mail commands ---------------------------------------------
    void BringStQtResultsUpToDate() override { m_reports->BringStQtResultsUpToDate(); }
    void MenuPreviewReportClick() { m_reports->Preview(); }
    void MenuPrintReportClick() { m_reports->Print(); }
    void MenuSaveReportClick() { m_reports->SaveToFile(); }
    void MenuLoadReportClick() { m_reports->LoadFromFile(); }
    void MenuReportCastClick() { m_reports->ShowStructure(); }
    void MenuExportDataClick() { m_files.Export(); }
    void MenuEmailDataClick() { m_exchange.MailStudy(); }
    void MenuSendReportClick() { m_exchange.MailReport(); }
    // What these commands use of the system; empty or null: the program's own.
    FileDialogShow ShowFileDialog; // the open and save dialogs (ShowQtFileDialog)
    TCdWriter* CdWriter = nullptr; // the shell's CD writing (ProcessCdWriter)
    ProgramLauncher* MailLauncher = nullptr; // starts xdg-email (SystemProgramLauncher)

    // ---- Analysis plug-ins, the patient diary and the host operations ---------------------------
    // The table of the host operations, handed to every outside module where the main window's
    // handle was handed before. Valid while the window lives.
    const THostInterface* HostTable() const override { return &m_hostTable; }
    // The recorder library of the run (an empty one when none was loaded).
    IDvx& RecorderLibrary() const;
    void BuildPluginMenu();
    void ClearPluginMenu() { m_plugins.ClearPluginMenu(); }
    void PluginMenuItemClick(int index) { m_plugins.RunPlugin(index); }
    // "Анализ" opens: the plug-in items enabled as their plug-ins answer.
    void MenuAnalysisClick() { m_plugins.EnablePluginItems(); }
    // "Отчет" opens: the diary item, when shown, enabled as the diary library answers.
    void MenuReportClick();
    void MenuPrintDiaryClick() { m_plugins.PrintDiary(); }
    void MenuPluginsSetupClick() { m_plugins.SetupPlugins(); }

    // The host operations (results as THostInterface states them).
    int32_t HostSetPosition(int32_t position);
    int32_t SetBaselineCorrection(bool on) { return m_plugins.SetBaselineCorrection(on); }
    int32_t HostOpenStudy(const QString& path) { return m_files.HostOpenStudy(path); }
    int32_t HostAddComplex(const TComplex* record) { return m_plugins.AddComplex(record); }
    int32_t HostReplaceComplex(int32_t index, const TComplex* record) { return m_plugins.ReplaceComplex(index, record); }
    int32_t HostDeleteComplex(int32_t index) { return m_plugins.DeleteComplex(index); }
    int32_t HostRerunRhythmAnalysis() { return m_analysis.HostRerunRhythmAnalysis(); }
    void HostSaveStudy();
    // What the update library would report, without a sender (no update library): an update is
    // waiting (the idle handler then asks); and 0 (store the check time) or 1 (store it, then
    // close through the close query) before it installs; any other value does nothing.
    void UpdateFound() { UpdatePending = true; }
    void UpdateInstalling(int32_t value);
    // The lead-conversion route of the signal store (EcgRemuxHook when empty); tests put their own.
    std::function<int32_t(TResearch& study, const void* host, const std::string& source, std::string& target)>
        LeadConversion;

    // ---- The patient's studies -------------------------------------------------------------------
    // "Все исследования пациента...": the patient's studies window over the open study; its open
    // command asks about saving the open study first.
    void MenuOpenAllRshClick();

    // ---- Hospital information system ------------------------------------------------------------
    void MenuHISClick() { m_exchange.SetupHis(); }
    void MenuSendToHISClick() { m_exchange.SendToHis(); }
    // The wait for the HL7 server: the hourglass, waiting events run, five seconds; a test puts
    // its own so that it does not sleep.
    std::function<void(int milliseconds)> HisWait;

    // ---- Study, recorder, analysis, view and set-up commands ------------------------------------
    void MenuOpenDataClick() { m_files.OpenFromList(); }
    bool OpenStudyFile(const QString& path) { return m_files.OpenStudyFile(path); }
    void MenuDeleteDataClick() { m_files.DeleteFromList(); }
    void MenuPatientDataClick() { m_files.EditPatientData(); }
    void MenuLabelsClick() { m_files.EditLabels(); }
    void MenuSaveSelectedClick() { m_files.SaveSelectedFragment(); }
    void MenuSplitDataClick() { m_files.SplitByDays(); }
    void MenuImportDataClick() { m_files.Import(); }

    void MenuTransmitDataClick();
    void MenuReceiveDataClick();
    void MenuClearMemClick();
    void MenuSetTimeClick();
    void MenuLinkSetupClick();
    void MenuFuncProbeClick();
    // What follows a study received from a recorder (the receive window answered 1, with its
    // StudySaved flag): the recorder's own analysis completed and saved, the study shown at 0,
    // and for a 12-lead source the quality code 1 and the 12-lead view.
    void CompleteReceivedStudy(bool studySaved);

    void MenuUndoClick() { m_analysis.UndoLastEdit(); }
    // "Выравнивание базовой линии": the baseline switch with the flag inverted.
    void MenuFlatBaseClick();
    // "Просмотр ЭКГ в 12 отведениях...": the lead-conversion library's 12-lead view over the study.
    void MenuEcg12Click();
    void MenuScreeningClick();
    void MenuEpisodeSetupClick();
    // "Профили анализа ЭКГ..." and "Настройка профилей...".
    void MenuAddProfileSetupClick() { m_analysis.EditProfiles(); }
    void MenuShowLegendClick();
    void MenuAppearanceClick();
    void MenuDatabaseClick();
    void MenuAboutAppClick();
    void MenuUpdatesClick();

    // The run-time libraries of the 12-lead view and the functional test, by the names the
    // program gives them; tests name their stand-ins.
    std::string TwelveLeadLibrary = "Splicor.dll";
    std::string FuncProbeLibrary = "Tessar.dll";

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ---- The host interfaces of the controllers (mainhost.cpp) ---------------------------------
    int ShowMessage(const QString& text, const QString& caption, int kind, int top = -1) override;
    int ExecModal(QDialog& dialog) override;
    QWidget* DialogParent() override { return this; }
    IProgress& ProgressSink() override;
    TSettingsStore& Store() const override;
    FileDialogShow FileDialog() const override;
    void SetStatusPanel(int panel, const QString& text) override;
    bool AnalysisUnderWay() const override { return AnalysisRunning; }
    void RefreshAfterPatientData() override;
    void OpenTwelveLeadView() override { MenuEcg12Click(); }
    void ShowPatientStudies() override { MenuOpenAllRshClick(); }
    TOpenRshWnd* StudyList() override { return OpenRshWnd; }
    TCdWriter& DiscWriter() override;
    bool ModalDialogOpen() const override;
    void SetModified() override { Modified = true; }
    void RebuildEcgPage() override;
    void UpdateComplexesPage() override;
    void RefreshCommands() override;
    void KeepSelection(bool on) override;
    void SetLeadChecks(bool lead1, bool lead2, bool lead3) override;
    std::array<bool, 3> NavigatorLeads() override;
    std::pair<int32_t, int32_t> ShownStrip() override;
    TReport& ReportSet() override { return m_reports->Report(); }
    ProgramLauncher& MailProgram() override;
    void WaitForHl7(int milliseconds) override;
    void SetFlatBaseChecked(bool checked) override;
    void ShowPositionOnToolBar(int32_t position) override;

    // The study object when it holds a study; null otherwise.
    TResearch* OpenResearch() const;
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void TimerLogoTimer();
    void CreatePages();
    void CreateStatusBar();
    void AssignClosures(TPage page);
    void ShowPositionTime();
    void ApplyUpperHeight();
    // One half of the work area takes it all (the other hidden), or both share it again.
    void toggleExpanded(QToolButton* button, QWidget* otherPanel, bool& expanded);
    void HookStudy();
    void ReleaseStudyHooks();
    void ConnectCommands();
    gui::PrinterSeam& printers();

    TProgressWnd* m_progress = nullptr;
    QActionGroup* m_profileGroup = nullptr; // the profile entries of "Профиль анализа"
    TLogoWnd* m_logo = nullptr;
    QLabel* m_statusPanels[3] = {};
    QLabel* m_statusIcon = nullptr;
    TSplitRatio m_split;
    TWindowStateRecord m_placement;
    bool m_placementValid = false;
    std::array<uint8_t, kCollapsedSize> m_collapsed {}; // as read; pages without panels keep theirs
    bool m_shownOnce = false;
    bool m_inIdle = false;
    QMetaObject::Connection m_idleConnection;
    THostInterface m_hostTable = MakeHostInterface(*this);
};
