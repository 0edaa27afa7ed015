/*
 * Runs the window that receives a study from a connected recorder: it polls for the device, reads
 * and shows what it holds, lets the user correct the patient data, then downloads, imports and
 * saves the study. A timer tick that finds the recorder leads to one read, which fills DeviceInfo,
 * DesktopInfo and PrepareData; the fields are filled from these, and OK stays disabled until the
 * read data allow a receive. On OK the fields go back into PrepareData, which names the study and
 * is applied to it after import. The driver and oximeter libraries report progress through static
 * callbacks that reach the window's services through one file-level run record, so a load must
 * happen while a run scope is alive. Closing stops the polling and releases the devices once,
 * whichever way the window goes.
 */
#include "recorder/loadecgwnd.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <system_error>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>

#include "core/format.h"
#include "dialogs/common/dateframe.h"
#include "dialogs/common/progresswnd.h"
#include "dialogs/recorder/screeningwnd.h"
#include "dialogs/recorder/technownd.h"
#include "dialogs/studybase/databasewnd.h"
#include "dialogs/studybase/tunedatewnd.h"
#include "foundation/appsettings.h"
#include "foundation/datapaths.h"
#include "foundation/fileutils.h"
#include "foundation/settings.h"
#include "foundation/textutils.h"
#include "recorder/deviceconnector.h"
#include "recorder/dvxbinding.h"
#include "recorder/loadecgmodel.h"
#include "recorder/oxipickerwnd.h"
#include "recorder/patientlookup.h"
#include "recorder/recorderinfogrid.h"
#include "study/import/importhub.h"
#include "study/recordingjournal/prepare.h"
#include "study/research/research.h"
#include "study/research/studysave.h"
#include "study/research/studytexts.h"
#include "widgets/controls/dropdowncombo.h"
#include "widgets/controls/bevelbox.h"
#include "widgets/controls/datetimeedit.h"
#include "widgets/controls/numericedit.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/inputhistory.h"
#include "widgets/kit/messagewnd.h"

namespace {

// Heights and widths in pixels that LayOut adds up; the patient panel takes whatever height these
// fixed parts leave.
constexpr int loadEcgWidth = 620;
constexpr int loadEcgToolBarHeight = 30;
constexpr int loadEcgStatusHeight = 19;
constexpr int loadEcgResearchHeight = 154;
constexpr int loadEcgParamsHeight = 60;
constexpr int loadEcgDoctorsHeight = 60;
constexpr int loadEcgImportMode = 4;

// What the plain load callbacks reach while a receive runs: the library calls back without a
// context, and one receive runs at a time, on the user-interface thread.
struct TLoadEcgRun
{
    // The pointers are borrowed. Null means that no run is active, and both callbacks then return
    // true without touching anything.
    IProgress* Progress = nullptr;
    IDialogHost* Dialogs = nullptr;
    IDvx* Dvx = nullptr;
};
TLoadEcgRun g_loadEcgRun;

// Sets the run for the lifetime of a load and clears it again on every way out.
class TLoadEcgRunScope
{
public:
    // Overwrites the current run without keeping it, so scopes must not nest: the inner one's end
    // would leave the outer load with null pointers.
    TLoadEcgRunScope(IProgress& progress, IDialogHost& dialogs, IDvx& dvx)
    {
        g_loadEcgRun = { &progress, &dialogs, &dvx };
    }
    ~TLoadEcgRunScope() { g_loadEcgRun = {}; }
    // A copy's destructor would clear the run while the load is still going on.
    TLoadEcgRunScope(const TLoadEcgRunScope&) = delete;
    TLoadEcgRunScope& operator=(const TLoadEcgRunScope&) = delete;
};

// Uses the overload that doesn't throw; a path that can't be examined counts as not existing.
bool loadWndExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Best effort: a missing file or a failed deletion is ignored and not reported to the caller.
void loadWndRemove(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove(path, error);
}

} // namespace

// Passes the default oximeter library name and no audio output; the constructor below does the
// whole set-up.
TLoadEcgWnd::TLoadEcgWnd(const TPageContext& context, IDvx& dvx, QWidget* parent)
    : TLoadEcgWnd(context, dvx, TOximeter::DefaultLibraryName, nullptr, parent)
{
}

