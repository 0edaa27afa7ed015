/*
 * Lists recording segments with a tick for each and offers the start time of the first ticked one
 * for correction. SetStudyPeriod and AddSegment supply the data before the window is shown;
 * FormShow then chooses the note and fills the time field. Later tick changes pass through
 * itemChanged to UpdateSegmentTime, which refills the field and switches the accept button.
 * m_starts and m_ticks run parallel to the list rows, so a row's index serves all three.
 */
#include "recorder/oxipickerwnd.h"

#include <algorithm>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include "core/format.h"
#include "recorder/loadecgmodel.h"
#include "widgets/controls/datetimeedit.h"

namespace {

constexpr int oxiPickerWidth = 420;
constexpr int oxiPickerHeight = 330;

QPixmap oxiPickerIcon(const QWidget& window, QStyle::StandardPixmap icon)
{
    return window.style()->standardIcon(icon).pixmap(32, 32);
}

} // namespace

TOxiPickerWnd::TOxiPickerWnd(TAppSettings& settings, QWidget* parent)
    : TFixedDialog(settings, QStringLiteral("OxiPickerWnd"), QStringLiteral("Обнаружено несколько фрагментов SpO2"),
        QSize(oxiPickerWidth, oxiPickerHeight), parent)
    , StudyPeriodStart(core::Now())
{
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(12, 10, 32, 32);

    LabelNote = new QLabel(this);
    LabelNote->setObjectName(QStringLiteral("LabelNote"));
    LabelNote->setGeometry(56, 8, oxiPickerWidth - 68, 64);
    LabelNote->setWordWrap(true);

    auto* titleRshTime = new QLabel(QStringLiteral("Время выполнения всего исследования: "), this);
    titleRshTime->setGeometry(12, 78, std::max(220, titleRshTime->sizeHint().width()), 17);
    LabelRshTime = new QLabel(this);
    LabelRshTime->setObjectName(QStringLiteral("LabelRshTime"));
    LabelRshTime->setGeometry(12, 96, oxiPickerWidth - 24, 17);

    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setGeometry(12, 118, oxiPickerWidth - 24, 120);
    ListView->setColumnCount(3);
    ListView->setHeaderLabels(
        { QStringLiteral("Выберите"), QStringLiteral("Начало фрагмента"), QStringLiteral("Длительность") });
    ListView->setColumnWidth(0, 108);
    ListView->setColumnWidth(1, 176);
    ListView->setColumnWidth(2, 115);
    ListView->setRootIsDecorated(false);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(ListView, &QTreeWidget::itemChanged, this,
        [this](QTreeWidgetItem* item, int column) { itemChanged(item, column); });

    // The label before the start field as wide as its text at the font in use; the field keeps the
    // width its own text needs, and the form grows when the two need more than its usual width.
    auto* labelSegTime = new QLabel(QStringLiteral("Время начала первого отмеченного фрагмента SpO2:"), this);
    EditSegTime = new TDateTimeEdit(this);
    EditSegTime->setObjectName(QStringLiteral("EditSegTime"));
    EditSegTime->SetFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    EditSegTime->SetDateMode(TDateTimeEdit::dmUpDown);
    // At their least the parts fill the usual width exactly: 12 + 260 + 4 + 132 + 12 = 420. A
    // label that needs 300 pixels makes the form 460 wide.
    const int labelWidth = std::max(260, labelSegTime->sizeHint().width());
    const int editWidth = std::max(oxiPickerWidth - 288, EditSegTime->sizeHint().width());
    const int width = std::max(oxiPickerWidth, 12 + labelWidth + 4 + editWidth + 12);
    labelSegTime->setGeometry(12, 246, labelWidth, 17);
    EditSegTime->setGeometry(12 + labelWidth + 4, 243, editWidth, 21);
    // The controls above were laid out for the usual width, so they are stretched here with the
    // same margins: 68 for the note beside the icon, 24 for the full-width ones.
    if (width > oxiPickerWidth) {
        setFixedSize(width, oxiPickerHeight);
        LabelNote->resize(width - 68, LabelNote->height());
        LabelRshTime->resize(width - 24, LabelRshTime->height());
        ListView->resize(width - 24, ListView->height());
    }
    // Any change of the field sets the flag, which is why UpdateSegmentTime clears it after
    // filling the field itself.
    connect(EditSegTime, &TDateTimeEdit::OnChange, this, [this] { SegmentTimeEdited = true; });

    makeOkCancel();
    ButtonOk->setText(QStringLiteral("Оk"));
    restorePlacement();
}

