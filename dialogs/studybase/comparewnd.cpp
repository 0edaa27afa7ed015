/*
 * Shows the comparison records as a table in a dialog and offers a print preview of the same
 * table. FormShow does the main work in a fixed order: the model fills Results, Grid builds its
 * text table from them, and the widget and then the window are sized to that table. The table
 * widget holds no cell texts; each cell is painted by drawCell straight from Grid.Table, which the
 * preview also reads, so Grid must stay built while either is in use. StudyFiles and the fragment
 * bounds have to be set before FormShow runs, whether it is called directly by
 * TCompareWindowOpener or through the first show event.
 */
#include "dialogs/studybase/comparewnd.h"

#include <algorithm>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>

#include "widgets/controls/bevelbox.h"
#include "widgets/controls/classicpaint.h"
#include "dialogs/common/drawngrid.h"
#include "widgets/kit/formsetup.h"
#include "foundation/colortable.h"
#include "gui/paint/colormath.h"
#include "widgets/kit/controlutils.h"
#include "gui/paint/drawutils.h"
#include "reports/forms/compare/comparereport.h"
#include "study/patient/patient.h"
#include "study/research/research.h"

namespace {

// Widths and heights here are those of the cell alone; kDrawnGridLine is added wherever a size is
// handed to the table widget.
constexpr int kDefaultColumnWidth = 120;
constexpr int kRowHeight = 15;
constexpr int kHeaderHeight = 34;
constexpr int kMaxRows = 18;
const QColor kReferenceColumn(200, 230, 255);
const QColor kNegative(255, 0, 0);
const QColor kPositive(0, 0, 255);
// An en dash, not the keyboard hyphen. drawCell looks for exactly this character, so a negative
// difference written with a hyphen would be drawn in the positive colour.
const QString kNegativeMark = QStringLiteral("–");

} // namespace

TCompareWnd::TCompareWnd(const TPageContext& context, QWidget* parent)
    : TCompareWnd(context,
        std::make_unique<TCompareModel>(context.Study, context.Defaults, context.Settings, context.Libraries), parent)
{
}