// Builds the boxes, disables what depends on a study, then creates Lookup and the timer.
// FormCreate comes last because it uses both of them and starts the search for the device.
TLoadEcgWnd::TLoadEcgWnd(const TPageContext& context, IDvx& dvx, const std::string& oximeterLibrary,
    std::unique_ptr<AudioOutput> audio, QWidget* parent)
    : TFixedDialog(context.Settings, QStringLiteral("LoadEcgWnd"), QStringLiteral("Прием данных из монитора"),
        QSize(loadEcgWidth, RecorderCollapseHeights(TRecorderWindowKind::Receive).Expanded), parent)
    , PrepareData(std::make_unique<TPrepare>())
    , VoicePlayer(std::move(audio))
    , Oximeter(std::make_unique<TOximeter>(oximeterLibrary))
    , m_context(context)
    , m_dvx(dvx)
{
    auto* toolBar = new QWidget(this);
    toolBar->setGeometry(0, 0, loadEcgWidth, loadEcgToolBarHeight);
    // The patient box sits on a panel of its own that the folding resizes (see LayOut).
    PanelPatient = new QWidget(this);
    PanelPatient->setObjectName(QStringLiteral("PanelPatient"));
    auto* patient = new TBevelBox(QStringLiteral("Данные пациента"), PanelPatient);
    patient->setObjectName(QStringLiteral("BevelPatient"));
    patient->setGeometry(0, 0, loadEcgWidth - 16, 200);
    BevelPatient = patient;
    MakePatientFields(patient);
    EditSex->setCurrentIndex(-1);

    auto* research = new TBevelBox(QStringLiteral("Общие сведения"), this);
    research->setObjectName(QStringLiteral("BevelResearch"));
    research->setGeometry(8, 0, 344, loadEcgResearchHeight);
    BevelResearch = research;
    GridCommon = MakeRecorderInfoGrid(
        research, QStringLiteral("GridCommon"), LoadEcgGridRows, 18, QRect(6, 18, 296, LoadEcgGridRows * 18 + 2));
    GridCommon->setColumnWidth(0, 130);
    GridCommon->horizontalHeader()->setStretchLastSection(true);
    GridCommon->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ButtonScreening = new QToolButton(research);
    ButtonScreening->setToolTip(QStringLiteral("Сводка скрининг-диагностики"));
    ButtonScreening->setText(QStringLiteral("S"));
    ButtonScreening->setGeometry(312, 18, 24, 24);
    ButtonAudio = new QToolButton(research);
    ButtonAudio->setToolTip(QStringLiteral("Прослушать звуковую заметку"));
    ButtonAudio->setText(QStringLiteral("▶"));
    ButtonAudio->setGeometry(312, 46, 24, 24);
    ButtonTechno = new QToolButton(research);
    ButtonTechno->setToolTip(QStringLiteral("Технические подробности"));
    ButtonTechno->setText(QStringLiteral("i"));
    ButtonTechno->setGeometry(312, 74, 24, 24);

    auto* params = new TBevelBox(QStringLiteral("Параметры исследования"), this);
    params->setObjectName(QStringLiteral("BevelParams"));
    params->setGeometry(360, 0, 252, loadEcgParamsHeight);
    BevelParams = params;
    MakeLineLabel(QStringLiteral("Кардиостимулятор"), params, 8, 14, 200);
    EditPace = MakeDropDownCombo(
        params, [this] { ReceivePaceDropDown(EditPace); }, [this] { ReceivePaceCloseUp(EditPace); });
    EditPace->setObjectName(QStringLiteral("EditPace"));
    EditPace->setGeometry(8, 30, 236, 21);

    auto* plan = new TBevelBox(this);
    plan->setObjectName(QStringLiteral("BevelPlan"));
    // The right column fills the height of the research box: 60 for the parameters, a gap of 8 and
    // 86 here make 154.
    plan->setGeometry(360, 0, 252, loadEcgResearchHeight - loadEcgParamsHeight - 8);
    BevelPlan = plan;
    MakeLineLabel(QStringLiteral("Фактическое время сна"), plan, 8, 8, 200);
    EditBegSleep = new TDateTimeEdit(plan);
    EditEndSleep = new TDateTimeEdit(plan);
    for (TDateTimeEdit* edit : { EditBegSleep, EditEndSleep }) {
        edit->SetKind(TDateTimeEdit::dtkTime);
        edit->SetFormat(QStringLiteral("HH:mm"));
    }
    EditBegSleep->setGeometry(8, 22, 100, 21);
    EditEndSleep->setGeometry(120, 22, 100, 21);
    MakeLineLabel(QStringLiteral("Качество сна"), plan, 8, 46, 200);
    // The sleep-quality list offers "Не определено" only while it is open.
    auto* quality = new TDropDownCombo(plan);
    quality->setObjectName(QStringLiteral("EditSleepQual"));
    quality->setGeometry(8, 60, 236, 21);
    // The order of the entries is the stored code: takeControls saves the index plus one, so the
    // first entry is 1, the last is 4 and no choice is 0. Reordering or inserting entries would
    // change the meaning of the saved value.
    quality->addItems({ QStringLiteral("Полноценный сон"), QStringLiteral("Беспокойный сон"),
        QStringLiteral("Частые пробуждения"), QStringLiteral("Бессоница") });
    quality->OnDropDown = [this] { EditSleepQualDropDown(); };
    quality->OnCloseUp = [this] { EditSleepQualCloseUp(); };
    EditSleepQual = quality;

    auto* doctors = new TBevelBox(this);
    doctors->setObjectName(QStringLiteral("BevelDoctors"));
    doctors->setGeometry(8, 0, 440, loadEcgDoctorsHeight);
    BevelDoctors = doctors;
    MakeStaffFields(doctors);

    makeOkCancel();
    // Only decideOk enables OK in this code, after a recorder was read.
    ButtonOk->setEnabled(false);

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    // Lookup doesn't exist yet at this first call, which is why LayOut tests it for null.
    LayOut(RecorderCollapseHeights(TRecorderWindowKind::Receive).Expanded);

    connect(ButtonAudio, &QToolButton::clicked, this, [this] { ButtonAudioClick(); });
    connect(ButtonScreening, &QToolButton::clicked, this, [this] { ButtonScreeningClick(); });
    connect(ButtonTechno, &QToolButton::clicked, this, [this] { ButtonTechnoClick(); });
    VoicePlayer.OnEnd = [this] { StopVoiceNote(); };

    // Everything that carries the study waits until a study was read.
    for (QWidget* control : std::initializer_list<QWidget*> { GridCommon, EditPace, ButtonScreening, ButtonAudio,
             ButtonTechno, EditBegSleep, EditEndSleep, EditSleepQual })
        control->setEnabled(false);
    // findChildren also goes down into nested widgets. The loop runs before Lookup is created, so
    // widgets that Lookup adds later aren't disabled by it; its search box and base button are
    // disabled separately below.
    for (QWidget* bevel : { BevelPatient, BevelDoctors })
        for (QWidget* child : bevel->findChildren<QWidget*>())
            child->setEnabled(false);

    Lookup = new TPatientLookup(
        TRecorderWindowKind::Receive, this, toolBar, BevelPatient, context.Settings, context.Store);
    // Lookup keeps a plain pointer to the object this window owns. readRecorder therefore refills
    // that object in place; replacing PrepareData by a new object would require setting this
    // pointer again.
    Lookup->PrepareData = PrepareData.get();
    Lookup->FillPatient = [this](const TPatient& patient, const TJournal& journal) { fillControls(patient, journal); };
    Lookup->ExecDatabase = [this](TDatabaseWnd& wnd) { return m_context.Dialogs.ExecModal(wnd); };
    Lookup->LayOut = [this](int height) { LayOut(height); };
    ComboSearch = Lookup->ComboSearch;
    ButtonBase = Lookup->ButtonBase;
    ComboSearch->setEnabled(false);
    ButtonBase->setEnabled(false);

    TimerDevice = new TDeviceTimer(this);
    connect(TimerDevice, &QTimer::timeout, this, [this] { TimerDeviceTimer(); });
    FormCreate();
}

