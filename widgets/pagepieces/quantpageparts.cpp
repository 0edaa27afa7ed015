/*
 * Builds the widgets two pages have in common and moves data between them, the settings store and
 * the quantum views. The Make functions create named child widgets under a given parent, which
 * then owns them, and leave connecting signals to the caller. The view functions set a view's
 * fields first and rebuild it afterwards; PaintQuantView later redraws the picture if its size is
 * out of date or it is marked. The last functions read and write column widths and fill the pair
 * view's counts from the ST library.
 */
#include "widgets/pagepieces/quantpageparts.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/appsettings.h"
#include "foundation/datapaths.h"
#include "foundation/profilerecord.h"
#include "foundation/settings.h"
#include "gui/hinttext.h"
#include "render/complex/avgcomplexview.h"
#include "render/complex/pairview.h"
#include "render/trend/trendview.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/slider.h"
#include "widgets/kit/textfit.h"
#include "widgets/pagepieces/quantpages.h"

QToolButton* MakeQuantButton(QWidget* parent, const char* text, const char* hint, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromUtf8(text));
    // The hint is one string holding a short and a long part; the short one becomes the tooltip
    // and the long one the status tip.
    const QString pair = QString::fromUtf8(hint);
    button->setToolTip(ShortHint(pair));
    button->setStatusTip(LongHint(pair));
    button->setAutoRaise(true);
    button->setFixedSize(23, 22);
    return button;
}

// Panel must be set before this call, since the list and both buttons become its children.
void TQuantReportControls::Build(
    const char* listName, const char* addName, const char* addHint, const char* delName, const char* delHint)
{
    List = new QListWidget(Panel);
    List->setObjectName(QString::fromLatin1(listName));
    List->setGeometry(8, 22, 143, 70);
    Add = MakeQuantButton(Panel, "+", addHint, addName);
    Add->move(165, 22);
    Add->setEnabled(false);
    Del = MakeQuantButton(Panel, "−", delHint, delName);
    Del->move(165, 48);
}

void TQuantReportControls::FitPanel()
{
    // At a panel width of 196 the list is 151 wide and ends before x = 159, and the buttons stand
    // at 165, where Build put them. Below 45 the list's width stays at 0 instead of going
    // negative.
    const int width = Panel->width();
    List->resize(std::max(width - 45, 0), List->height());
    Add->move(width - 31, Add->y());
    Del->move(width - 31, Del->y());
}

TTrendParamControls MakeQuantTrendParams(QWidget* panel, int top)
{
    TTrendParamControls c = MakeTrendParamControls(panel, true);
    // The controls are shifted from the places MakeTrendParamControls gave them, so their layout
    // among themselves is kept.
    for (QWidget* control : { static_cast<QWidget*>(c.MeanLabel), static_cast<QWidget*>(c.SecsLabel),
             static_cast<QWidget*>(c.MeanCombo), static_cast<QWidget*>(c.MeanEdit), static_cast<QWidget*>(c.ScaleLabel),
             static_cast<QWidget*>(c.ScaleSlider), static_cast<QWidget*>(c.FixHrtCheck) })
        control->move(control->x(), control->y() + top);
    // The panel's height leaves the check box its classic 17 pixels.
    c.FixHrtCheck->resize(c.FixHrtCheck->sizeHint().width(), 17);
    // Inserting at the front moves the other entries down by one, so the index 3 chosen next
    // counts the new entry and was 2 before it.
    c.MeanCombo->insertItem(0, QStringLiteral("По квантам"));
    c.MeanCombo->setCurrentIndex(3);
    return c;
}

QTableWidget* MakeQuantTextGrid(QWidget* parent, int rows, int columns, const char* name, int rowHeight)
{
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->verticalHeader()->hide();
    // The minimum goes down first, because Qt would otherwise hold the rows at the style's own
    // minimum height when a smaller `rowHeight` is asked for. The horizontal header gets the same
    // so that columns can be narrow.
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid->horizontalHeader()->setMinimumSectionSize(1);
    grid->horizontalHeader()->setFixedHeight(rowHeight + 4);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setWordWrap(false);
    grid->setFrameShape(QFrame::Box);
    return grid;
}

