/*
 * Drives the dialog that prepares a connected recorder for a new study. A timer polls the device
 * link, and the first tick that finds a recorder online reads its device record and set-up, fits
 * the controls to what it offers and decides whether the preparation may go on. Once the user has
 * filled in the patient, leads, pacing and extra signals, the OK handler builds one set-up record
 * from the controls, writes it to the recorder, saves the preparation file and shows the summary.
 * DeviceInfo and DesktopInfo carry the recorder's state between these steps, so the data controls
 * stay disabled until the read has happened.
 */
#include "recorder/initecgwnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QToolButton>
#include <QToolTip>

#include "core/codepage.h"
#include "core/format.h"
#include "dialogs/common/dateframe.h"
#include "dialogs/studybase/databasewnd.h"
#include "foundation/appsettings.h"
#include "gui/hinttext.h"
#include "gui/qtext.h"
#include "recorder/clearmonwnd.h"
#include "recorder/customexwnd.h"
#include "recorder/dvxbinding.h"
#include "recorder/extrasignalchooser.h"
#include "recorder/initecgmodel.h"
#include "recorder/patientlookup.h"
#include "recorder/regnotewnd.h"
#include "study/his/gdtexchange.h"
#include "study/recordingjournal/prepare.h"
#include "study/research/studytexts.h"
#include "widgets/controls/balloon.h"
#include "widgets/controls/bevelbox.h"
#include "widgets/controls/datetimeedit.h"
#include "widgets/controls/numericedit.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/inputhistory.h"
#include "widgets/kit/messagewnd.h"
#include "widgets/kit/textfit.h"

namespace {

constexpr int initWndWidth = 620; // the form's width where its texts fit in it
constexpr int initToolBarHeight = 30;
constexpr int initStatusHeight = 19;
constexpr int initResearchHeight = 60;
constexpr int initDoctorsHeight = 60;

// Used both as a list entry and as a marker: ecgChosen compares the lead combo's text with it, so
// the text shown and the text tested have to come from this one constant.
const char* const initPaceUnavailable = "Недоступно";
const char* const initPacePrompt = "Уточните тип стимуляции...";

TDateTimeEdit* initTimeEdit(QWidget* parent, const char* name, const QRect& rect)
{
    auto* edit = MakeNamedControl<TDateTimeEdit>(parent, name, rect);
    edit->SetKind(TDateTimeEdit::dtkTime);
    edit->SetDateMode(TDateTimeEdit::dmUpDown);
    return edit;
}

// The constructor measures this text to reserve room for the clock and each tick displays it, so
// both must use the same format.
QString initNowText()
{
    return gui::Qs(core::FormatDateTime("ddddd tt", core::Now()));
}

// The serial text of a device record, up to its terminator.
std::string initSerial(const TdvxDeviceInfo& device)
{
    // The length is bounded by the array, because a serial number that fills the whole field
    // leaves no room for a terminator.
    return std::string(device.SerialNumber, strnlen(device.SerialNumber, sizeof device.SerialNumber));
}

} // namespace

