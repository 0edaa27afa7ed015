#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QStringList>
#include <QTimer>

#include "platform/core/tempfolder.h"
#include "foundation/settings.h"
#include "foundation/ui/filedialogs.h"
#include "platform/gui/report/printerseam.h"
#include "reports/report.h"
#include "dialogs/utilitiesmodel.h"
#include "dialogs/pluginsmodel.h"
#include "formats/plugindata.h"
#include "shell/desktopstate.h"
#include "shell/hostcommands.h"
#include "shell/mainmenus.h"
#include "study/research/studylock.h"

class QActionGroup;
class QDialog;
class QKeyEvent;
class QLabel;
class QSplitter;
class QToolButton;
class IStudyCommands;
class TAnalysisRun;
struct TComplex;
class TLogoWnd;
class TOpenRshWnd;
class TPageControl;
class TProgressWnd;
struct TProfileMenuHost;
class TResearch;
class TRootFrame;
class TTabSheet;
class TCdWriter;
class ProgramLauncher;

// The main window: it owns the progress window and the ten analysis pages, keeps one current
// position in the open study, carries the menu commands, keeps commands and status bar in step
// with the study, and saves its placement and the pages' panel states in section "Desktop".
//
// The study is reached through IStudyCommands (the program's study model, or a fake in tests);
// the analysis runs, the open flow and the profile change work on the program's study object
// itself (TOptions::Research), over which the window owns one analysis run. Pages never call each
// other: they fire closures that this window assigns, and this window calls the pages concerned.
//
// Life: constructor (creation steps; the splash shows) -> first show (layout restored, position 0,
// pages refreshed, splash timer started, command-line study opened) -> close query (may refuse) ->
// placement saved on close -> destructor (pages save their state, progress window freed).
// User-interface thread only.
class TAppMainWnd : public QMainWindow
{
    Q_OBJECT

public:
    // Pages in tab order: eight in the upper page control, two in the lower one.
    enum TPage
    {
        NavPage,
        CompPage,
        VioPage,
        EpisPage,
        VarPage,
        StPage,
        QtPage,
        TrendPage,
        EcgPage,
        NotePage,
        PageCount
    };

    struct TOptions
    {
        TSettingsStore* Store = nullptr; // the program's store when null
        QStringList Arguments; // the command line after the program name
        bool ShowSplash = true;
        bool CheckUpdates = true; // the update library and its check after the splash
        int AutoSave = -1; // seconds; -1: the setting "AutoSave"
        // Creates the page of a sheet; a plain page base when empty or when it returns null.
        std::function<TRootFrame*(TPage page, QWidget* parent)> PageFactory;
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
    };

    explicit TAppMainWnd(IStudyCommands& study, QWidget* parent = nullptr);
    TAppMainWnd(IStudyCommands& study, TOptions options, QWidget* parent = nullptr);
    ~TAppMainWnd() override;

    // ---- State ---------------------------------------------------------------------------------
    bool Modified = false; // unsaved changes the undo journal does not show
    bool AnalysisRunning = false;
    bool UpdatePending = false;
    bool UpperExpanded = false;
    bool LowerExpanded = false;
    int32_t CurrentPosition() const { return m_currentPosition; }
    TSplitRatio& SplitRatio() { return m_split; }

    // ---- Start-up and shutdown -------------------------------------------------------------------
    void LoadDesktop();
    void SaveDesktop();
    bool PlacementValid() const { return m_placementValid; }
    const TWindowStateRecord& Placement() const { return m_placement; }
    // Modified, or the study's undo journal is not empty.
    bool IsStudyModified() const;
    // Takes the lock of the study now open (or gives it up with the study); a study another
    // running program holds is said to be open for reading only, once.
    void SyncStudyLock();
    // The open study is held by another running program: it is not saved.
    bool StudyReadOnly() const { return !m_readOnlyStudy.empty(); }
    // Asks whether to save a modified study ("Текущее исследование не сохранено. Сохранить
    // исследование?", Да Нет Отмена): true for Нет and for Да once the study was saved; false for
    // Отмена and for Да when the save failed or was declined, so that no unsaved study is given up.
    bool QuerySaveStudy();
    // Opens a study or an import file (by its extension) into the study object and, when asked,
    // the patient data dialog afterwards; a failure is reported by its code. True when opened.
    bool OpenStudy(const QString& path, bool askPatientData);