void TOxiPickerWnd::AddSegment(const SYSTEMTIME& start, int lengthSeconds, bool ticked)
{
    TDateTime at = 0;
    const bool valid = core::TrySystemTimeToDateTime(start, at);
    // A negative length is shown as zero.
    const int seconds = std::max(0, lengthSeconds);
    auto* item = new QTreeWidgetItem;
    item->setText(0, QStringLiteral("Фрагмент ") + QString::number(ListView->topLevelItemCount() + 1));
    item->setText(1, valid ? LoadEcgDateTimeText(at) : QStringLiteral("Неизвестно"));
    // Hours are not wrapped into days: 3725 seconds give 1:02:05 and 90000 give 25:00:00.
    item->setText(
        2, QString::fromStdString(core::Format("%d:%2.2d:%2.2d", seconds / 3600, seconds / 60 % 60, seconds % 60)));
    item->setTextAlignment(1, Qt::AlignCenter);
    item->setTextAlignment(2, Qt::AlignCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // The row has no entry in m_ticks yet, so itemChanged must ignore whatever the list reports
    // while the row is being added.
    m_filling = true;
    item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    ListView->addTopLevelItem(item);
    m_filling = false;
    // An invalid start is still stored, as 0, to keep the indexes in step with the rows;
    // UpdateSegmentTime treats 0 as unknown.
    m_starts.push_back(valid ? at : 0);
    m_ticks.push_back(ticked);
}

void TOxiPickerWnd::SetStudyPeriod(const SYSTEMTIME& start, int seconds)
{
    TDateTime at = 0;
    // With an invalid start the label is emptied and StudyPeriodStart keeps its former value.
    if (!core::TrySystemTimeToDateTime(start, at)) {
        LabelRshTime->clear();
        return;
    }
    StudyPeriodStart = at;
    // TDateTime counts in days, so 43200 seconds add 0.5. The divisor must stay floating point:
    // whole-number division would drop every length below a day.
    LabelRshTime->setText(
        LoadEcgDateTimeText(at) + QStringLiteral(" - ") + LoadEcgDateTimeText(at + seconds / 86400.0));
}

bool TOxiPickerWnd::IsSegmentChecked(int index) const
{
    if (index < 0 || index >= ListView->topLevelItemCount())
        return false;
    return ListView->topLevelItem(index)->checkState(0) == Qt::Checked;
}

void TOxiPickerWnd::GetSegmentStart(SYSTEMTIME& start) const
{
    // Read from the field and not from m_starts, so that the physician's correction is included.
    core::DateTimeToSystemTime(EditSegTime->GetTime(), start);
}

void TOxiPickerWnd::UpdateSegmentTime()
{
    int first = -1;
    for (int row = 0; row < ListView->topLevelItemCount() && first < 0; ++row)
        if (IsSegmentChecked(row))
            first = row;
    if (first >= 0) {
        const TDateTime stored = m_starts[std::size_t(first)];
        int y = 0, m = 0, d = 0;
        // A start that is 0 or does not decode as a date is replaced by the study's start; the
        // decoded parts themselves are not used.
        EditSegTime->SetTime(core::DecodeDate(stored, y, m, d) && stored != 0 ? stored : StudyPeriodStart);
        EditSegTime->setEnabled(true);
    } else {
        EditSegTime->SetTime(StudyPeriodStart);
        EditSegTime->setEnabled(false);
    }
    // This must follow SetTime, or a change reported by the filling would pass for the physician's
    // edit. Each tick change refills the field, so a time typed earlier is replaced even when the
    // first ticked row stays the same.
    SegmentTimeEdited = false;
    ButtonOk->setEnabled(first >= 0);
}

void TOxiPickerWnd::FormShow()
{
    bool anyTicked = false;
    for (int row = 0; row < ListView->topLevelItemCount(); ++row)
        anyTicked = anyTicked || IsSegmentChecked(row);
    m_warning = !anyTicked;
    Image->setPixmap(oxiPickerIcon(*this, anyTicked ? QStyle::SP_MessageBoxInformation : QStyle::SP_MessageBoxWarning));
    if (anyTicked) {
        LabelNote->setText(QStringLiteral(
            "В памяти пульсоксиметра записано несколько фрагментов SpO2. Часть из них не совпадает по времени с "
            "основным исследованием. Проверьте и уточните список фрагментов, относящихся к основному исследованию"));
    } else {
        LabelNote->setText(QStringLiteral(
            "В памяти пульсоксиметра нет результатов, совпадающих по времени с основным исследованием. Неверно "
            "установлены часы в пульсоксиметре? Выберите нужные фрагменты вручную и уточните время начала записи"));
        const QRect note = LabelNote->geometry();
        // The note grows to the left by 4 pixels while its right edge stays: at the usual width x
        // goes from 56 to 52 and the width from 352 to 356, both ending at 408.
        LabelNote->setGeometry(note.x() - 4, note.y(), note.width() + 4, note.height());
    }
    UpdateSegmentTime();
}

void TOxiPickerWnd::itemChanged(QTreeWidgetItem* item, int column)
{
    if (m_filling || column != 0)
        return;
    const int row = ListView->indexOfTopLevelItem(item);
    if (row < 0 || std::size_t(row) >= m_ticks.size())
        return;
    const bool ticked = item->checkState(0) == Qt::Checked;
    // The list reports other changes of an item too; only a tick that differs from the one last
    // seen may refill the time, as a refill discards the physician's edit.
    if (ticked == m_ticks[std::size_t(row)])
        return;
    m_ticks[std::size_t(row)] = ticked;
    UpdateSegmentTime();
}
