/*
 * Offers the ECG fragments found beside a chosen file and turns the user's answer into a changed
 * fragment list. The free functions make the row texts, the joined length, the question and the
 * list changes, so they work without a window. The window fills its rows from the caller's list,
 * recomputes the question and the button states after each change of a check mark, and edits that
 * list only on "Да" or "Нет". Row i of the view stands for item i of the list, and the check marks
 * are matched to the items by that index alone.
 */
#include "dialogs/studybase/importpickwnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "widgets/controls/bevelbox.h"
#include "widgets/controls/fontdefence.h"
#include "widgets/kit/formsetup.h"
#include "widgets/kit/messagewnd.h"
#include "foundation/appsettings.h"
#include "foundation/textutils.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/placement.h"
#include "core/format.h"
#include "study/signal/timebase.h"
#include "formats/signalview.h"

namespace {

// The current row's background: red 200, green 230, blue 255.
const QColor kCurrentRowColour(200, 230, 255);

// Grid lines between the cells, as the list of the other windows shows them.
class TGridLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cell goes first: its background would otherwise cover the lines.
        QStyledItemDelegate::paint(painter, option, index);
        // The painter is shared by the cells, so the pen must not stay changed for the next one.
        painter->save();
        painter->setPen(QColor(208, 208, 208));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

std::string durationText(std::int64_t seconds)
{
    // Samples are counted in 32 bits. The limit is an integer division rounded down, so the
    // product never exceeds INT32_MAX; a negative length shows as zero.
    const std::int64_t samples
        = std::clamp<std::int64_t>(seconds, 0, INT32_MAX / kSamplesPerSecond) * kSamplesPerSecond;
    return SamplesToTimeText(static_cast<std::int32_t>(samples));
}

} // namespace

TImportPickRow ImportPickRowTexts(const TImportPickItem& item)
{
    return { item.FileName, item.Patient, core::FormatDateTime("ddddd tt", item.Start), durationText(item.Length) };
}

void GetPluralEndings(std::int32_t count, std::string& adjective, std::string& noun)
{
    // The endings complete the stems of the question: 1 gives "отмеченный фрагмент", 3 "отмеченных
    // фрагмента", 5 "отмеченных фрагментов".
    adjective = RussianPlural(count, "й", "х", "х");
    noun = RussianPlural(count, "", "а", "ов");
}

// Fragments starting at 10:00 and 11:00 of one day, the second 600 seconds long, give 3600 + 600 =
// 4200. The first one's own length plays no part, so a gap between fragments counts as study time.
std::int64_t JoinedLengthSeconds(const std::vector<TImportPickItem>& items, const std::vector<bool>& checked)
{
    TDateTime first = 0;
    TDateTime last = 0;
    std::int64_t lastLength = 0;
    bool haveFirst = false;
    // Stops at the shorter of the two, so an item without a mark counts as unchecked.
    for (std::size_t i = 0; i < items.size() && i < checked.size(); ++i) {
        if (!checked[i])
            continue;
        // A start without a date cannot begin the joined study.
        if (!haveFirst && std::trunc(items[i].Start) != 0) {
            first = items[i].Start;
            haveFirst = true;
        }
        // Overwritten by each checked row, so the last in list order wins, not the latest in time.
        last = items[i].Start;
        lastLength = items[i].Length;
    }
    // The times are doubles counted in days, and near present dates their rounding can make a
    // whole second come out up to about 6e-7 short. The 1e-6 keeps floor from dropping that
    // second: 3599.9999995 still gives 3600.
    const auto between = static_cast<std::int64_t>(std::floor(std::fabs(last - first) * 86400.0 + 1e-6));
    return between + lastLength;
}

std::string ImportPickQuestion(std::int32_t count, std::int64_t seconds)
{
    std::string adjective;
    std::string noun;
    GetPluralEndings(count, adjective, noun);
    return "Объединить " + std::to_string(count) + " отмеченны" + adjective + " фрагмент" + noun
        + " ЭКГ в одно исследование продолжительностью " + durationText(seconds) + "?";
}

void KeepCheckedFragments(std::vector<TImportPickItem>& items, const std::vector<bool>& checked)
{
    std::vector<TImportPickItem> kept;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Items past the end of the marks are dropped like unchecked ones.
        if (i < checked.size() && checked[i]) {
            kept.push_back(std::move(items[i]));
            kept.back().Selected = true;
        }
    }
    // The checked items were moved from, so the old list must be replaced and not read again.
    items = std::move(kept);
}

void DropAllFragments(std::vector<TImportPickItem>& items)
{
    items.clear();
}