// FormClose has no effect here when done already ran it; it does the release when the window is
// destroyed without having been closed.
TLoadEcgWnd::~TLoadEcgWnd()
{
    // FormDestroy; the placement is stored by the base.
    FormClose();
    ReleaseInputHistory();
    Lookup->ClearFolderItems();
    Lookup->PatientCollapsed = PatientCollapsed;
    Lookup->WriteCollapsed();
}

// Stacks the parts from top to bottom for a given total height; Lookup calls it with another
// height through its LayOut callback. The 20 pixels subtracted are the gaps: 2 above the research
// box, 8 below it and 10 above the status bar. With a height of 483 the panel gets 200, the
// research box starts at 232, the doctors box at 394 and the status bar at 464.
void TLoadEcgWnd::LayOut(int height)
{
    const int panel
        = height - loadEcgToolBarHeight - loadEcgResearchHeight - loadEcgDoctorsHeight - loadEcgStatusHeight - 20;
    PanelPatient->setGeometry(8, loadEcgToolBarHeight, loadEcgWidth - 16, panel);
    BevelPatient->setGeometry(0, 0, loadEcgWidth - 16, panel);
    if (Lookup != nullptr)
        Lookup->ButtonCollapse->move(BevelPatient->width() - 19, 0);
    const int researchTop = PanelPatient->y() + panel + 2;
    BevelResearch->move(BevelResearch->x(), researchTop);
    BevelParams->move(BevelParams->x(), researchTop);
    BevelPlan->move(BevelPlan->x(), BevelParams->y() + BevelParams->height() + 8);
    BevelDoctors->move(BevelDoctors->x(), researchTop + loadEcgResearchHeight + 8);
    PlaceButtons(456, BevelDoctors->y() + 13);
    setFixedSize(loadEcgWidth, height);
    StatusBar->setGeometry(0, height - loadEcgStatusHeight, loadEcgWidth, loadEcgStatusHeight);
}

// Puts the empty window into its starting state. The values set here are placeholders until
// readRecorder overwrites them, and the device search starts last, when the fields it leads to are
// ready.
void TLoadEcgWnd::FormCreate()
{
    restorePlacement();
    Lookup->ReadCollapsed();
    Lookup->ButtonCollapseClick(false);
    PatientCollapsed = Lookup->PatientCollapsed;
    // Creates both cells of each row up front; fillGrid later calls setText on the second cell
    // without testing it for null.
    for (int row = 0; row < LoadEcgGridRows; ++row) {
        GridCommon->setItem(row, 0, new QTableWidgetItem(LoadEcgGridTitles()[std::size_t(row)]));
        GridCommon->setItem(row, 1, new QTableWidgetItem());
    }
    std::vector<TCodedText> paceTypes;
    FillPacingTypes(paceTypes, false);
    // The pacing code travels as the item's data, not as its position: fillGrid finds the entry by
    // this code and takeControls reads it back.
    for (const TCodedText& type : paceTypes)
        EditPace->addItem(QString::fromStdString(type.Text), type.Code);
    EditPace->setCurrentIndex(-1);
    EditBirthday->SetDate(0);
    EditBirthday->SetEnabled(false);
    const TJournalSettings journal = CurrentJournalSettings();
    // The usual sleep times from the settings stand in until the recorder's own are known.
    EditBegSleep->SetTime(journal.BegSleep);
    EditEndSleep->SetTime(journal.EndSleep);
    EditSleepQual->setCurrentIndex(-1);
    Lookup->FillPatientList();
    AttachFormFieldHistories(*this);
    StartDeviceSearch(*TimerDevice, m_dvx, this, m_context.Settings.FastBtInquiry);
}

// The dialog's ways of closing come through here, so the devices are released before the base
// class ends the dialog.
void TLoadEcgWnd::done(int result)
{
    FormClose();
    TFixedDialog::done(result);
}