    // ---- Pages and position -----------------------------------------------------------------------
    TRootFrame* Frame(TPage page) const { return m_frames[page]; }
    // The study's report set (made at start-up).
    TReport* Report() const { return m_report.get(); }
    // The study list of the run, made by the program's entry right after this window and kept
    // until exit; the open and delete commands show it. Not owned; null in runs without it.
    TOpenRshWnd* OpenRshWnd = nullptr;
    TTabSheet* Sheet(TPage page) const { return m_sheets[page]; }
    TRootFrame* FrameOfSheet(const QWidget* sheet) const;
    TPageControl* UpperPage = nullptr;
    TPageControl* DownPage = nullptr;

    // The page-change protocol; index -1 means the control's active page.
    void ActivatePage(TPageControl* control, int index);
    // Refreshes everything after a study was opened or closed (false) or re-analysed (true).
    void StudyChanged(bool sameStudy);
    void ApplyColors(bool rebuild);
    void RebuildAllPages();
    void SetPosition(int32_t position);
    void FramePositionChanged(TRootFrame* frame, int32_t position);
    void ToolGotoButtonClick();
    void UpExpButtonClick();
    void DnExpButtonClick();

    // ---- Idle, timers and status ------------------------------------------------------------------
    void ApplicationEventsIdle();
    void UpdateCaptionAndCommands();
    void UpdateStatus();
    void TimerFocusTimer();
    // The auto-save tick: saves a modified study that has a file name, never one that was never
    // saved; a tick during an analysis run, a save, an open or import, an operation under the
    // progress window or a modal dialog waits.
    void TimerSaveTimer();
    QString StatusText(int panel) const;
    QTimer TimerLogo;
    QTimer TimerFocus;
    QTimer TimerSave;

    // ---- Study commands ---------------------------------------------------------------------------
    // Saves under the study's own name (asking before it replaces a study of the same default
    // name); true when saved. Failures are reported with the save texts.
    bool SaveStudy();
    void MenuSaveDataClick();
    void MenuCloseDataClick();
    void MenuCloseAppClick();
    void CloseStudyQuietly();
    void StChanged();
    void QtChanged();

    // ---- Closures of the pages ----------------------------------------------------------------------
    void PageModified(TRootFrame* frame);
    void EpisodesChanged(TRootFrame* frame);
    void ShowViolationRequested(TRootFrame* frame, int violationType, int32_t position);
    void ShowComplexClassRequested(TRootFrame* frame, int complexIndex);
    void ShowPageRequested(TRootFrame* frame, int pageKind);
    // The analysis side of the closures, run by the analysis runs and the pages' operations once
    // they are attached; empty ones are skipped.
    struct TAnalysisHooks
    {
        std::function<void(bool quiet)> RerunRhythmAnalysis;
        std::function<void()> RunQuickAnalysis;
        std::function<void()> BuildClusters;
        std::function<void()> SelectionChanged; // the ECG page finds the selected complex
        std::function<void(int32_t sample)> SetStEtalon; // the ST page takes its etalon there
    } AnalysisHooks;

    // Keys the window sees before the focused control: a key pressed goes to the visible page that
    // takes keys (complexes, violations, ST or QT above, ECG below) while the study has an ECG, and
    // Alt repaints the buttons; a key released goes to the ST, QT and ECG pages whatever is visible.
    void FormKeyDown(QKeyEvent* event);
    void FormKeyUp(QKeyEvent* event);