TImportPickWnd::TImportPickWnd(std::vector<TImportPickItem>* fragments, std::int32_t current, QWidget* parent)
    // Without an object name: the window opens centred every time, its place is not kept.
    : TFixedDialog(
        AppSettings(), QString(), QStringLiteral("Обнаружено несколько фрагментов ЭКГ"), QSize(544, 325), parent)
    , Fragments(fragments)
    , CurrentIndex(current)
{
    auto* beveBox = new TBevelBox(this);
    beveBox->setGeometry(8, 9, 528, 276);
    auto* image = new QLabel(beveBox);
    image->setGeometry(9, 7, 32, 32);
    image->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* labelNote = new QLabel(QStringLiteral("В папке с выбранным файлом обнаружено несколько фрагментов ЭКГ, "
                                                "предположительно относящихся к тому же исследованию, что и выбранный "
                                                "Вами файл"),
        beveBox);
    labelNote->setGeometry(49, 9, 469, 28);
    labelNote->setWordWrap(true);
    labelNote->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    ListView = new QTreeWidget(beveBox);
    ListView->setGeometry(10, 47, 508, 198);
    ListView->setRootIsDecorated(false);
    ListView->setUniformRowHeights(true);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setColumnCount(4);
    ListView->setHeaderLabels({ QStringLiteral("Файл"), QStringLiteral("Пациент"), QStringLiteral("Начало фрагмента"),
        QStringLiteral("Длина") });
    ListView->header()->setSectionsClickable(false);
    ListView->header()->setSectionsMovable(false);
    const int widths[] = { 200, 110, 120, 74 };
    for (int c = 0; c < 4; ++c)
        ListView->setColumnWidth(c, widths[c]);
    // A view does not own its delegate; the list as parent deletes it.
    ListView->setItemDelegate(new TGridLineDelegate(ListView));
    // The chosen row keeps its pale blue also while it is the selected one.
    QPalette pal = ListView->palette();
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        pal.setColor(group, QPalette::Highlight, kCurrentRowColour);
        // Text keeps its normal colour on the pale background, where the usual light highlight
        // text could be hard to read.
        pal.setColor(group, QPalette::HighlightedText, pal.color(group, QPalette::Text));
    }
    ListView->setPalette(pal);

    LabelAsk = new QLabel(beveBox);
    LabelAsk->setGeometry(9, 252, 510, 15);

    ButtonYes = new QPushButton(QStringLiteral("Да"), this);
    ButtonYes->setGeometry(300, 293, 75, 25);
    ButtonYes->setDefault(true);
    ButtonNo = new QPushButton(QStringLiteral("Нет"), this);
    ButtonNo->setGeometry(381, 293, 75, 25);
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    ButtonCancel->setGeometry(461, 293, 75, 25);
    connect(ButtonYes, &QPushButton::clicked, this, [this] {
        // The list is changed before the window closes, so the caller finds it ready when exec
        // returns.
        ButtonYesClick();
        done(ResultAnswered);
    });
    connect(ButtonNo, &QPushButton::clicked, this, [this] {
        ButtonNoClick();
        done(ResultAnswered);
    });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(ResultCancel); });

    // Filled before itemChanged is connected: each text and check mark set here would otherwise
    // recompute the question over a half-filled list. The single call after connecting sets the
    // first question and button states.
    fillList();
    connect(ListView, &QTreeWidget::itemChanged, this, [this] { listViewChange(); });
    listViewChange();

    restorePlacement();
}

TImportPickWnd::~TImportPickWnd() = default;

void TImportPickWnd::fillList()
{
    ListView->clear();
    if (Fragments == nullptr)
        return;
    for (std::size_t i = 0; i < Fragments->size(); ++i) {
        const TImportPickItem& fragment = (*Fragments)[i];
        const TImportPickRow row = ImportPickRowTexts(fragment);
        // Built on the view, the item is appended as the next top-level row, which keeps rows and
        // fragments parallel.
        auto* item = new QTreeWidgetItem(ListView);
        item->setText(0, QString::fromStdString(row.FileName));
        item->setText(1, QString::fromStdString(row.Patient));
        item->setText(2, QString::fromStdString(row.Start));
        item->setText(3, QString::fromStdString(row.Length));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // The mark sits in column 0, where CheckedRows reads it.
        item->setCheckState(0, fragment.Selected ? Qt::Checked : Qt::Unchecked);
        if (static_cast<std::int32_t>(i) == CurrentIndex)
            for (int c = 0; c < 4; ++c)
                item->setBackground(c, kCurrentRowColour);
    }
    // With -1 or an index past the end no row is made current.
    if (CurrentIndex >= 0 && CurrentIndex < ListView->topLevelItemCount()) {
        QTreeWidgetItem* current = ListView->topLevelItem(CurrentIndex);
        ListView->setCurrentItem(current);
        ListView->scrollToItem(current);
    }
}

std::vector<bool> TImportPickWnd::CheckedRows() const
{
    std::vector<bool> checked;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i)
        checked.push_back(ListView->topLevelItem(i)->checkState(0) == Qt::Checked);
    return checked;
}

void TImportPickWnd::listViewChange()
{
    const std::vector<bool> checked = CheckedRows();
    const auto count = static_cast<std::int32_t>(std::count(checked.begin(), checked.end(), true));
    // With nothing checked this is 0, and both answers are disabled below; "Отмена" stays
    // available.
    const std::int64_t seconds = Fragments != nullptr ? JoinedLengthSeconds(*Fragments, checked) : 0;
    LabelAsk->setText(QString::fromStdString(ImportPickQuestion(count, seconds)));
    ButtonYes->setEnabled(count > 0);
    ButtonNo->setEnabled(count > 0);
}

void TImportPickWnd::ButtonYesClick()
{
    // The view is not refilled afterwards, so its marks no longer match the shortened list. A
    // second call would pair them with the wrong items; the button therefore closes the window
    // right after this.
    if (Fragments != nullptr)
        KeepCheckedFragments(*Fragments, CheckedRows());
}

void TImportPickWnd::ButtonNoClick()
{
    if (Fragments != nullptr)
        DropAllFragments(*Fragments);
}

bool PickImportFragments(std::vector<TImportPickItem>& items, std::int32_t picked)
{
    // The window works on the caller's list itself, which outlives it here, so no result has to be
    // copied back.
    TImportPickWnd window(&items, picked, nullptr);
    StayAboveActiveWindow(window);
    // The close box and Escape reject the window: a cancel like "Отмена".
    return window.exec() == TImportPickWnd::ResultAnswered;
}