// Releases what the window holds. It is reached from done and again from the destructor, and the
// flag, set before anything else, makes the second call do nothing. The timer stops before the
// devices are closed so that no tick polls a closed device.
void TLoadEcgWnd::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    TimerDevice->stop();
    if (VoicePlayer.Playing())
        VoicePlayer.Stop();
    StopDeviceConnector();
    m_dvx.DvxCloseDevice();
    if (Oximeter->Loaded())
        Oximeter->OxiCloseDevice();
}

void TLoadEcgWnd::setStatus(const QString& text)
{
    StatusBar->showMessage(text);
}

QString TLoadEcgWnd::StatusText() const
{
    return StatusBar->currentMessage();
}

// One tick of the device search. Until a recorder answers, the tick only shows the search text;
// the first success ends the search for good.
void TLoadEcgWnd::TimerDeviceTimer()
{
    if (m_read || m_closed)
        return;
    QString search;
    if (!DevicePollTick(*TimerDevice, m_dvx, search)) {
        setStatus(search);
        return;
    }
    // Both steps must precede readRecorder, which runs the event loop and opens messages: a tick
    // delivered meanwhile would otherwise start a second read.
    TimerDevice->stop();
    m_read = true;
    readRecorder();
}

// Collects everything the window needs from the recorder, corrects it where the recorder's flags
// demand it, and only then fills the controls. The later steps work on the members set here, so
// corrections to DesktopInfo and CompletionCode have to come before LoadPrepareData and the
// journal's recorder word.
void TLoadEcgWnd::readRecorder()
{
    m_dvx.DvxDeviceInfo(&DeviceInfo);
    setStatus(RecorderStatusText(DeviceInfo, true));
    // Only the status is to show now: a click taken here would act on a half-read recorder.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_dvx.DvxGetDesktop(&DesktopInfo);
    QString status = RecorderStatusText(DeviceInfo, false);
    // The screening summary is asked for only when a recording has a length, and its button is
    // enabled only here, after an error-free read; EnableStudyControls leaves that button alone.
    if (DesktopInfo.DurationMinutes != 0) {
        m_dvx.DvxGetScreening(&ScreeningInfo);
        if (m_dvx.DvxLastError() == 0)
            ButtonScreening->setEnabled(true);
    }
    // Link kind 16 is reading from a memory card, where no supply voltage is asked for. Otherwise
    // the driver's number is in hundredths of a volt: 370 is shown as 3.70.
    if (DeviceInfo.LinkKind == 16) {
        status += QStringLiteral("       Прием данных с карты памяти");
    } else {
        const int power = m_dvx.DvxGetPower();
        if (m_dvx.DvxLastError() == 0 && power > 0)
            status += QString::fromStdString(core::Format("       Напряжение питания: %1.2f В", power * 0.01));
    }
    CompletionCode = std::uint16_t(m_dvx.DvxResearchCode());
    m_dvx.DvxFreezeDevice();
    // An attached oximeter counts only if it holds at least one segment. Then the set-up is marked
    // as having an SpO2 channel and the device is kept alive until OK; an empty one is closed at
    // once.
    if (Oximeter->Loaded() && Oximeter->OxiOpenDevice()) {
        OxiInfo info {};
        Oximeter->ReadInfo(info);
        if (info.SegmentCount > 0) {
            DesktopInfo.Spo2Channel = 1;
            Oximeter->OxiKeepAlive(1);
        } else {
            Oximeter->OxiCloseDevice();
        }
    }
    setStatus(status);
    // An ECG that can't be received is treated as not recorded from here on: the pacing box stays
    // disabled and the download's progress has no ECG share. ButtonOkClick also deletes the
    // downloaded .ecg file on the same flag.
    if (DesktopInfo.EcgNotReceivable != 0) {
        DesktopInfo.EcgRecorded = 0;
        CompletionCode = 0;
    }

    LoadPrepareData(*PrepareData, DeviceInfo, DesktopInfo);
    TJournal& journal = PrepareData->Journal;
    std::vector<std::uint8_t> profile;
    // The encoded header goes into a journal field of fixed size: a longer one is cut off, and a
    // shorter one leaves the remaining bytes as they were.
    EncodeProfileHeader(ProfileHeaderOfDesktop(DesktopInfo, CommonDataFileName(".pfm", false)), profile);
    std::copy_n(profile.begin(), std::min(profile.size(), journal.Profile.size()), journal.Profile.begin());
    // The low half keeps the recorder type and the high half is replaced by the completion code:
    // 0x00010003 with code 2 becomes 0x00020003.
    journal.RecorderWord = (journal.RecorderWord & 0xFFFFu) | (std::uint32_t(CompletionCode) << 16);
    // Preparation data that say "no pacemaker" don't fit a recorded pacemaker channel. The value
    // -1 makes fillGrid show the entry asking for the type.
    if (PrepareData->PacingType == 0 && DesktopInfo.PacemakerChannel != 0)
        PrepareData->PacingType = -1;

    // The order matters: fillGrid sets BadStartTime, which decideOk reads, and decideOk comes last
    // because it may close the window.
    fillControls(PrepareData->Patient, PrepareData->Journal);
    fillGrid();
    EnableStudyControls();
    decideOk();
}

void TLoadEcgWnd::fillControls(const TPatient& patient, const TJournal& journal)
{
    FillPatientFields(patient, journal);
}