void SetQuantGridRow(QTableWidget* grid, int row, const QStringList& texts)
{
    // Texts beyond the last column are dropped, and columns without a text keep what they show.
    for (int column = 0; column < texts.size() && column < grid->columnCount(); ++column) {
        QTableWidgetItem* item = grid->item(row, column);
        // A cell has no item until one is set; an existing item is reused, so its font and other
        // properties survive the new text.
        if (item == nullptr) {
            item = new QTableWidgetItem;
            grid->setItem(row, column, item);
        }
        item->setText(texts[column]);
    }
}

QTableWidget* MakeCorrGrid(QWidget* parent)
{
    static const char* const rows[] = { "Ось X", "Ось Y", "Корреляция", "Уравнение линейной регрессии", "     Y по X",
        "     X по Y", "Среднее математическое ожидание", "     По оси X", "     По оси Y", "Минимальное значение",
        "     По оси X", "     По оси Y", "Максимальное значение", "     По оси X", "     По оси Y",
        "Среднеквадратичное отклонение", "     По оси X", "     По оси Y" };
    constexpr int count = static_cast<int>(std::size(rows));
    QTableWidget* grid = MakeQuantTextGrid(parent, count, 2, "CorrGrid", 16);
    grid->setHorizontalHeaderLabels({ QStringLiteral("Параметр"), QStringLiteral("Значение") });
    for (int row = 0; row < count; ++row) {
        // Only the first column gets items here; the value cells stay empty until the page fills
        // them.
        auto* item = new QTableWidgetItem(QString::fromUtf8(rows[row]));
        // The section rows (4, 7, 10, 13 and 16 under the heading) head the rows under them.
        if (row == 3 || row == 6 || row == 9 || row == 12 || row == 15) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
        }
        grid->setItem(row, 0, item);
    }
    grid->setColumnWidth(0, 220);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

TQuantPlayerControls MakeQuantPlayerControls(QWidget* parent, const char* selQuantText, const char* selCompText)
{
    // The two check boxes are created without a position, so the caller has to place them.
    TQuantPlayerControls c;
    c.RewindButton = MakeQuantButton(parent, "◀◀", "Перемотка назад|", "RewindButton");
    c.PrevButton = MakeQuantButton(parent, "◀", "Предыдущий квант|", "PrevButton");
    c.StopButton = MakeQuantButton(parent, "■", "Стоп|", "StopButton");
    c.NextButton = MakeQuantButton(parent, "▶", "Следующий квант|", "NextButton");
    c.ForwardButton = MakeQuantButton(parent, "▶▶", "Перемотка вперед|", "ForwardButton");
    // The buttons are 23 pixels wide and step by 25, which puts them at x = 8, 33, 58, 83 and 108
    // with gaps of 2.
    int x = 8;
    for (QToolButton* button : { c.RewindButton, c.PrevButton, c.StopButton, c.NextButton, c.ForwardButton }) {
        button->move(x, 8);
        x += 25;
    }
    // These three can stay pressed, while the previous and next buttons act as single pushes. No
    // button group ties them together here, so the page has to keep their states in step.
    for (QToolButton* button : { c.RewindButton, c.StopButton, c.ForwardButton })
        button->setCheckable(true);
    auto* playLabel = new QLabel(QStringLiteral("Скорость"), parent);
    playLabel->setObjectName(QStringLiteral("PlayLabel"));
    playLabel->move(8, 36);
    c.PlaySlider = new TSlider(Qt::Horizontal, parent);
    c.PlaySlider->setObjectName(QStringLiteral("PlaySlider"));
    c.PlaySlider->setRange(10, 500);
    c.PlaySlider->setValue(255);
    // Without focus the slider does not take the arrow keys from the page.
    c.PlaySlider->setFocusPolicy(Qt::NoFocus);
    c.PlaySlider->setGeometry(60, 32, 120, 22);
    c.SelQuantCheck = new QCheckBox(QString::fromUtf8(selQuantText), parent);
    c.SelQuantCheck->setObjectName(QStringLiteral("SelQuantCheck"));
    c.SelCompCheck = new QCheckBox(QString::fromUtf8(selCompText), parent);
    c.SelCompCheck->setObjectName(QStringLiteral("SelCompCheck"));
    return c;
}