    // ---- Analysis commands (the study object of TOptions::Research) ------------------------------
    // The one analysis run of the window; null without a study object.
    TAnalysisRun* AnalysisRun() const { return m_run.get(); }
    // "Автоматический анализ ЭКГ...": the start dialog, then the full run with its choices.
    void MenuRunAnalysisClick();
    // The navigator's analysis button: the question (when one is due), then the quick run.
    void RunQuickAnalysis();
    void RerunRhythmAnalysis(bool quiet);
    // "Параметры анализа ЭКГ...": the information window, or a notice when nothing was analysed.
    void MenuEcgParamClick();
    // Rebuilds the profile entries of the submenu and the tool bar's box from the profile file.
    void FillProfileMenu();
    // A profile chosen in the box (value = its index) or the submenu (value = the entry's profile
    // number).
    void MenuProfilesClick(bool fromBox, int value);

    // ---- External utilities (section "Utilities") ------------------------------------------------
    // Rebuilds the utility items at the top of "Утилиты" from the settings, each with its title, the
    // icon theme's icon named after its program (none when the theme has none) and its record.
    void BuildUtilitiesMenu();
    // Removes the utility items and their records.
    void ClearUtilitiesMenu();
    // Starts the utility of the item at `index`; "Ошибка запуска внешней утилиты" when it fails.
    void UtilityMenuItemClick(int index);
    // "Настройка внешних утилит...": the dialog, then the menu rebuilt after Ok.
    void MenuUtilsSetupClick();

    // Which closures the window assigns on a page (a bit per TPageClosures member, in its order).
    static uint32_t AssignedClosures(TPage page);

    TMainMenus Menus;
    QToolButton* UpExpButton = nullptr;
    QToolButton* DnExpButton = nullptr;
    QWidget* UpperPanel = nullptr;
    QWidget* DownPanel = nullptr;
    QSplitter* Splitter = nullptr;
    TProgressWnd* Progress() const { return m_progress; }

    // ---- Report, study export, CD and e-mail commands ---------------------------------------------
    // Brings the study's pending ST and QT results up to date (TRecognize::AnalyzeSt, AnalyzeQt) and
    // tells the pages what was recomputed (StChanged, QtChanged); nothing while none is pending. Run
    // before a report is shown, printed, saved or sent, and before a plug-in runs.
    void BringStQtResultsUpToDate();
    void MenuPreviewReportClick();
    void MenuPrintReportClick();
    void MenuSaveReportClick();
    void MenuLoadReportClick();
    void MenuReportCastClick();
    void MenuExportDataClick();
    void MenuEmailDataClick();
    void MenuSendReportClick();
    // What these commands use of the system; empty or null: the program's own.
    FileDialogShow ShowFileDialog; // the open and save dialogs (ShowQtFileDialog)
    TCdWriter* CdWriter = nullptr; // the shell's CD writing (ProcessCdWriter)
    ProgramLauncher* MailLauncher = nullptr; // starts xdg-email (SystemProgramLauncher)

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void TimerLogoTimer();
    void CreatePages();
    void CreateStatusBar();
    void AssignClosures(TPage page);
    void ShowPositionTime();
    void SetSheetsActive();
    void ApplyUpperHeight();
    void SetStatusPanel(int panel, const QString& text);
    void ShowUpperPage(int index);
    TSettingsStore& Store() const;
    int ExecModal(QDialog& dialog);
    void CreateAnalysisRun();
    void ReleaseStudyHooks();
    void createReport();