void TLoadEcgWnd::fillGrid()
{
    // BadStartTime is an output of this call; ButtonOkClick uses it again to decide whether the
    // start date must be tuned.
    const auto values
        = LoadEcgGridValues(DeviceInfo, DesktopInfo, PrepareData->Journal.InitTime, CompletionCode, BadStartTime);
    for (int row = 0; row < LoadEcgGridRows; ++row)
        GridCommon->item(row, 1)->setText(values[std::size_t(row)]);

    // Codes 0 to 22 are looked up in the list. A code outside that range, or one the list lacks,
    // gets an extra entry carrying -1, so if the selection is left as it is, takeControls stores
    // -1 and not the original code: 30 comes back as -1.
    const int pacing = PrepareData->PacingType;
    const int known = pacing >= 0 && pacing <= 22 ? EditPace->findData(pacing) : -1;
    if (known >= 0) {
        EditPace->setCurrentIndex(known);
    } else {
        EditPace->addItem(QStringLiteral("Есть, уточните тип стимуляции..."), -1);
        EditPace->setCurrentIndex(EditPace->count() - 1);
    }
    EditBegSleep->SetTime(PrepareData->SleepStart);
    EditEndSleep->SetTime(PrepareData->SleepEnd);
    EditSleepQual->setCurrentIndex(-1);
    const TJournal& journal = PrepareData->Journal;
    EditID->setEditText(QString::fromStdString(journal.Identifier));
    EditDoctor->setEditText(QString::fromStdString(journal.Doctor));
    EditDiagnost->setEditText(QString::fromStdString(journal.Diagnost));
    EditAssistant->setEditText(QString::fromStdString(journal.Assistant));
}

// Lifts the lock set by the constructor once a recorder was read. The pacing, voice note and
// technical controls open only if the recorder holds what they need.
void TLoadEcgWnd::EnableStudyControls()
{
    ComboSearch->setEnabled(true);
    ButtonBase->setEnabled(true);
    for (QWidget* bevel : { BevelPatient, BevelDoctors })
        for (QWidget* child : bevel->findChildren<QWidget*>())
            child->setEnabled(true);
    // The birthday frame keeps its box disabled; its fields follow the frame.
    EditBirthday->SetEnabled(true);
    GridCommon->setEnabled(true);
    // Asks for a repaint of the cells, which are drawn in the grid's viewport and not in the grid
    // widget itself.
    GridCommon->viewport()->update();
    EditPace->setEnabled(DesktopInfo.EcgRecorded != 0);
    ButtonAudio->setEnabled(DesktopInfo.VoiceNote != 0);
    ButtonTechno->setEnabled(DesktopInfo.DurationMinutes != 0);
    EditBegSleep->setEnabled(true);
    EditEndSleep->setEnabled(true);
    EditSleepQual->setEnabled(true);
    // The patient fields may be folded away, and a hidden field shouldn't be given the focus.
    if (EditPatient->isVisible() && EditPatient->isEnabled())
        EditPatient->setFocus();
}

// Turns the verdict into the window's state. OK was disabled by the constructor, so doing nothing
// here leaves the study blocked; it opens either on a Yes to the question or directly through
// EnableOk.
void TLoadEcgWnd::decideOk()
{
    const TLoadEcgVerdict verdict = LoadEcgOkDecision(DeviceInfo, DesktopInfo);
    if (!verdict.Text.isEmpty()) {
        const int answer = m_context.Dialogs.ShowMessage(verdict.Text, verdict.Caption, verdict.Kind);
        if (verdict.CloseWindow) {
            // done releases the devices, so nothing after this may use them or enable OK.
            done(2);
            return;
        }
        if (verdict.AskToEnable && answer == kMrYes) {
            ButtonOk->setEnabled(true);
            if (EditPatient->isVisible())
                EditPatient->setFocus();
        }
    }
    if (verdict.EnableOk)
        ButtonOk->setEnabled(true);
    // Testing the button covers both ways of enabling it and spares the user a date warning for a
    // study that can't be received.
    if (ButtonOk->isEnabled() && BadStartTime)
        m_context.Dialogs.ShowMessage(BadStartTimeText(DeviceInfo.LinkKind), QStringLiteral("Предупреждение"), 0);
}

// The counterpart of fillControls and fillGrid: moves the edited values back into PrepareData.
void TLoadEcgWnd::takeControls()
{
    TakePatientFields(PrepareData->Patient, PrepareData->Journal);
    // An empty selection is stored as -1, the same value as the "specify the type" entry.
    PrepareData->PacingType = EditPace->currentIndex() >= 0 ? EditPace->currentData().toInt() : -1;
    PrepareData->SleepStart = EditBegSleep->GetTime();
    PrepareData->SleepEnd = EditEndSleep->GetTime();
    // No selection has index -1 and so becomes 0; the four entries become 1 to 4.
    PrepareData->Journal.SleepQuality = EditSleepQual->currentIndex() + 1;
}

