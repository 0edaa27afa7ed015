/*
 * Builds the start-time dialog with fixed geometry and moves the value between StartTime and the
 * edit. FormShow goes from the public fields to the widgets, ButtonOkClick goes back. The
 * constructor already runs FormShow on the default fields, so values the caller sets afterwards
 * appear only once FormShow runs again.
 */
#include "dialogs/studybase/tunedatewnd.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "widgets/controls/bevelbox.h"
#include "widgets/controls/datetimeedit.h"
#include "dialogs/studybase/tunedatemodel.h"
#include "foundation/appsettings.h"

namespace {

constexpr int kTuneDateWndWidth = 410;
constexpr int kTuneDateWndHeight = 139;

} // namespace

// An empty `now` is replaced here, so FormShow can call m_now without testing it.
TTuneDateWnd::TTuneDateWnd(TAppSettings& settings, std::function<TDateTime()> now, QWidget* owner)
    : TFixedDialog(settings, QStringLiteral("TuneDateWnd"), QStringLiteral("Уточните дату и время начала исследования"),
        QSize(kTuneDateWndWidth, kTuneDateWndHeight), owner)
    , m_now(now ? std::move(now) : std::function<TDateTime()>(core::Now))
{
    makeOkCancel();
    auto* bevelBox = new TBevelBox(this);
    auto* icoImage = new QLabel(bevelBox);
    icoImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    LabelNote = new QLabel(bevelBox);
    LabelNote->setWordWrap(true);
    LabelNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* shapeSeparator = new QFrame(bevelBox);
    shapeSeparator->setFrameShape(QFrame::HLine);
    shapeSeparator->setFrameShadow(QFrame::Sunken);
    auto* labelEdit = new QLabel(QStringLiteral("Уточните дату и время начала исследования"), bevelBox);
    EditStartTime = new TDateTimeEdit(bevelBox);
    EditStartTime->setObjectName(QStringLiteral("EditStartTime"));
    // A time field keeps the whole date-time and lets both the date and the time be stepped.
    EditStartTime->SetKind(TDateTimeEdit::dtkTime);
    EditStartTime->SetDateMode(TDateTimeEdit::dmUpDown);
    EditStartTime->SetFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));

    bevelBox->setGeometry(8, 8, 394, 92);
    icoImage->setGeometry(10, 8, 32, 32);
    LabelNote->setGeometry(52, 6, 334, 42);
    shapeSeparator->setGeometry(10, 52, 374, 2);
    labelEdit->setGeometry(10, 62, 238, 21);
    EditStartTime->setGeometry(250, 62, 134, 21);
    PlaceButtons(kTuneDateWndWidth / 2 - 78, 108);
    // FormShow writes to LabelNote and EditStartTime, so both must exist by now. Called from the
    // constructor, it is this class's version that runs, even if a derived class overrides it.
    FormShow();
    restorePlacement();
}

void TTuneDateWnd::FormShow()
{
    LabelNote->setText(QString::fromStdString(TuneDateNote(NoClock)));
    EditStartTime->SetTime(TuneDateShownStart(StartTime, m_now()));
}

void TTuneDateWnd::ButtonOkClick()
{
    SYSTEMTIME start;
    // The conversion goes into a local first, so a failed one leaves StartTime as the caller
    // filled it.
    if (core::DateTimeToSystemTime(EditStartTime->GetTime(), start))
        StartTime = start;
    done(1);
}