    IStudyCommands& m_study;
    TOptions m_options;
    std::array<TRootFrame*, PageCount> m_frames {};
    std::array<TTabSheet*, PageCount> m_sheets {};
    TProgressWnd* m_progress = nullptr;
    TResearch* m_research = nullptr;
    gui::SystemPrinters m_systemPrinters;
    // The study's report set, made once at start-up for the whole run.
    std::unique_ptr<TReport> m_report;
    std::unique_ptr<TAnalysisRun> m_run;
    QActionGroup* m_profileGroup = nullptr; // the profile entries of "Профиль анализа"
    std::vector<TUtilities> m_utilities; // the records of the utility items, in menu order
    std::vector<QAction*> m_utilityItems;
    TLogoWnd* m_logo = nullptr;
    QLabel* m_statusPanels[3] = {};
    QLabel* m_statusIcon = nullptr;
    int32_t m_currentPosition = 0;
    TSplitRatio m_split;
    TWindowStateRecord m_placement;
    bool m_placementValid = false;
    std::array<uint8_t, kCollapsedSize> m_collapsed {}; // as read; pages without panels keep theirs
    bool m_shownOnce = false;
    bool m_inIdle = false;
    bool m_switchingPages = false;
    // Saves, opens and imports under way (each pumps events); the auto-save waits for them.
    int m_saveBusy = 0;
    // The open study's mark against a second program saving over it; a study another program
    // holds is open for reading only (m_readOnlyStudy names its file).
    TStudyLock m_studyLock;
    std::string m_readOnlyStudy;
    struct TBusyMark
    {
        explicit TBusyMark(int& count)
            : m_count(count)
        {
            ++m_count;
        }
        ~TBusyMark() { --m_count; }
        TBusyMark(const TBusyMark&) = delete;
        TBusyMark& operator=(const TBusyMark&) = delete;
        int& m_count;
    };
    QMetaObject::Connection m_idleConnection;

public:
    // ---- Analysis plug-ins, the patient diary and the host operations ---------------------------
    // The table of the host operations below, handed to every outside module where the main
    // window's handle was handed before: plug-ins and the diary library, the lead-conversion
    // library, the complexes page's viewer. Valid while the window lives.
    const THostInterface* HostTable() const { return &m_hostTable; }
    // The plug-in items of "Анализ", between the two separators before "Дополнительные модули...",
    // rebuilt from section "Plugins"; and their removal.
    void BuildPluginMenu();
    void ClearPluginMenu();
    // Runs the plug-in of the item at `index`; the position it leaves is applied (clamped); a
    // failure shows "Ошибка запуска дополнительного модуля".
    void PluginMenuItemClick(int index);
    // "Анализ" opens: each plug-in item is enabled as its plug-in answers while a study is open; with
    // no study every item is disabled and no plug-in is loaded.
    void MenuAnalysisClick();
    // "Отчет" opens: the diary item, when shown, is enabled as the diary library answers.
    void MenuReportClick();
    // "Печать дневника пациента...": the diary library run; its position is not applied and a
    // failure shows nothing.
    void MenuPrintDiaryClick();
    // "Дополнительные модули...": the set-up dialog, then the menu rebuilt after Ok.
    void MenuPluginsSetupClick();

    // The host operations (results as THostInterface states them).
    int32_t HostSetPosition(int32_t position);
    // The baseline switch: bit 0 of the signal-option flags set to `on` as far as the signal takes
    // it; the menu's check mark follows, and a real change makes ST and QT stale, rebuilds every
    // page and marks the study modified. The flags afterwards; unchanged without an ECG study.
    int32_t SetBaselineCorrection(bool on);
    // After the save question (Отмена: 0) the study file is opened; 1 when it opened.
    int32_t HostOpenStudy(const QString& path);
    int32_t HostAddComplex(const TComplex* record);
    int32_t HostReplaceComplex(int32_t index, const TComplex* record);
    int32_t HostDeleteComplex(int32_t index);
    int32_t HostRerunRhythmAnalysis();
    void HostSaveStudy();
    // What the update library would report, without a sender (no update library): an update is
    // waiting (the idle handler then asks); and 0 (store the check time) or 1 (store it, then
    // close through the close query) before it installs; any other value does nothing.
    void UpdateFound();
    void UpdateInstalling(int32_t value);
    // The lead-conversion route of the signal store (EcgRemuxHook when empty); tests put their own.
    std::function<int32_t(TResearch& study, const void* host, const std::string& source, std::string& target)>
        LeadConversion;

private:
    // ---- Analysis plug-ins, the patient diary and the host operations ---------------------------
    void ConnectPluginCommands();
    // The study object when it holds a study; null otherwise.
    TResearch* OpenResearch() const;
    THostInterface m_hostTable = MakeHostInterface(*this);
    std::vector<TPlugins> m_plugins; // the records of the plug-in items, in menu order
    std::vector<QAction*> m_pluginItems;
    // ---- Report, study export, CD and e-mail commands ---------------------------------------------
    // One fresh folder per letter in the private temp folder: the mail client reads the attachments
    // after xdg-email has returned, so they stay until the window goes at the program's end.
    std::vector<std::unique_ptr<core::TempFolder>> m_mailFolders;
    std::string NewMailFolder();
    // The open study's display name (MakeDisplayName); empty without the study object.
    std::string StudyDisplayName() const;
    FileDialogShow FileDialog() const;
    // ---- The patient's studies and the comparison of studies -----------------------------------
public:
    // "Все исследования пациента...": the patient's studies window over the open study; its open
    // command asks about saving the open study first.
    void MenuOpenAllRshClick();

private:
    gui::PrinterSeam& printers();