// Checks the device and the input, settles the start date, reserves the study's name, then
// downloads, imports and saves. A return without done keeps the window open so that the user can
// correct something and press OK again; done(2) gives the receive up.
void TLoadEcgWnd::ButtonOkClick()
{
    const QString error = QStringLiteral("Ошибка");
    const QString warning = QStringLiteral("Предупреждение");
    IDialogHost& dialogs = m_context.Dialogs;

    // The window's data describe another recorder by now, so it closes. A pulled card, tested
    // next, can be put back, and there the window stays open.
    if (RecorderSwapped(m_dvx, DeviceInfo)) {
        dialogs.ShowMessage(RecorderSwappedText(), error, 1);
        done(2);
        return;
    }
    if (RecorderCardPulled(m_dvx, DeviceInfo)) {
        dialogs.ShowMessage(RecorderCardPulledText(), error, 1);
        return;
    }
    if (EditPatient->text().trimmed().isEmpty()) {
        dialogs.ShowMessage(QStringLiteral("Введите фамилию пациента"), error, 1);
        EditPatient->setFocus();
        return;
    }
    if (!TPatient::IsValidName(EditPatient->text().toStdString())) {
        dialogs.ShowMessage(QStringLiteral("Некорректная фамилия пациента"), error, 1);
        EditPatient->setFocus();
        return;
    }
    if (LowPowerRefused(m_dvx, dialogs))
        return;
    if (DesktopInfo.StartTimeUnknown != 0 || BadStartTime) {
        TTuneDateWnd tune(m_context.Settings, {}, parentWidget() != nullptr ? parentWidget() : this);
        // When the start contradicts the initialisation time, the dialog begins from the name
        // stamp; when the start is merely unknown, it begins from the recorded value.
        tune.StartTime = BadStartTime ? SYSTEMTIME(DesktopInfo.NameStamp) : SYSTEMTIME(DesktopInfo.StudyStart);
        tune.NoClock = DeviceInfo.NoClock != 0;
        const int result = dialogs.ExecModal(tune);
        // Result 2 goes back to the window with nothing changed, result 1 takes the entered date,
        // and any other result continues with the recorder's own.
        if (result == 2)
            return;
        if (result == 1) {
            DesktopInfo.StudyStart = tune.StartTime;
            TDateTime start = 0;
            // ApplyReceivedStudy allows no start before the initialisation time. Moving that time
            // back keeps the user's choice: with initialisation at 10:00 and a chosen start of
            // 09:30, both become 09:30.
            if (core::TrySystemTimeToDateTime(tune.StartTime, start) && start < PrepareData->Journal.InitTime)
                PrepareData->Journal.InitTime = start;
        }
    }
    // Has to run before the name is made and the study is filled, because both work from
    // PrepareData.
    takeControls();

    const std::string name = PrepareData->MakeStudyName(DesktopInfo);
    const std::string dataFolder = WithTrailingDelimiter(StudyDataFolder(m_context.Settings));
    // The recorder keeps its recording: a study that another program has open is received later,
    // rather than written under that program.
    std::string refused;
    // The hook is optional; without it the receive goes on unreserved. An empty reason stands for
    // a study open in another copy of the program, and any other text is shown as the cause.
    if (ReserveStudy && !ReserveStudy(dataFolder + name + ".rsh", refused)) {
        dialogs.ShowMessage(refused.empty()
                ? QStringLiteral("Исследование %1 открыто в другой копии программы. Закройте его там и "
                                 "повторите прием данных.")
                      .arg(QString::fromStdString(name))
                : QStringLiteral("Исследование %1 не может быть принято: %2. Данные остаются в регистраторе; "
                                 "устраните причину и повторите прием данных.")
                      .arg(QString::fromStdString(name), QString::fromStdString(refused)),
            error, 1);
        done(2);
        return;
    }
    if (loadWndExists(dataFolder + name + ".rsh")
        && dialogs.ShowMessage(
               QStringLiteral("Данное исследование уже существует в базе данных. Перезаписать?"), warning, 3)
            != kMrYes) {
        done(2);
        return;
    }
    const std::string folder = LoadEcgDownloadFolder(m_context.Settings.ImagePath, dataFolder, GetTempFolder());
    const std::string path = folder + name;

    IProgress& progress = m_context.Progress;
    // The progress interface may have another implementation; then the pointer is null and the
    // flag, which is set back after the receive, is skipped.
    auto* progressWnd = dynamic_cast<TProgressWnd*>(&progress);
    progress.Open("Прием данных из монитора", 1, 2);
    if (progressWnd != nullptr)
        progressWnd->GenericQuestion = true;
    // The load callback has no access to the window and reads these flags instead, so they must be
    // set before the load. The voice note flag needs clearing because ButtonAudioClick sets it and
    // leaves it on.
    TRecorderProgressFlags& flags = RecorderProgressFlags();
    flags.ProgressHasEcg = DesktopInfo.EcgRecorded != 0;
    flags.ProgressHasBp = DesktopInfo.OscillometricBp != 0 || DesktopInfo.AuscultatoryBp != 0;
    flags.ProgressVoiceNote = false;

    bool attempted = false;
    {
        // The scope covers the oximeter load as well, since that callback takes its progress from
        // the same run record.
        TLoadEcgRunScope run(progress, dialogs, m_dvx);
        m_dvx.DvxLoadSignals(m_context.Settings.LoadSignals);
        // The driver takes a writable character pointer; a copy keeps `path` intact for the file
        // names built from it below.
        std::string target = path;
        m_dvx.DvxLoadData(target.data(), &TLoadEcgWnd::LoadProgressCallback);
        // Read at once, because the event table call that follows has a last error of its own.
        const int loadError = m_dvx.DvxLastError();

        TdvxEvent events[64] {};
        m_dvx.DvxEventTable(events);
        if (m_dvx.DvxLastError() == 0)
            AddEventMarks(PrepareData->Journal, events);
        m_dvx.DvxFreezeDevice();

        // A cancelled download is neither imported nor saved: `attempted` stays false and the
        // window ends with 2, but the clean-up below still runs.
        if (!progress.Cancelled()) {
            attempted = true;
            // An oximeter file left by an earlier receive under this name is moved aside or
            // deleted first, so that it can't be taken for part of the new study.
            const std::string oxi = path + ".oxi";
            if (loadWndExists(oxi)) {
                if (m_context.Settings.BackupCopy)
                    MakeBackupCopy(oxi);
                else
                    loadWndRemove(oxi);
            }
            if (Oximeter->Loaded() && Oximeter->OxiDeviceOnline()) {
                Oximeter->OxiKeepAlive(0);
                LoadOximeterData(oxi);
            }
            if (DesktopInfo.EcgNotReceivable != 0)
                loadWndRemove(path + ".ecg");

            TResearch& study = m_context.Study;
            // Tries the downloaded files in turn, and only -3 moves on to the next. If .ecg gives
            // -3 and .ad gives 0, the loop ends with the .ad study; any other error also ends it
            // and is reported below.
            for (const char* extension : { ".ecg", ".ad", ".bpm" }) {
                OpenFile(study, path + extension, loadEcgImportMode);
                if (study.LastError != -3)
                    break;
            }
            if (study.LastError == 0) {
                ApplyReceivedStudy(study, *PrepareData, DeviceInfo, DesktopInfo);
                progress.BeginStep("Сохранение файлов исследования", 10, 1);
                study.Save(true, false);
                StudySaved = study.LastError == 0;
            }
            // LastError is by now the result of the save if the import succeeded, else that of the
            // import, so one message serves both.
            const QString message = ReceiveResultMessage(study.LastError, loadError);
            if (!message.isEmpty())
                dialogs.ShowMessage(message, error, 1);
        }
    }

    CleanDownloadFolder(folder, name, m_context.Settings.ImageSave, m_context.Settings.BackupCopy);
    progress.Finish();
    if (progressWnd != nullptr)
        progressWnd->GenericQuestion = false;
    QCoreApplication::processEvents();
    // The result 1 says that an import was tried, even one that failed; StudySaved tells whether
    // the study was really stored.
    done(attempted ? 1 : 2);
}