TCompareWnd::TCompareWnd(const TPageContext& context, std::unique_ptr<TCompareModel> model, QWidget* parent)
    : QDialog(parent)
    , Messages(ProgramReportMessages())
    , m_study(context.Study)
    , m_colors(context.Colors)
    , m_settings(context.Settings)
    , m_defaults(context.Defaults)
    , m_vrs(context.Vrs)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("CompareWnd"));
    SetUpFixedDialog(*this, QStringLiteral("Сравнение результатов исследований"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(459, 409);

    // The trailing space is meant: FormShow appends the patient's short name to this title.
    BevelBox = new TBevelBox(QStringLiteral("Справка по результатам исследований пациента "), this);
    QFont bold = BevelBox->font();
    bold.setBold(true);
    BevelBox->setFont(bold);
    BevelBox->setGeometry(8, 7, 426, 321);
    // The 2 by 2 size is only a start, replaced in FormShow once the table is known.
    GridView = new QTableWidget(2, 2, BevelBox);
    // A child widget inherits its parent's font, so without this the cells would be as bold as the
    // box title.
    GridView->setFont(font());
    GridView->setGeometry(9, 17, 406, 293);
    SetUpDrawnGrid(GridView, kRowHeight, [this](QPainter& painter, const QRect& section, int row, int column) {
        drawCell(painter, section, row, column);
    });
    GridView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    GridView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    GridView->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridView->horizontalHeader()->setDefaultSectionSize(kDefaultColumnWidth + kDrawnGridLine);

    ButtonClose = new QPushButton(QStringLiteral("Закрыть"), this);
    ButtonClose->setDefault(true);
    ButtonClose->resize(75, 22);
    // Closes with result 2, which is neither Accepted (1) nor Rejected (0).
    connect(ButtonClose, &QPushButton::clicked, this, [this] { done(2); });
    ButtonPrint = new QPushButton(QStringLiteral("Печать..."), this);
    ButtonPrint->resize(75, 22);
    connect(ButtonPrint, &QPushButton::clicked, this, [this] { ButtonPrintClick(); });
    layoutControls(true);
}

TCompareWnd::~TCompareWnd()
{
    ClearResults();
}

void TCompareWnd::ClearResults()
{
    Results.clear();
}

void TCompareWnd::showEvent(QShowEvent* event)
{
    // The records are computed once: showing the window again, or showing it after the opener has
    // already called FormShow, keeps the existing table.
    if (!m_shown)
        FormShow();
    QDialog::showEvent(event);
}

// Meant to run once per window, since it appends the patient's name to the title each time.
void TCompareWnd::FormShow()
{
    // Set first, so that the show event that follows a direct call does not compute everything
    // again.
    m_shown = true;
    ClearResults();
    BevelBox->setTitle(BevelBox->title() + QString::fromStdString(m_study.Patient->GetShortName()));
    // Override cursors form a stack, so each set needs its restore; Fill may load and analyse
    // whole studies in between.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Results = m_model->Fill(StudyFiles, FragmentStart, FragmentEnd);
    QApplication::restoreOverrideCursor();

    Grid.Build(Results, StudyMode());
    const TCompareTable& table = Grid.Table;
    GridView->clear();
    GridView->setRowCount(table.RowCount());
    GridView->setColumnCount(table.Columns);
    std::vector<int> heights(static_cast<std::size_t>(table.RowCount()), kRowHeight);
    // Row 0 is the header and is taller because its text may be split into two lines. The table
    // must have at least this row.
    heights[0] = kHeaderHeight;
    for (int row = 0; row < table.RowCount(); ++row)
        GridView->setRowHeight(row, heights[static_cast<std::size_t>(row)] + kDrawnGridLine);

    const QFontMetrics metrics(GridView->font());
    // The label column fits the widest ECG or pressure label plus 4 pixels, but starts from the
    // default width: a widest label of 150 gives 154, one of 90 gives 124.
    int labelWidth = kDefaultColumnWidth;
    for (const QStringList* labels : { &TCompareGrid::EcgLabels(), &TCompareGrid::BpLabels() })
        for (const QString& label : *labels)
            labelWidth = std::max(labelWidth, metrics.horizontalAdvance(label));
    labelWidth += 4;
    std::vector<int> widths(static_cast<std::size_t>(table.Columns), kDefaultColumnWidth);
    widths[0] = labelWidth;
    for (int column = 0; column < table.Columns; ++column)
        GridView->setColumnWidth(column, widths[static_cast<std::size_t>(column)] + kDrawnGridLine);

    // The sizes go in without grid lines. Period mode allows one column more than study mode.
    const TCompareViewSize view = CompareViewSize(heights, widths, kMaxRows, StudyMode() ? 4 : 5);
    const int frame = GridView->frameWidth() * 2;
    // A scroll bar takes its room from inside the table, so space is added for the vertical one
    // when rows are left out and for the horizontal one when columns are; otherwise it would cover
    // part of the last cells.
    const int scrollWidth = view.Rows < table.RowCount() ? GridView->verticalScrollBar()->sizeHint().width() : 0;
    const int scrollHeight = view.Columns < table.Columns ? GridView->horizontalScrollBar()->sizeHint().height() : 0;
    GridView->resize(view.Width + frame + scrollWidth, view.Height + frame + scrollHeight);
    // Here the table dictates the window size, while resizeEvent works the other way round; the
    // flag keeps it from refitting the table during this resize. The margins 34 and 74 are the
    // ones in layoutControls, so a table of 500 by 300 gives a window of 534 by 374, and a later
    // resize event arrives at 500 by 300 again.
    m_layoutDetached = true;
    resize(GridView->width() + 34, GridView->height() + 74);
    m_layoutDetached = false;
    layoutControls(false);
}

// Pass false when the table already has its final size and only the box and buttons must follow
// the window.
void TCompareWnd::layoutControls(bool resized)
{
    const int w = width();
    const int h = height();
    BevelBox->setGeometry(BevelBox->x(), BevelBox->y(), w - 16, h - 47);
    if (resized)
        GridView->resize(w - 34, h - 74);
    // The pair sits around the middle: in a window 460 wide, the 75-wide close button starts at
    // 150 and the print button at 234, 9 pixels after its end.
    ButtonClose->move(w / 2 - ButtonClose->width() - 5, h - ButtonClose->height() - 9);
    ButtonPrint->move(ButtonClose->x() + ButtonClose->width() + 9, ButtonClose->y());
}

void TCompareWnd::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (!m_layoutDetached)
        layoutControls(true);
}

void TCompareWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt)
        RepaintButtonControls(this);
    // The key is still passed on, as QDialog handles Escape and Enter here.
    QDialog::keyPressEvent(event);
}

void TCompareWnd::ButtonPrintClick()
{
    TReportEnvironment environment;
    environment.Study = &m_study;
    environment.Settings = &m_settings;
    environment.Defaults = &m_defaults;
    environment.Vrs = &m_vrs;
    // Uses the printers set by the caller if there are any, else the window's own member, which
    // lives as long as the window.
    gui::PrinterSeam& printers = Printers != nullptr ? *Printers : m_systemPrinters;
    environment.Printers = &printers;
    TCompareReportPrinter printer(environment);
    // The form gets a pointer to the table on screen, not a copy, so the table must not be rebuilt
    // before Preview returns.
    printer.Form.SourceGrid = &Grid.Table;
    printer.Form.ComparesStudies = StudyMode();
    printer.Preview(printers, Messages, this, PreviewContext);
}