    // ---- Hospital information system: "Параметры интеграции в ГИС...", "Передать в ГИС..." ----
public:
    // "Параметры интеграции в ГИС...": the set-up dialog; after Ok the commands follow the new
    // settings.
    void MenuHISClick();
    // "Передать в ГИС...": the report (ST and QT brought up to date first) over every configured
    // channel (SendReportToHis), then the box of what happened.
    void MenuSendToHISClick();
    // The wait for the HL7 server: the hourglass, waiting events run, five seconds; a test puts
    // its own so that it does not sleep.
    std::function<void(int milliseconds)> HisWait;

private:
    void ConnectHisCommands();
    // ---- Study, recorder, analysis, view and set-up commands ------------------------------------
public:
    // "Открыть исследование...": the save question, the study list, then OpenStudyFile.
    void MenuOpenDataClick();
    // Opens a saved study by its file: Modified takes the load's needs-saving flag, the rhythm
    // analysis is re-run quietly, every page moves to 0 and is refreshed (also after a failure),
    // and a failure shows its loading text. True when the study opened.
    bool OpenStudyFile(const QString& path);
    void MenuDeleteDataClick();
    void MenuPatientDataClick();
    void MenuLabelsClick();
    // "Сохранить фрагмент...": the one selected interval from one minute on, as a study of its own.
    void MenuSaveSelectedClick();
    // "Разделить по суткам...": the question, the split, then the patient's studies.
    void MenuSplitDataClick();
    void MenuImportDataClick();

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

    void MenuUndoClick();
    // "Выравнивание базовой линии": the baseline switch with the flag inverted.
    void MenuFlatBaseClick();
    // "Просмотр ЭКГ в 12 отведениях...": the lead-conversion library's 12-lead view over the study.
    void MenuEcg12Click();
    void MenuScreeningClick();
    void MenuEpisodeSetupClick();
    // "Профили анализа ЭКГ..." and "Настройка профилей...".
    void MenuAddProfileSetupClick();
    void MenuShowLegendClick();
    void MenuAppearanceClick();
    void MenuDatabaseClick();
    void MenuAboutAppClick();
    void MenuUpdatesClick();

    // The run-time libraries of the 12-lead view and the functional test, by the names the
    // program gives them; tests name their stand-ins.
    std::string TwelveLeadLibrary = "Splicor.dll";
    std::string FuncProbeLibrary = "Tessar.dll";

private:
    void ConnectStudyRecorderViewCommands();
    // After the patient data changed: caption and commands, the navigator and conclusion pages
    // updated, every page rebuilt.
    void RefreshAfterPatientData();
    // Shows a recorder exchange window (a stand-in until the recorder windows exist); its result.
    int ExecRecorderWindow(const QString& caption, bool* studySaved);
    // What the main window does around a change of profile (TProfileMenuHost).
    TProfileMenuHost ProfileMenuHost();
};