// Called by the driver during a load; returning false asks it to stop. Only some kinds begin a new
// step, while the percentage goes to the step in progress.
bool TLoadEcgWnd::LoadProgressCallback(int kind, int percent)
{
    const TLoadEcgRun run = g_loadEcgRun;
    if (run.Progress == nullptr)
        return true;
    const TRecorderProgressFlags& flags = RecorderProgressFlags();
    QString caption;
    int share = 0;
    if (LoadProgressStep(kind, flags.ProgressHasEcg, flags.ProgressHasBp, flags.ProgressVoiceNote, caption, share))
        run.Progress->BeginStep(caption.toStdString(), share, 1);
    run.Progress->SetStepProgress(percent);
    // Tested before the driver's error, so a user who has cancelled isn't asked whether to go on.
    if (run.Progress->Cancelled())
        return false;
    const QString question = LoadProgressQuestion(kind, run.Dvx != nullptr ? run.Dvx->DvxLastError() : 0);
    if (question.isEmpty())
        return true;
    // Only a Yes continues after an error; without a dialog host the load stops.
    return run.Dialogs != nullptr && run.Dialogs->ShowMessage(question, QStringLiteral("Ошибка"), 3) == kMrYes;
}

bool TLoadEcgWnd::OxiLoadProgressCallback(std::int32_t segment, std::int32_t percent)
{
    IProgress* progress = g_loadEcgRun.Progress;
    if (progress == nullptr)
        return true;
    progress->BeginStep(OxiLoadStepCaption(segment).toStdString(), 100, 1);
    progress->SetStepProgress(percent);
    return !progress->Cancelled();
}

// Loads the segments belonging to the study into one file. If every segment starts within the
// recording, the whole memory is loaded without asking; otherwise the user picks, with the fitting
// ones already ticked.
void TLoadEcgWnd::LoadOximeterData(const std::string& file)
{
    TOximeter& oxi = *Oximeter;
    if (!oxi.Loaded())
        return;
    OxiInfo info {};
    oxi.ReadInfo(info);
    if (info.SegmentCount == 0 || oxi.LastError() != 0)
        return;
    TOxiPickerWnd picker(m_context.Settings, parentWidget() != nullptr ? parentWidget() : this);
    const std::vector<OxiSegment> segments = oxi.ReadSegments(info.SegmentCount);
    // This is the start after ButtonOkClick may have replaced it by the tuned date, so the
    // segments are compared with the corrected time.
    const SYSTEMTIME studyStart = DesktopInfo.StudyStart;
    const int studySeconds = DesktopInfo.DurationMinutes * 60;
    bool allInside = true;
    for (const OxiSegment& segment : segments) {
        const SYSTEMTIME start = segment.Start;
        // A recording of 1440 minutes, for example, gives a period of 86400 seconds from the
        // study's start.
        const bool ticked = IsTimeWithin(start, studyStart, studySeconds);
        picker.AddSegment(start, segment.LengthSeconds, ticked);
        allInside = allInside && ticked;
    }
    std::string target = file;
    bool loaded = false;
    if (allInside) {
        oxi.OxiLoadData(target.data(), &TLoadEcgWnd::OxiLoadProgressCallback);
        loaded = true;
    } else {
        // The device has to stay awake while the user decides; the mode is switched off again
        // before loading, as it is in ButtonOkClick.
        oxi.OxiKeepAlive(1);
        picker.SetStudyPeriod(studyStart, studySeconds);
        const int result = m_context.Dialogs.ExecModal(picker);
        oxi.OxiKeepAlive(0);
        if (result == 1) {
            // Rows were added in the order of the segments, so the row number is also the segment
            // number the library expects.
            for (int row = 0; row < int(segments.size()); ++row) {
                if (!picker.IsSegmentChecked(row))
                    continue;
                oxi.OxiLoadSegment(row, target.data(), &TLoadEcgWnd::OxiLoadProgressCallback);
                loaded = true;
                if (oxi.LastError() != 0)
                    break;
            }
            // The header is changed only after an error-free load and only if the user edited a
            // time; the library's own start stays otherwise.
            if (picker.SegmentTimeEdited && loaded && oxi.LastError() == 0) {
                SYSTEMTIME start {};
                picker.GetSegmentStart(start);
                PatchOximeterStart(file, start);
            }
        }
    }
    // Declining the picker, or ticking nothing, loads nothing and so shows no message.
    if (loaded) {
        const QString message = OxiLoadErrorText(oxi.LastError());
        if (!message.isEmpty())
            m_context.Dialogs.ShowMessage(message, QStringLiteral("Ошибка"), 1);
    }
}

