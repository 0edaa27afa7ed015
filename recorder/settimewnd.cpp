/*
 * Keeps two editors on the computer's clock while a timer looks for a device, then writes their
 * date and time to it. Each TimerTimer() tick refreshes the editors not yet edited and polls for a
 * recorder, with the oximeter tried when none is ready. The device found is read once, guarded by
 * DeviceRead, and OK is enabled unless the recorder is refused. ButtonOkClick() then turns the
 * editors into one SYSTEMTIME through composeTime() and sends it to the device in use.
 */
#include "recorder/settimewnd.h"

#include <cstring>
#include <span>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

#include "foundation/appsettings.h"
#include "recorder/deviceconnector.h"
#include "recorder/dvxbinding.h"
#include "recorder/localclock.h"
#include "widgets/controls/datetimeedit.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/messagewnd.h"

namespace {

constexpr int setTimeWidth = 300;
constexpr int setTimeHeight = 161;
constexpr int setTimeStatusHeight = 19;

} // namespace

TSetTimeWnd::TSetTimeWnd(const TPageContext& context, IDvx& dvx, QWidget* parent)
    : TSetTimeWnd(context, dvx, TOximeter::DefaultLibraryName, parent)
{
}

TSetTimeWnd::TSetTimeWnd(const TPageContext& context, IDvx& dvx, const std::string& oximeterLibrary, QWidget* parent)
    : TDevicePollWnd(context, dvx, oximeterLibrary, QStringLiteral("SetTimeWnd"),
        QStringLiteral("Установка даты и времени"), QSize(setTimeWidth, setTimeHeight - setTimeStatusHeight), parent)
    , Clock([] { return core::Now(); })
    , SetLocalTime([](const SYSTEMTIME& time) { ::SetLocalTime(time); })
{
    auto* dateLabel = MakeNamedControl<QLabel>(this, "DateLabel", QRect(16, 12, 130, 16));
    dateLabel->setText(QStringLiteral("Текущая дата"));
    DateEdit = MakeNamedControl<TDateTimeEdit>(this, "DateEdit", QRect(16, 30, 125, 22));
    DateEdit->SetKind(TDateTimeEdit::dtkDate);
    DateEdit->SetDateMode(TDateTimeEdit::dmUpDown);
    auto* timeLabel = MakeNamedControl<QLabel>(this, "TimeLabel", QRect(159, 12, 125, 16));
    timeLabel->setText(QStringLiteral("Текущее время"));
    TimeEdit = MakeNamedControl<TDateTimeEdit>(this, "TimeEdit", QRect(159, 30, 125, 22));
    TimeEdit->SetKind(TDateTimeEdit::dtkTime);
    PcTimeCheck = MakeNamedControl<QCheckBox>(this, "PcTimeCheck", QRect(16, 62, 268, 19));
    PcTimeCheck->setText(QStringLiteral("Скорректировать время компьютера"));

    makeOkCancel();
    ButtonOk->setEnabled(false);
    // The base was given 161 - 19 = 142 pixels of height; the remaining 19 belong to the status
    // bar, which starts at y 142.
    setFixedSize(setTimeWidth, setTimeHeight);
    makeStatusBar(setTimeHeight - setTimeStatusHeight, setTimeWidth, setTimeStatusHeight);

    // FormCreate.
    restorePlacement();
    // One reading serves both editors; two readings around midnight could pair the old date with
    // the new time.
    const TDateTime now = Clock();
    DateEdit->SetTime(now);
    TimeEdit->SetTime(now);
    // Only the user's changes announce themselves, so the clock following never counts as an edit.
    connect(DateEdit, &TDateTimeEdit::OnChange, this, [this] { DateEdited = true; });
    connect(TimeEdit, &TDateTimeEdit::OnChange, this, [this] { TimeEdited = true; });
    StartDeviceSearch(*Timer, m_dvx, this, m_context.Settings.FastBtInquiry);
}

TSetTimeWnd::~TSetTimeWnd()
{
    // FormDestroy; the placement is stored by the base.
    StopDeviceConnector();
}

void TSetTimeWnd::TimerTimer()
{
    if (Timer->interval() != 1000)
        Timer->setInterval(1000);
    const TDateTime now = Clock();
    // Each editor stops following on its own: with only the time edited, the date still changes at
    // midnight.
    if (!DateEdited)
        DateEdit->SetTime(now);
    if (!TimeEdited)
        TimeEdit->SetTime(now);
    QString status;
    // False means no recorder to read at this tick; the status text is shown only if the oximeter
    // cannot be opened either.
    if (!DevicePollTick(*Timer, m_dvx, status)) {
        if (Oximeter->Loaded() && Oximeter->OxiOpenDevice()) {
            if (!DeviceRead)
                readOximeter();
        } else {
            setStatus(status);
        }
        return;
    }
    if (!DeviceRead)
        readRecorder();
}

void TSetTimeWnd::readOximeter()
{
    DeviceRead = true;
    takeOximeter(true);
    enableOk();
}

void TSetTimeWnd::readRecorder()
{
    // Set before the dialog below can let timer events through, so a tick arriving meanwhile does
    // not read again or ask twice.
    DeviceRead = true;
    const bool full = readRecorderRecords();
    m_dvx.DvxFreezeDevice();

    QString refusal;
    // The first ground that applies is the one shown, and any of them closes the window with 2.
    if (DeviceInfo.LinkKind == 16)
        refusal = QStringLiteral("К компьютеру подключена карта памяти. Извлеките карту из\nкартридера и повторно "
                                 "запустите установку даты и времени");
    else if (DeviceInfo.NoClock != 0)
        refusal = QStringLiteral("В подключенном мониторе нет возможности установки даты и времени");
    else if (full)
        refusal = QStringLiteral(
            "В памяти монитора содержатся результаты исследования.\nПеред установкой времени очистите память монитора");
    if (refusal.isEmpty()) {
        enableOk();
        return;
    }
    m_context.Dialogs.ShowMessage(refusal, QStringLiteral("Предупреждение"), 0);
    done(2);
}

SYSTEMTIME TSetTimeWnd::composeTime()
{
    // TimeEdit holds a full date and time, so giving it DateEdit's date makes its GetTime() the
    // combined moment.
    TimeEdit->SetDate(DateEdit->GetDate());
    SYSTEMTIME time;
    core::DateTimeToSystemTime(TimeEdit->GetTime(), time);
    // An empty std::function throws when called, so a cleared SetLocalTime has to be tested for.
    if (PcTimeCheck->isChecked() && SetLocalTime)
        SetLocalTime(time);
    return time;
}

void TSetTimeWnd::ButtonOkClick()
{
    const QString failed = QStringLiteral("Ошибка установки даты и времени");
    if (oximeterOnline()) {
        finishOximeter(
            [this] {
                SYSTEMTIME time = composeTime();
                Oximeter->OxiSetTime(&time);
            },
            failed);
        return;
    }
    // On refusal neither clock has been set yet, because composeTime() runs only further down.
    if (!recorderMayWrite())
        return;
    ButtonOk->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SYSTEMTIME time = composeTime();
    m_dvx.DvxSetTime(&time);
    QApplication::restoreOverrideCursor();
    closeWith(m_dvx.DvxLastError() == 0, failed);
}