// Builds the controls at provisional positions, then fills the lists, measures and lays out,
// disables what needs a recorder, and starts the device search last. The search must stay last
// because the tick handler works with nearly everything created before it.
TInitEcgWnd::TInitEcgWnd(const TPageContext& context, IDvx& dvx, QWidget* parent)
    : TFixedDialog(context.Settings, QStringLiteral("InitEcgWnd"), QStringLiteral("Инициализация монитора"),
        QSize(initWndWidth, 391), parent)
    , m_context(context)
    , m_dvx(dvx)
{
    ToolBar = new QWidget(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setGeometry(0, 0, initWndWidth, initToolBarHeight);

    PanelPatient = new QWidget(this);
    PanelPatient->setObjectName(QStringLiteral("PanelPatient"));
    BevelPatient = new TBevelBox(QStringLiteral("Данные пациента"), PanelPatient);
    BevelPatient->setObjectName(QStringLiteral("BevelPatient"));
    BevelPatient->setGeometry(0, 0, initWndWidth - 16, 200);
    MakePatientFields(BevelPatient);

    BevelResearch = new TBevelBox(QStringLiteral("Основные параметры исследования"), this);
    BevelResearch->setObjectName(QStringLiteral("BevelResearch"));
    BevelResearch->setGeometry(8, 0, 344, initResearchHeight);
    // Without mouse tracking Qt reports moves only while a button is held down; eventFilter needs
    // the plain moves to show its hints.
    BevelResearch->setMouseTracking(true);
    BevelResearch->installEventFilter(this);
    EcgLabel = MakeLineLabel(QStringLiteral("Регистрация ЭКГ"), BevelResearch, 8, 14, 120);
    ComboEcg = MakeNamedCombo(BevelResearch, "ComboEcg", QRect(8, 30, 120, 21), false);
    SleepLabel = MakeLineLabel(QStringLiteral("Планируемое время сна"), BevelResearch, 134, 14, 130);
    EditBegSleep = initTimeEdit(BevelResearch, "EditBegSleep", QRect(134, 30, 56, 21));
    EditEndSleep = initTimeEdit(BevelResearch, "EditEndSleep", QRect(192, 30, 56, 21));
    ButtonOptions = new QPushButton(QStringLiteral("Дополнительно..."), BevelResearch);
    ButtonOptions->setGeometry(254, 29, 82, 23);
    ButtonOptions->setObjectName(QStringLiteral("ButtonOptions"));
    ButtonOptions->setEnabled(false);
    connect(ButtonOptions, &QPushButton::clicked, this, [this] { ButtonOptionsClick(); });

    BevelParams = new TBevelBox(QStringLiteral("Дополнительные параметры"), this);
    BevelParams->setObjectName(QStringLiteral("BevelParams"));
    BevelParams->setGeometry(360, 0, 252, initResearchHeight);
    CheckPace = new QCheckBox(QStringLiteral("Кардиостимулятор"), BevelParams);
    CheckPace->setObjectName(QStringLiteral("CheckPace"));
    CheckPace->setGeometry(8, 14, 110, 19);
    // The two callbacks take the placeholder row out while the list is open and put it back when
    // it closes, so the user picks among real pacing types only.
    ComboPace = MakeDropDownCombo(
        BevelParams, [this] { ComboPaceDropDown(); }, [this] { ComboPaceCloseUp(); });
    ComboPace->setObjectName(QStringLiteral("ComboPace"));
    ComboPace->setGeometry(118, 13, 126, 21);
    CheckBonus = new QCheckBox(QStringLiteral("Другие исследования"), BevelParams);
    CheckBonus->setObjectName(QStringLiteral("CheckBonus"));
    CheckBonus->setGeometry(8, 36, 110, 19);
    Bonus = new TExtraSignalChooser(BevelParams);
    Bonus->setObjectName(QStringLiteral("Bonus"));
    Bonus->setGeometry(118, 35, 126, 21);
    // The chooser asks through a callback, so it gets the lead choice as it stands at that moment
    // and not a copy taken at construction.
    Bonus->EcgChosen = [this] { return ecgChosen(); };
    // The clicked signal comes from the user's action, not from setChecked, so code that changes
    // these boxes itself must call the handler too, as ButtonOptionsClick does.
    connect(CheckPace, &QCheckBox::clicked, this, [this] { CheckPaceClick(); });
    connect(CheckBonus, &QCheckBox::clicked, this, [this] { CheckBonusClick(); });

    BevelDoctors = new TBevelBox(this);
    BevelDoctors->setObjectName(QStringLiteral("BevelDoctors"));
    BevelDoctors->setGeometry(8, 0, 440, initDoctorsHeight);
    MakeStaffFields(BevelDoctors);

    makeOkCancel(ButtonOk, ButtonCancel, [this] { ButtonOkClick(); });
    // Stays off until TimerDeviceTimer has read a recorder and its verdict allows the preparation.
    ButtonOk->setEnabled(false);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setMouseTracking(true);
    StatusBar->installEventFilter(this);
    StatusPanel0 = new QLabel(StatusBar);
    StatusPanel1 = new QLabel(StatusBar);
    StatusPanel1->setAlignment(Qt::AlignCenter);
    // The search and the recorder's name take the line; the clock keeps the room its text needs.
    StatusBar->addWidget(StatusPanel0, 1);
    StatusBar->addWidget(StatusPanel1);

    ButtonHIS = new QToolButton(ToolBar);
    ButtonHIS->setObjectName(QStringLiteral("ButtonHIS"));
    ButtonHIS->setText(QStringLiteral("ГИС"));
    ButtonHIS->setEnabled(false);
    ButtonHIS->setToolTip(ShortHint(QStringLiteral("Вставить данные пациента из ГИС|")));
    connect(ButtonHIS, &QToolButton::clicked, this, [this] { ButtonHISClick(); });
    Balloon = new TBalloonControl(this);
    Balloon->Title = QStringLiteral("Госпитальная информационная система");
    Balloon->BalloonType = TBalloonType::blnInfo;
    Balloon->Duration = 10;
    Balloon->Position = TBalloonPosition::blnArrowBottomRight;
    Balloon->Control = ToolBar;

    Lookup = new TPatientLookup(TRecorderWindowKind::Init, this, ToolBar, BevelPatient, m_settings, m_context.Store);
    // A patient loaded through the lookup replaces what a hospital request filled in. The flag is
    // dropped so that OK does not delete a request this study no longer answers.
    Lookup->FillPatient = [this](const TPatient& patient, const TJournal& journal) {
        FillPatientControls(patient, journal);
        HisRequestTaken = false;
    };
    Lookup->LayOut = [this](int height) { LayOut(height); };
    Lookup->ExecDatabase = [this](TDatabaseWnd& wnd) { return m_context.Dialogs.ExecModal(wnd); };
    connect(Lookup->ButtonNew, &QToolButton::clicked, this, [this] { ButtonNewClick(); });
    // The hospital button takes the place where the path label began, and the label moves 34
    // pixels to the right. Its width then ends it 4 pixels before the form's edge: (hisLeft + 34)
    // + (620 - hisLeft - 38) = 616.
    const int hisLeft = Lookup->LabelPath->x();
    ButtonHIS->setGeometry(hisLeft, 3, 30, 24);
    Lookup->LabelPath->setGeometry(hisLeft + 34, 4, initWndWidth - hisLeft - 38, 22);

    // FormCreate, in its order.
    Lookup->ReadCollapsed();
    StatusPanel1->setMinimumWidth(StatusPanel1->fontMetrics().horizontalAdvance(initNowText()) + 16);
    Bonus->Refresh();
    std::vector<TCodedText> pacing;
    FillPacingTypes(pacing, false);
    // Each row carries its pacing code as item data. Code must look rows up by that data and not
    // by position, since row 0 is removed and inserted again as the list opens and closes.
    for (const TCodedText& type : pacing)
        ComboPace->addItem(gui::Qs(type.Text), type.Code);
    // Has to follow the filling of ComboPace, because the widths are taken from the rows present
    // in the list.
    layOutStudyBoxes();
    EditBirthday->SetDate(0);
    EditBirthday->SetEnabled(false);
    // A fresh preparation supplies the default sleep times, so the form shows the same defaults
    // that the preparation itself starts with.
    const TPrepare sleep;
    EditBegSleep->SetTime(sleep.SleepStart);
    EditEndSleep->SetTime(sleep.SleepEnd);
    Lookup->FillPatientList();
    AttachFormFieldHistories(*this);
    // Data entry waits for a recorder; ApplyDeviceInfo enables these two groups again.
    for (QWidget* box : { static_cast<QWidget*>(BevelPatient), static_cast<QWidget*>(BevelDoctors) })
        EnableChildControls(box, false);
    for (QWidget* control :
        { static_cast<QWidget*>(ComboEcg), static_cast<QWidget*>(EditBegSleep), static_cast<QWidget*>(EditEndSleep),
            static_cast<QWidget*>(CheckPace), static_cast<QWidget*>(ComboPace), static_cast<QWidget*>(CheckBonus) })
        control->setEnabled(false);
    Lookup->ButtonCollapseClick(false);
    // The options window is given this form's parent, not this form, so Qt's child clean-up here
    // would not reach it; the destructor deletes it explicitly.
    CustomEx = new TCustomExWnd(m_context, parent);
    ClearMemory = [this](const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup) {
        // The recorder is open already: the clear window works on copies of what was read.
        TClearMonWnd clear(m_context, m_dvx, parentWidget());
        clear.EmbeddedMode = true;
        clear.DeviceInfo = device;
        clear.DesktopInfo = setup;
        return m_context.Dialogs.ExecModal(clear);
    };
    // The handler is connected before the search starts, so that no early tick is lost.
    connect(&TimerDevice, &QTimer::timeout, this, [this] { TimerDeviceTimer(); });
    StartDeviceSearch(TimerDevice, m_dvx, this, m_settings.FastBtInquiry);
}

TInitEcgWnd::~TInitEcgWnd()
{
    // The device is closed before the connector is stopped. FormClose does nothing if closeEvent
    // has already run it.
    FormClose();
    StopDeviceConnector();
    delete CustomEx;
    Lookup->ClearFolderItems();
    ReleaseInputHistory();
    Lookup->WriteCollapsed();
}

// Places the controls from left to right, each one starting from the right edge of its neighbour.
// It only computes m_width; the form takes that width in LayOut, so a call here has to be followed
// by one there.
void TInitEcgWnd::layOutStudyBoxes()
{
    // Every text whole at the font in use: the controls take the widths their texts need (never
    // less than the form's own), and the form grows past its usual width when they need more.
    QStringList ecgTexts { QString::fromUtf8(initPaceUnavailable) };
    for (int i = 0; i < ComboEcg->count(); ++i)
        ecgTexts << ComboEcg->itemText(i);
    const int ecg = std::max(120, ComboWidthNeeded(ComboEcg, ecgTexts));
    const int time = std::max(56, SpinWidthNeeded(EditBegSleep, QStringLiteral("00:00:00")));
    // The label spans at least both time boxes and the 2-pixel gap between them: with boxes 56
    // wide that is 2 * 56 + 2 = 114.
    const int sleepLabel = std::max(2 * time + 2, SleepLabel->sizeHint().width());
    const int options = std::max(82, ButtonOptions->sizeHint().width());
    EcgLabel->setGeometry(8, 14, std::max(ecg, EcgLabel->sizeHint().width()), 14);
    ComboEcg->setGeometry(8, 30, ecg, 21);
    // QRect::right() is the last pixel inside, so adding 7 leaves a gap of 6. A label at 8 with
    // width 120 has right() 127, and the sleep group starts at 134.
    const int sleepLeft = EcgLabel->geometry().right() + 7;
    SleepLabel->setGeometry(sleepLeft, 14, sleepLabel, 14);
    EditBegSleep->setGeometry(sleepLeft, 30, time, 21);
    EditEndSleep->setGeometry(sleepLeft + time + 2, 30, time, 21);
    ButtonOptions->setGeometry(sleepLeft + sleepLabel + 6, 29, options, 23);
    const int research = std::max({ 344, ButtonOptions->geometry().right() + 9,
        QFontMetrics(BevelResearch->font()).horizontalAdvance(BevelResearch->title()) + 16 });
    BevelResearch->resize(research, initResearchHeight);

    const int check = std::max({ 110, CheckPace->sizeHint().width(), CheckBonus->sizeHint().width() });
    // Both placeholder texts are measured even when the list lacks them, because either may be
    // inserted later and must still fit.
    QStringList paceTexts { QString::fromUtf8(initPacePrompt), QString::fromUtf8(initPaceUnavailable) };
    for (int i = 0; i < ComboPace->count(); ++i)
        paceTexts << ComboPace->itemText(i);
    const int pace = std::max(126, ComboWidthNeeded(ComboPace, paceTexts));
    CheckPace->setGeometry(8, 14, check, 19);
    CheckBonus->setGeometry(8, 36, check, 19);
    ComboPace->setGeometry(8 + check, 13, pace, 21);
    Bonus->setGeometry(8 + check, 35, pace, 21);
    // At the smallest sizes this is 8 + 110 + 126 + 8 = 252; longer texts or a longer box title
    // widen it.
    const int params = std::max(
        { 252, 8 + check + pace + 8, QFontMetrics(BevelParams->font()).horizontalAdvance(BevelParams->title()) + 16 });
    BevelParams->setGeometry(BevelResearch->geometry().right() + 9, BevelParams->y(), params, initResearchHeight);
    // At the smallest sizes the right box covers 360 to 611, which gives 611 + 9 = 620, the usual
    // form width.
    m_width = std::max(initWndWidth, BevelParams->geometry().right() + 9);
}

void TInitEcgWnd::LayOut(int height)
{
    // The patient box gets what the fixed strips leave over. The 20 covers the gaps: 2 above the
    // study boxes, 8 above the doctors' box and 10 above the status bar. A height of 391 gives 391
    // - 30 - 60 - 60 - 19 - 20 = 202.
    const int panel = height - initToolBarHeight - initResearchHeight - initDoctorsHeight - initStatusHeight - 20;
    PanelPatient->setGeometry(8, initToolBarHeight, m_width - 16, panel);
    BevelPatient->setGeometry(0, 0, m_width - 16, panel);
    Lookup->ButtonCollapse->move(BevelPatient->width() - 19, 0);
    const int researchTop = PanelPatient->y() + panel + 2;
    BevelResearch->move(BevelResearch->x(), researchTop);
    BevelParams->move(BevelParams->x(), researchTop);
    BevelDoctors->move(BevelDoctors->x(), researchTop + initResearchHeight + 8);
    const int buttonsTop = BevelDoctors->y() + 13;
    // Both buttons are placed from the right edge, 6 pixels apart and with a margin of 8, so they
    // follow the form when it grows.
    ButtonOk->setGeometry(m_width - 164, buttonsTop, 75, 25);
    ButtonCancel->setGeometry(m_width - 83, buttonsTop, 75, 25);
    ToolBar->resize(m_width, initToolBarHeight);
    Lookup->LabelPath->resize(std::max(40, m_width - Lookup->LabelPath->x() - 4), Lookup->LabelPath->height());
    Lookup->UpdatePathLabel(); // the folder shortened to the label's new width
    setFixedSize(m_width, height);
    StatusBar->setGeometry(0, height - initStatusHeight, m_width, initStatusHeight);
}

int TInitEcgWnd::message(const QString& text, int kind)
{
    return m_context.Dialogs.ShowMessage(
        text, kind == 1 ? QStringLiteral("Ошибка") : QStringLiteral("Предупреждение"), kind);
}

void TInitEcgWnd::cancelForm()
{
    // The timer stops before the dialog ends, so no further tick starts work on a form that is
    // closing.
    TimerDevice.stop();
    done(2);
}

// One poll of the link. While no recorder is online it only shows the search text and the clock;
// the first online tick reads the recorder and settles what the form allows, and later ones just
// keep the clock going.
void TInitEcgWnd::TimerDeviceTimer()
{
    QString search;
    const bool online = DevicePollTick(TimerDevice, m_dvx, search);
    StatusPanel1->setText(initNowText());
    if (!online) {
        StatusPanel0->setText(search);
        return;
    }
    if (DeviceRead)
        return;
    // Set before the device calls and before events are processed. Ticks can arrive while
    // processEvents or a message box runs an event loop, and they would otherwise start a second
    // read.
    DeviceRead = true;

    m_dvx.DvxDeviceInfo(&DeviceInfo);
    StatusPanel0->setText(RecorderStatusText(DeviceInfo, true));
    // Lets the status text be painted before the next device call, while clicks and keys stay
    // queued so the user cannot act on a half-read recorder.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    m_dvx.DvxGetDesktop(&DesktopInfo);
    QString text = RecorderStatusText(DeviceInfo, false);
    // For link kind 16 the line names a memory card and the power query is skipped. Otherwise the
    // power text is added only if the query left no error.
    if (DeviceInfo.LinkKind == 16) {
        text += QStringLiteral("       Инициализация карты памяти");
    } else {
        const int power = m_dvx.DvxGetPower();
        if (m_dvx.DvxLastError() == 0)
            text += InitPowerText(power);
    }
    bool memoryFull = m_dvx.DvxMemoryFull();
    // DvxLastError has to be asked right after the call it concerns. If the memory query failed, a
    // nonzero duration in the set-up counts as a full memory.
    if (m_dvx.DvxLastError() != 0)
        memoryFull = DesktopInfo.DurationMinutes > 0;
    // Clears bits 1 and 2 in the form's copy of the record, so 0x0007 becomes 0x0001. This comes
    // before ApplyDeviceInfo and the verdict, so both see the reduced flags.
    if (m_dvx.DvxAusMethodLocked())
        DeviceInfo.BpFlags = static_cast<std::uint16_t>(DeviceInfo.BpFlags & ~0x0006);
    m_dvx.DvxFreezeDevice();
    StatusPanel0->setText(text);
    // The controls are prepared before the verdict because the UnboundCard and Ecg outcomes leave
    // the form open for editing.
    ApplyDeviceInfo();

    const TInitVerdict verdict = InitVerdict(DeviceInfo, DesktopInfo);
    switch (verdict) {
    case TInitVerdict::NoInitialisation:
        message(InitVerdictText(verdict, DeviceInfo), 0);
        cancelForm();
        return;
    // This outcome warns but still allows OK, and it returns before the full-memory step below.
    case TInitVerdict::UnboundCard:
        message(InitVerdictText(verdict, DeviceInfo), 0);
        ButtonOk->setEnabled(true);
        return;
    case TInitVerdict::NoCard:
    case TInitVerdict::NotEcg:
        message(InitVerdictText(verdict, DeviceInfo), 1);
        cancelForm();
        return;
    case TInitVerdict::Ecg:
        break;
    }
    ButtonOk->setEnabled(true);
    if (memoryFull) {
        const TdvxDeviceInfo device = DeviceInfo;
        const TdvxDesktopInfo setup = DesktopInfo;
        // An empty ClearMemory counts as result 2 and so cancels the form; only result 1 lets the
        // preparation go on.
        if ((ClearMemory ? ClearMemory(device, setup) : 2) != 1) {
            ButtonOk->setEnabled(false);
            cancelForm();
        }
    }
}

// Turns the device record into control states. The order matters: first what is enabled, then the
// click handlers that derive dependent states, then the lists, whose content depends on whether
// their control is enabled.
void TInitEcgWnd::ApplyDeviceInfo()
{
    Lookup->ComboSearch->setEnabled(true);
    Lookup->ButtonNew->setEnabled(true);
    Lookup->ButtonBase->setEnabled(true);
    const std::uint8_t request = GdtReadRequest(GdtSettings());
    // Requests outside this range leave the button off. The text below names the two ECG kinds
    // explicitly and treats the remaining value as blood pressure.
    ButtonHIS->setEnabled(request >= GdtRequestBp && request <= GdtRequestEcgBp);
    if (ButtonHIS->isEnabled()) {
        const QString what = request == GdtRequestEcgBp ? QStringLiteral("бифункционального исследования")
            : request == GdtRequestEcg ? QStringLiteral("холтеровского мониторирования ЭКГ")
                                       : QStringLiteral("суточного мониторирования АД");
        Balloon->SetText({ QStringLiteral("Поступил запрос от ГИС на проведение ") + what });
        // The middle of the button's lower edge in screen coordinates; for the 30 by 24 button
        // that is the local point (15, 24).
        const QPoint tip = ButtonHIS->mapToGlobal(QPoint(ButtonHIS->width() / 2, ButtonHIS->height()));
        Balloon->PixelCoordinateX = tip.x();
        Balloon->PixelCoordinateY = tip.y();
        Balloon->ShowPixelBalloon();
    }
    EnableChildControls(BevelPatient, true);
    EnableChildControls(BevelDoctors, true);
    EditBirthday->SetEnabled(true);

    const bool ecg = InitEcgCapable(DeviceInfo);
    ComboEcg->setEnabled(ecg);
    CheckPace->setEnabled(ecg && DeviceInfo.PacemakerDetector != 0);
    CheckBonus->setEnabled(ecg
        && (DeviceInfo.RheogramChannel != 0 || DeviceInfo.RespirationChannel != 0 || DeviceInfo.MotionChannel != 0
            || DeviceInfo.Spo2Channel != 0));
    // No click has happened, so the handlers are run by hand to bring the pacing list and the
    // extra-signal chooser in line with the check boxes.
    CheckPaceClick();
    CheckBonusClick();
    EditBegSleep->setEnabled(true);
    EditEndSleep->setEnabled(true);

    TCustomExModel& options = CustomEx->Model;
    options.CombinedModes = DeviceInfo.ExtraWithPieces != 0;
    options.RateChoosable = DeviceInfo.AdcRateChoice != 0;
    options.RateMask = DeviceInfo.AdcRates;
    options.PaceRateChoosable = ((DeviceInfo.OptionsB >> 17) & 1) != 0;
    options.PieceAvailable = DeviceInfo.PieceRecording != 0;
    options.ScreeningAvailable = (DeviceInfo.Features99 & 2) != 0;
    options.DisplayAvailable = DeviceInfo.ExpressOnDisplay != 0;
    // GainChoice is a set of bits: bit 0 offers the gain and bit 1 the accelerometer range, so a
    // value of 3 offers both.
    options.GainChoosable = (DeviceInfo.GainChoice & 1) != 0;
    options.AccRangeChoosable = (DeviceInfo.GainChoice & 2) != 0;
    options.LimitAvailable = DeviceInfo.DurationLimitChoice != 0;
    // At least one real choice must exist. CombinedModes and DisplayAvailable are left out, so
    // neither opens the options window on its own.
    ButtonOptions->setEnabled(ecg
        && (options.RateChoosable || options.PaceRateChoosable || options.PieceAvailable || options.ScreeningAvailable
            || options.GainChoosable || options.AccRangeChoosable || options.LimitAvailable));

    {
        // Keeps listeners from reacting to the empty list and the passing index changes between
        // clear and the final selection.
        const QSignalBlocker blocker(ComboEcg);
        ComboEcg->clear();
        if (ComboEcg->isEnabled()) {
            const TInitLeadChoices leads = InitLeadChoices(DeviceInfo);
            ComboEcg->addItems(leads.Items);
            ComboEcg->setCurrentIndex(leads.Selected);
        } else {
            ComboEcg->addItem(QString::fromUtf8(initPaceUnavailable));
            ComboEcg->setCurrentIndex(0);
        }
    }
    // The recorder's lead choices may need a wider list.
    layOutStudyBoxes();
    // Applies the new m_width at the present height, so only the width of the form can change
    // here.
    LayOut(height());
    if (CheckPace->isEnabled()) {
        SelectComboItemByData(ComboPace, 0);
    } else {
        // Without a usable pacemaker detector the list ends with a placeholder of code 0, which is
        // also the pacing type fillPrepare stores while the check box is disabled.
        ComboPace->addItem(QString::fromUtf8(initPaceUnavailable), 0);
        ComboPace->setCurrentIndex(ComboPace->count() - 1);
    }
    if (CheckBonus->isEnabled()) {
        Bonus->Model.SetRecorder(DeviceInfo, ecg);
        Bonus->Refresh();
    }
    if (EditPatient->isEnabled() && EditPatient->isVisible())
        EditPatient->setFocus();
}

// Judges by the text shown: a disabled list, no selection, the entry for no ECG and the
// placeholder all count as not chosen. The wording of that entry in the lead list must therefore
// match the literal here.
bool TInitEcgWnd::ecgChosen() const
{
    return ComboEcg->isEnabled() && ComboEcg->currentIndex() >= 0 && ComboEcg->currentText() != QStringLiteral("Нет")
        && ComboEcg->currentText() != QString::fromUtf8(initPaceUnavailable);
}

void TInitEcgWnd::CheckPaceClick()
{
    ComboPace->setEnabled(CheckPace->isChecked());
    if (ComboPace->currentIndex() == 0) {
        ComboPaceDropDown();
        ComboPaceCloseUp();
    }
}

void TInitEcgWnd::ComboPaceDropDown()
{
    if (ComboPace->count() == 0)
        return;
    // Has to be read before the removal, because Qt then moves the selection to a neighbouring
    // row. The index -1 set below tells ComboPaceCloseUp that nothing has been chosen.
    const bool wasCurrent = ComboPace->currentIndex() == 0;
    ComboPace->removeItem(0);
    if (wasCurrent)
        ComboPace->setCurrentIndex(-1);
}

void TInitEcgWnd::ComboPaceCloseUp()
{
    // The inserted row pushes the others down and the selection moves with its item: a type picked
    // as row 2 of the open list ends as row 3. If nothing was picked, the new row 0 becomes
    // current.
    if (ComboPace->isEnabled())
        ComboPace->insertItem(0, QString::fromUtf8(initPacePrompt), kPacingTypeUnspecified);
    else
        ComboPace->insertItem(0, gui::Qs(PacingTypeName(0)), 0);
    if (ComboPace->currentIndex() < 0)
        ComboPace->setCurrentIndex(0);
}

void TInitEcgWnd::CheckBonusClick()
{
    Bonus->Model.CheckBonusClick(CheckBonus->isChecked(), CustomEx->Model);
    Bonus->Refresh();
}

void TInitEcgWnd::ButtonOptionsClick()
{
    if (m_context.Dialogs.ExecModal(*CustomEx) != 1 || DeviceInfo.ExtraWithPieces != 0)
        return;
    // On a recorder that cannot combine them, a rate of 1000 or piece recording rules out the
    // extra signals. setChecked does not emit clicked, so the handler is called directly to update
    // the model.
    if (CustomEx->Model.AdcRate == 1000 || CustomEx->Model.PieceRecording) {
        CheckBonus->setChecked(false);
        CheckBonusClick();
    }
}

void TInitEcgWnd::FillPatientControls(const TPatient& patient, const TJournal& journal)
{
    FillPatientFields(patient, journal);
}

void TInitEcgWnd::ButtonNewClick()
{
    for (QLineEdit* edit : { EditPatient, EditMedCard, EditAddress, EditPhone, EditInsureNo })
        edit->clear();
    for (QComboBox* combo : { EditPalate, EditDepartment, EditInsurance })
        combo->setEditText(QString());
    EditNote->clear();
    EditSex->setCurrentIndex(-1);
    EditBirthday->SetDate(0);
    EditHeight->SetValue(0);
    EditWeight->SetValue(0);
    Lookup->SelectPrompt();
    if (EditPatient->isEnabled() && EditPatient->isVisible())
        EditPatient->setFocus();
    // The hospital's data has just been cleared, so its request must survive the next OK.
    HisRequestTaken = false;
}

void TInitEcgWnd::ButtonHISClick()
{
    if (Balloon->GetVisible())
        Balloon->Balloon().HideBalloon();
    TPatient patient;
    TJournal journal;
    // A failed import leaves the fields and the request flag as they were.
    if (!GdtImportPatient(GdtSettings(), patient, journal))
        return;
    FillPatientControls(patient, journal);
    HisRequestTaken = true;
}

void TInitEcgWnd::fillPrepare(TPrepare& prepare) const
{
    TakePatientFields(prepare.Patient, prepare.Journal);
    TJournal& journal = prepare.Journal;
    // Replaces only the low 16 bits with the device type: 0x00030000 with type 8 becomes
    // 0x00030008.
    journal.RecorderWord = (journal.RecorderWord & 0xFFFF0000u) | DeviceInfo.DeviceType;
    journal.SerialNumber = core::Cp1251ToUtf8(initSerial(DeviceInfo));
    journal.InitTime = core::Now();
    prepare.SleepStart = GetTimeEditValue(EditBegSleep);
    prepare.SleepEnd = GetTimeEditValue(EditEndSleep);
    // Stores 0 unless pacing is both available and ticked. With no row selected the fallback is
    // the same code that the prompt row carries.
    prepare.PacingType
        = CheckPace->isEnabled() && CheckPace->isChecked() ? GetComboItemData(ComboPace, kPacingTypeUnspecified) : 0;
}

// Checks first, then builds, writes and saves. A swapped recorder closes the form, while a pulled
// card, a bad name, refused power or a failed transfer leaves it open for another try.
void TInitEcgWnd::ButtonOkClick()
{
    TPrepare prepare;
    if (RecorderSwapped(m_dvx, DeviceInfo)) {
        message(RecorderSwappedText(), 1);
        cancelForm();
        return;
    }
    if (RecorderCardPulled(m_dvx, DeviceInfo)) {
        message(RecorderCardPulledText(), 1);
        return;
    }
    const QString name = EditPatient->text().trimmed();
    // The name is trimmed first, so one made of spaces counts as empty and gets the message asking
    // for it.
    if (name.isEmpty() || !TPatient::IsValidName(name.toStdString())) {
        message(name.isEmpty() ? QStringLiteral("Введите фамилию пациента")
                               : QStringLiteral("Некорректная фамилия пациента"),
            1);
        EditPatient->setFocus();
        return;
    }
    if (LowPowerRefused(m_dvx, m_context.Dialogs))
        return;

    fillPrepare(prepare);
    TInitFormState form;
    form.StudyId = EditID->currentText();
    form.PatientText = EditPatient->text();
    form.BirthDate = prepare.Patient.BirthDate;
    form.Sex = prepare.Patient.Sex;
    form.LeadChoice = ComboEcg->currentText();
    form.PacingType = prepare.PacingType;
    // Takes the moment stored in the journal instead of reading the clock again, so the recorder
    // and the preparation file hold the same time.
    form.InitTime = prepare.Journal.InitTime;
    form.BegSleep = prepare.SleepStart;
    form.EndSleep = prepare.SleepEnd;
    // A box that is ticked but disabled counts as off.
    form.BonusChecked = CheckBonus->isEnabled() && CheckBonus->isChecked();
    form.Rheogram = Bonus->Model.Chosen(TExtraSignalsModel::ItemRheogram);
    form.Respiration = Bonus->Model.Chosen(TExtraSignalsModel::ItemRespiration);
    form.Motion = Bonus->Model.Chosen(TExtraSignalsModel::ItemMotion);
    form.Spo2 = Bonus->Model.Chosen(TExtraSignalsModel::ItemSpo2);
    DesktopInfo = BuildInitSetup(form, CustomEx->Model, DeviceInfo);

    // Polling pauses so that no tick talks to the device during the transfer; the failure path
    // starts it again.
    TimerDevice.stop();
    ButtonOk->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_dvx.DvxPutDesktop(&DesktopInfo);
    m_dvx.DvxFreezeDevice();
    // The button and the cursor are restored before the error is examined, so both outcomes leave
    // them in their normal state.
    ButtonOk->setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (m_dvx.DvxLastError() != 0) {
        message(QStringLiteral("Ошибка передачи данных в монитор"), 1);
        TimerDevice.start();
        return;
    }
    // For this type the set-up is read back and its name stamp, if valid, replaces the one sent.
    // This must come before MakeRecorderStudyName, which is given the updated record.
    if (DeviceInfo.DeviceType == 8) {
        TdvxDesktopInfo stored {};
        m_dvx.DvxGetDesktop(&stored);
        const SYSTEMTIME stamp = stored.NameStamp;
        if (core::IsValidSystemTime(stamp))
            DesktopInfo.NameStamp = stored.NameStamp;
        m_dvx.DvxFreezeDevice();
    }
    if (!prepare.SaveToFile(MakeRecorderStudyName(DeviceInfo, DesktopInfo))) {
        // The recorder is prepared all the same; the receipt then falls back on its name fields.
        message(QStringLiteral("Не удалось сохранить данные пациента в папке базы данных.\n"
                               "Монитор подготовлен, но при приеме исследования будут доступны\n"
                               "только фамилия, имя и отчество из монитора"),
            1);
    } else if (HisRequestTaken) {
        // The request is deleted only after the patient's data is on disk; a failed save keeps it
        // available.
        GdtDeleteRequest(GdtSettings());
    }
    {
        // The summary gets pointers to this form's own records. That holds because it runs modally
        // and is destroyed at the end of this block, before the form ends.
        TRegNoteWnd summary(m_context, parentWidget());
        summary.Host = Host;
        summary.DeviceInfo = &DeviceInfo;
        summary.DesktopInfo = &DesktopInfo;
        m_context.Dialogs.ExecModal(summary);
    }
    TimerDevice.start();
    done(1);
}

void TInitEcgWnd::FormClose()
{
    // Both closeEvent and the destructor come here, and the flag makes sure the device is closed
    // once.
    if (m_closed)
        return;
    m_closed = true;
    TimerDevice.stop();
    m_dvx.DvxCloseDevice();
}

void TInitEcgWnd::reject()
{
    // Qt's own reject would end with 0, while callers of this form expect 2 on cancel.
    done(2);
}

void TInitEcgWnd::closeEvent(QCloseEvent* event)
{
    FormClose();
    TFixedDialog::closeEvent(event);
}

bool TInitEcgWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseMove)
        return TFixedDialog::eventFilter(watched, event);
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    QString hint;
    QWidget* target = nullptr;
    if (watched == StatusBar) {
        target = StatusBar;
        // Positions are relative to the status bar, so anything from the clock's left edge onwards
        // gets the clock's hint.
        if (at.x() >= StatusPanel1->x())
            hint = ShortHint(QStringLiteral("Дата и время инициализации монитора|"));
    } else if (watched == BevelResearch && DeviceRead) {
        target = BevelResearch;
        // Explains why the button is off, which makes sense only once a recorder has been read;
        // before that the hint stays unset.
        if (!ButtonOptions->isEnabled() && ButtonOptions->geometry().contains(at))
            hint = ShortHint(QStringLiteral("Недоступно для подключенного монитора|"));
    }
    // The tip is touched only when its text changes. Doing it on each move would keep hiding a
    // hint that is already on display.
    if (target != nullptr && target->toolTip() != hint) {
        QToolTip::hideText();
        target->setToolTip(hint);
    }
    return TFixedDialog::eventFilter(watched, event);
}