void ApplyQuantViewSettings(TQuantView& view, const TAppSettings& settings)
{
    // Every setting is in place before Rebuild, so the view is rebuilt once from the complete set.
    // The redraw mark is then picked up by the next PaintQuantView.
    view.SetScreenSize(ScreenSizeCm(settings.ScreenSize));
    view.SetGridType(settings.GridType);
    view.SetGridStep(settings.GridStep);
    view.Amplitude = AmplitudeCodeToMm(settings.QuantAmpl);
    view.Speed = SpeedCodeToTenthMm(settings.QuantSpeed);
    view.Rebuild();
    view.NeedsRedraw = true;
}

void PaintQuantView(QPainter& painter, QWidget* box, TQuantView* view, const QColor& empty)
{
    if (view == nullptr) {
        painter.fillRect(box->rect(), empty);
        return;
    }
    // The picture's own size tells whether the box was resized since the last drawing, so no
    // resize handler has to mark the view.
    if (view->Picture.size() != box->size()) {
        view->SetSize(box->width(), box->height());
        view->NeedsRedraw = true;
    }
    if (view->NeedsRedraw)
        view->Redraw();
    painter.drawImage(0, 0, view->Picture);
}

void ResetQuantView(TQuantView& view, const TResearch& study)
{
    const int leads = study.EcgLeadCount();
    // No leads gives 3, two leads give 2, and twelve are cut to 3.
    view.LeadCount = leads > 0 ? std::min(leads, 3) : 3;
    // The study must have a signal by now, as it is read without a check.
    view.AdcBits = study.Signal->AdcBits;
    view.Study = study.TimeBase();
    view.Rebuild();
    view.ResetCaliper();
}

void ReadQuantGridWidths(QTableWidget* grid, TSettingsStore& store, std::string_view name, std::vector<int> defaults)
{
    // The number of defaults sets how many widths are read and applied, so it should match the
    // grid's columns.
    TGridWidths widths(std::move(defaults));
    if (widths.Read(store, name))
        for (int column = 0; column < widths.columnCount(); ++column)
            grid->setColumnWidth(column, widths.columnWidth(column));
    // Widths stored under another font, or narrowed by hand, must not cut the columns' titles.
    FitColumnsToHeaderTexts(grid);
}

bool WriteQuantGridWidths(const QTableWidget* grid, TSettingsStore& store, std::string_view name)
{
    // The zeros only fix the number of columns; the loop replaces each of them.
    TGridWidths widths(std::vector<int>(static_cast<std::size_t>(grid->columnCount()), 0));
    for (int column = 0; column < grid->columnCount(); ++column)
        widths.setColumnWidth(column, grid->columnWidth(column));
    return widths.Write(store, name);
}

int StBrowseDepthOf(const TProfileV27& profile)
{
    const std::int32_t depth = profile.StDepth;
    // A depth of 64 is kept, while 0 or 65 gives 16.
    return depth >= 1 && depth <= 64 ? depth : 16;
}

void FillPairBrowseDepths(TPairView& view, const TRecognize& results, std::int32_t index, int depth, int leads)
{
    const TSegmonApi* library = results.StLibrary;
    const std::int32_t count = results.StQuants.Count();
    for (int lead = 0; lead < 3; ++lead) {
        // The record is made anew for each lead, so a lead that is skipped does not show the
        // counts of the one before.
        TStDeflex counts;
        // With 100 quanta and a depth of 16 the last index looked up is 83, which still has 16
        // quanta after it. The caller must keep `index` at 0 or above.
        if (lead < leads && index < count - depth && library != nullptr && library->StBrowseDepth != nullptr)
            library->StBrowseDepth(&results.StEtalon, results.StQuants.Items() + index, &counts, lead);
        const auto k = static_cast<std::size_t>(lead);
        view.IschaemicElevation[k] = counts.IschaemicElevation;
        view.SignificantElevation[k] = counts.SignificantElevation;
        view.IschaemicDepression[k] = counts.IschaemicDepression;
        view.SignificantDepression[k] = counts.SignificantDepression;
    }
}