// Depends on the player's current state, so it must be asked after playback was started or
// stopped.
QString TLoadEcgWnd::audioHint() const
{
    return VoicePlayer.Playing() ? QStringLiteral("Остановить прослушивание")
                                 : QStringLiteral("Прослушать звуковую заметку");
}

// Works as a switch: a click during playback stops it, otherwise the note is downloaded to a
// temporary file and played.
void TLoadEcgWnd::ButtonAudioClick()
{
    if (VoicePlayer.Playing()) {
        StopVoiceNote();
        return;
    }
    // A unique name of its own in the program's private temporary folder, so that no other
    // process can race the download for it.
    const std::string note = MakeTempFileName("wav", ".wav");
    if (note.empty())
        return;
    // Makes the shared load callback describe its step as a voice note rather than as study data.
    RecorderProgressFlags().ProgressVoiceNote = true;
    // From a memory card the note is loaded without a progress window, and the driver gets no
    // callback.
    const bool withProgress = DeviceInfo.LinkKind != 16;
    IProgress& progress = m_context.Progress;
    if (withProgress)
        progress.Open("Прием данных из монитора", 0, 2);
    {
        TLoadEcgRunScope run(progress, m_context.Dialogs, m_dvx);
        std::string target = note;
        m_dvx.DvxLoadAudioNote(target.data(), withProgress ? &TLoadEcgWnd::LoadProgressCallback : nullptr);
    }
    progress.Finish();
    QCoreApplication::processEvents();
    if (m_dvx.DvxLastError() == 0 && VoicePlayer.Play(note)) {
        // The note goes when its playback stops.
        VoicePlayer.DeleteOnce = true;
        ButtonAudio->setText(QStringLiteral("■"));
    } else {
        // A note that failed to load or play has no playback whose end would delete it, so it is
        // deleted here.
        loadWndRemove(note);
    }
    ButtonAudio->setToolTip(audioHint());
}

// Reached both from the button and from the player's OnEnd, so the button returns to its starting
// look either way.
void TLoadEcgWnd::StopVoiceNote()
{
    VoicePlayer.Stop();
    ButtonAudio->setText(QStringLiteral("▶"));
    ButtonAudio->setToolTip(audioHint());
}

void TLoadEcgWnd::ButtonScreeningClick()
{
    TScreeningWnd wnd(m_context.Settings, parentWidget() != nullptr ? parentWidget() : this);
    // The dialog only borrows the window's data; it is modal and local to this method, so the
    // pointer outlives it.
    wnd.Screening = &ScreeningInfo;
    // The recorder's study is not the open one: the set-up's rate and the recorder's ADC.
    wnd.SampleRate = DesktopInfo.EcgRate;
    // A recorder that reports 0 bits leaves the dialog's own default in place.
    if (DeviceInfo.AdcBits != 0)
        wnd.AdcBits = DeviceInfo.AdcBits;
    // Centred across this window and a quarter of its height down: at y = 100 with a height of
    // 600, the dialog opens at 260.
    wnd.move(x() + (width() - wnd.width()) / 2, y() + height() / 4 + 10);
    m_context.Dialogs.ExecModal(wnd);
}

void TLoadEcgWnd::ButtonTechnoClick()
{
    TTechnoWnd wnd(m_context.Settings, nullptr, parentWidget() != nullptr ? parentWidget() : this);
    wnd.DeviceInfo = &DeviceInfo;
    wnd.DesktopInfo = &DesktopInfo;
    m_context.Dialogs.ExecModal(wnd);
}

// The entry is appended as the fifth, so the indexes of the four real answers don't shift while
// the list is open.
void TLoadEcgWnd::EditSleepQualDropDown()
{
    EditSleepQual->addItem(QStringLiteral("Не определено"));
}

// Turns the temporary entry into "no selection" and takes it out of the list, so takeControls
// never sees its index.
void TLoadEcgWnd::EditSleepQualCloseUp()
{
    const int index = EditSleepQual->findText(QStringLiteral("Не определено"));
    if (index < 0)
        return;
    // Must precede the removal: Qt moves the selection to a neighbouring entry when the current
    // one is removed, which would store 4 instead of 0.
    if (EditSleepQual->currentIndex() == index)
        EditSleepQual->setCurrentIndex(-1);
    EditSleepQual->removeItem(index);
}