void TCompareWnd::drawCell(QPainter& painter, const QRect& section, int row, int column) const
{
    const TCompareTable& table = Grid.Table;
    const QString text = table.Cell(column, row);
    const QPalette& colors = palette();
    // The width of the span of equal keys around the cell, with the grid lines between.
    const auto merged = [&](QRect rect) {
        // Every cell of a span works out the same full rectangle: for a span of columns 2 to 4,
        // cell 3 grows right by the width of column 4 and left by that of column 2. The clip set
        // below lets each cell paint only its own slice, and the slices join into one text.
        const auto [first, last] = MergedColumns(table, column, row);
        for (int c = column + 1; c <= last; ++c)
            rect.setRight(rect.right() + GridView->columnWidth(c));
        for (int c = first; c < column; ++c)
            rect.setLeft(rect.left() - GridView->columnWidth(c));
        return rect;
    };
    painter.save();
    painter.setClipRect(section);
    painter.setFont(GridView->font());
    SaveCanvasState(painter);
    QRect rect = DrawnGridCell(section);
    if (row == 0) {
        painter.fillRect(section, colors.color(QPalette::Button));
        rect.adjust(-1, -1, 1, 1);
        if (column > 0)
            rect.setLeft(rect.left() + 1);
        const QColor light = colors.color(QPalette::Light);
        const QColor dark = colors.color(QPalette::Dark);
        painter.setPen(colors.color(QPalette::ButtonText));
        QString rest = text;
        // A header "A|B" puts A in the upper half, framed across the columns that share it, and B
        // in the lower half of this column alone. The titles ComparePeriods gives to journal
        // intervals have this form.
        if (const qsizetype bar = text.indexOf(QLatin1Char('|')); bar >= 0) {
            QRect upper = merged(QRect(rect.left(), rect.top(), rect.width(), rect.height() / 2));
            Frame3D(painter, upper, light, dark, 1);
            DrawTextInRect(painter, upper, text.left(bar), kAlignCenter);
            rect.setTop(rect.top() + rect.height() / 2);
            rest = text.mid(bar + 1);
        }
        Frame3D(painter, rect, light, dark, 1);
        // A line feed halves whatever height is left, so after a bar the two lines share the lower
        // half.
        if (const qsizetype feed = rest.indexOf(QLatin1Char('\n')); feed >= 0) {
            DrawTextInRect(painter, QRect(rect.left(), rect.top(), rect.width(), rect.height() / 2), rest.left(feed),
                kAlignCenter);
            rect.setTop(rect.top() + rect.height() / 2);
            rest = rest.mid(feed + 1);
        }
        DrawTextInRect(painter, rect, rest, kAlignCenter);
    } else {
        // Heading may be shorter than the table; rows past its end are ordinary ones.
        const bool heading
            = row < static_cast<int>(table.Heading.size()) && table.Heading[static_cast<std::size_t>(row)];
        const bool selected = GridView->selectionModel()->isRowSelected(row, QModelIndex());
        rect = DrawGridCellBody(painter, section, selected, !heading && column == Grid.CurrentColumn, colors);
        // A selected heading keeps the selection colours painted by DrawGridCellBody. The fill
        // comes before the rectangle is widened, so it covers this cell only.
        if (heading && !selected) {
            painter.fillRect(rect, ToQColor(m_colors.Color(3)));
            painter.setPen(colors.color(QPalette::Text));
        }
        const int alignment = column == 0 && !heading ? kAlignLeft : kAlignCenter;
        if (heading)
            rect = merged(rect);
        const qsizetype bar = text.indexOf(QLatin1Char('|'));
        if (bar >= 0 && !heading) {
            const QFontMetrics metrics(painter.font());
            const QString value = text.left(bar);
            const QString difference = text.mid(bar + 1);
            // Value and difference are centred as one text. For "120|+5" the measured width
            // includes the bar, which is not drawn; a space separates the two parts instead.
            const int left
                = column == 0 ? rect.left() + 1 : rect.left() + (rect.width() - metrics.horizontalAdvance(text)) / 2;
            painter.drawText(QRect(left, rect.top(), rect.right() - left + 1, rect.height()),
                Qt::AlignLeft | Qt::AlignVCenter, value);
            const int next = left + metrics.horizontalAdvance(value + QLatin1Char(' '));
            painter.setPen(difference.contains(kNegativeMark) ? kNegative : kPositive);
            // QRect's right edge is the last pixel inside, hence the + 1. The width is held at
            // zero when the value alone already fills the cell.
            painter.drawText(QRect(next, rect.top(), std::max(0, rect.right() - next + 1), rect.height()),
                Qt::AlignLeft | Qt::AlignVCenter, difference);
        } else {
            DrawTextInRect(painter, rect, text, alignment);
        }
    }
    RestoreCanvasState(painter);
    painter.restore();
}

TCompareWindowOpener::TCompareWindowOpener(const TPageContext& context, QWidget* owner)
    : m_context(context)
    , m_owner(owner)
{
}

void TCompareWindowOpener::Execute()
{
    // The window lives on the stack and is gone when Execute returns, before its parent. No study
    // files or fragment are set, so it compares periods of the open study, with a single selected
    // interval as the first column.
    TCompareWnd window(m_context, m_owner != nullptr ? m_owner->window() : nullptr);
    // The size is known only once the table is built, so it is built before the window is centred.
    window.FormShow();
    // Without a primary screen the position is left to the window system.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    m_context.Dialogs.ExecModal(window);
}
