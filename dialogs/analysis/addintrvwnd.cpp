/*
 * Lets the user type the begin and end of an extra analysis interval and appends it to the
 * caller's list. A change in either edit re-evaluates Ok from both times, and Ok leaves the
 * duplicate check and the append to AppendNewInterval. The dialog closes with 1 unless the list
 * already holds the interval.
 */
#include "dialogs/analysis/addintrvwnd.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "widgets/controls/bevelbox.h"
#include "widgets/controls/datetimeedit.h"
#include "dialogs/analysis/addintrvmodel.h"
#include "widgets/kit/messagewnd.h"
#include "foundation/appsettings.h"
#include "widgets/kit/controlutils.h"

namespace {

constexpr int kAddIntrvWndWidth = 239;
constexpr int kAddIntrvWndHeight = 100;

// Half the primary screen's height in pixels, 540 for a height of 1080, or -1 when Qt reports no
// screen.
int halfScreenHeight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().height() / 2 : -1;
}

} // namespace

TAddIntrvWnd::TAddIntrvWnd(TAppSettings& settings, QWidget* owner)
    : TFixedDialog(settings, QStringLiteral("AddIntrvWnd"), QStringLiteral("Дополнительный интервал"),
        QSize(kAddIntrvWndWidth, kAddIntrvWndHeight), owner)
{
    makeOkCancel();
    auto* bevelBox = new TBevelBox(this);
    auto* labelInterval = new QLabel(QStringLiteral("Дополнительный интервал для анализа"), this);
    auto* labelDash = new QLabel(QStringLiteral("—"), bevelBox);
    labelDash->setAlignment(Qt::AlignCenter);
    // Runs over the addresses of the two members, because the loop assigns the pointers
    // themselves.
    for (TDateTimeEdit** edit : { &EditTimeBeg, &EditTimeEnd }) {
        *edit = new TDateTimeEdit(bevelBox);
        (*edit)->SetKind(TDateTimeEdit::dtkTime);
        (*edit)->SetTime(core::Date()); // 00:00:00
        // Connected after SetTime, so filling the first edit cannot run the handler while
        // EditTimeEnd is still null.
        connect(*edit, &TDateTimeEdit::OnChange, this, [this] { EditTimesChange(); });
    }
    EditTimeBeg->setObjectName(QStringLiteral("EditTimeBeg"));
    EditTimeEnd->setObjectName(QStringLiteral("EditTimeEnd"));
    // Both edits start at midnight, so the times are equal and Ok has to start disabled.
    ButtonOk->setEnabled(false);

    bevelBox->setGeometry(8, 8, 223, 52);
    labelInterval->setGeometry(9, 12, 228, 14);
    EditTimeBeg->setGeometry(10, 23, 90, 21);
    labelDash->setGeometry(100, 23, 23, 21);
    EditTimeEnd->setGeometry(123, 23, 90, 21);
    PlaceButtons(41, 70);
    restorePlacement();
}

void TAddIntrvWnd::EditTimesChange()
{
    ButtonOk->setEnabled(IntervalTimesDiffer(GetTimeEditValue(EditTimeBeg), GetTimeEditValue(EditTimeEnd)));
}

void TAddIntrvWnd::ButtonOkClick()
{
    // The append happens inside the condition: false means a duplicate and an unchanged list, true
    // means the interval has already been added.
    if (Intervals != nullptr
        && !AppendNewInterval(*Intervals, GetTimeEditValue(EditTimeBeg), GetTimeEditValue(EditTimeEnd))) {
        ShowMessageWnd(QStringLiteral("Указанный интервал уже существует в списке интервалов"),
            QStringLiteral("Ошибка"), 1, halfScreenHeight());
        // Returning without done keeps the dialog open with both times in place for correction.
        return;
    }
    done(1);
}
