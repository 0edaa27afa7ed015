/*
 * Shows a loaded study as a grid of event rows, each with a name, a count and a strip of marks
 * along a time scale, beside panels with study details, lead choices and statistics. Update fills
 * the panels from the model and asks for a rebuild; Rebuild redraws the strips, turns their
 * counters into texts and repaints both grids. Clicks, keys and popup items become sample
 * positions that go through SetPosition. The strips get their geometry in FrameResize, which skips
 * that and the rebuild until Initialize has run, and again after SaveState.
 */
#include "pages/navigator/navframe.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusTipEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "gui/paint/colormath.h"
#include "widgets/kit/controlutils.h"
#include "gui/paint/drawutils.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/pagepieces/resizehook.h"
#include "dialogs/analysis/eventviewwnd.h"
#include "pages/navigator/navgrid.h"
#include "pages/tabsheet.h"
#include "gui/qtext.h"
#include "study/research/research.h"

namespace {

constexpr int kNavRowHeight = 17; // a cell, without its grid line
constexpr int kNavCountWidth = 50;

QString Qs(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

using gui::Qs;

// The box must already have its layout, and panels stack in the order of the calls. The caption's
// bold font is inherited by the panel's children, which is why they are passed through
// setPlainFont.
TCollapsePanel* makePanel(QWidget* box, const QString& caption, int height)
{
    auto* panel = new TCollapsePanel(box);
    panel->SetCaption(caption);
    QFont font = panel->font();
    font.setBold(true);
    panel->setFont(font);
    panel->SetExpandedHeight(height);
    panel->SetButtonHint(QStringLiteral("Свернуть|Раскрыть"));
    box->layout()->addWidget(panel);
    return panel;
}

// The panels' captions are bold; what they hold is not.
void setPlainFont(QWidget* widget)
{
    QFont font = widget->font();
    font.setBold(false);
    widget->setFont(font);
}

// The control column: it never squeezes the panels below their heights; the scroll box scrolls
// instead.
class ControlColumn : public QWidget
{
public:
    QSize minimumSizeHint() const override
    {
        const QSize hint = QWidget::minimumSizeHint();
        // The layout's preferred height is reported as the minimum, so a low window makes the
        // column overflow instead of shrinking. Without a layout the ordinary hint is used.
        return { hint.width(), layout() != nullptr ? layout()->sizeHint().height() : hint.height() };
    }
};

QLabel* makeLabel(QWidget* parent, const QString& caption, int left, int top)
{
    auto* label = new QLabel(caption, parent);
    label->move(left, top);
    // No layout manages these labels, so each has to be sized to its text here.
    label->adjustSize();
    return label;
}

} // namespace

// ---- Information list box ---------------------------------------------------------------------------

TNavInfoBox::TNavInfoBox(QWidget* parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The box takes no input. Being disabled would also grey its colours, so paintEvent picks the
    // palette group itself.
    setEnabled(false);
}

void TNavInfoBox::SetLines(const QStringList& lines, bool loaded)
{
    m_lines = lines;
    m_loaded = loaded;
    // The height follows the line count, and an empty list gives zero. TNavFrame::Update reads
    // this height to place the details below, so it must be set at once and not at the next paint.
    setFixedHeight(static_cast<int>(m_lines.size()) * ItemHeight());
    update();
}

void TNavInfoBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& p = palette();
    painter.fillRect(rect(), p.color(QPalette::Active, QPalette::Window));
    // The grey text colour marks that no study is loaded; it does not come from the widget's
    // disabled state.
    painter.setPen(
        m_loaded ? p.color(QPalette::Active, QPalette::WindowText) : p.color(QPalette::Disabled, QPalette::WindowText));
    const int height = ItemHeight();
    for (int i = 0; i < m_lines.size(); ++i)
        painter.drawText(QRect(0, i * height, width(), height), Qt::AlignCenter, m_lines[i]);
}

// ---- Construction ------------------------------------------------------------------------------------

TNavFrame::TNavFrame(const TPageContext& context, QWidget* parent)
    : TPageFrame(context, parent)
    , m_model(context.Study)
    , m_strips(context.Study)
{
    setObjectName(QStringLiteral("NavFrame"));
    setPlainFont(this);
    auto* box = new ControlColumn;
    ControlBox->setWidget(box);
    box->setFont(ViewPanel->font());
    // The layout has to exist before the create calls below, because makePanel adds each panel to
    // it.
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    createInfoPanel(box);
    createAnalyzePanel(box);
    createStatisticPanel(box);
    // Takes the spare height, so the panels stay together at the top of the column.
    column->addStretch(1);
    createHeader();
    createEventGrid();
    createPopup();
    FocusControl = EventGrid;
    // Hooked up last, since the handlers move child widgets that the create functions above have
    // to make first.
    ArrangeOnResize(InfoPanel, [this] { InfoPanelResize(); });
    ArrangeOnResize(AnalyzePanel, [this] { AnalyzePanelResize(); });
    ArrangeOnResize(StatisticPanel, [this] { StatisticPanelResize(); });
}

void TNavFrame::InfoPanelResize()
{
    InfoBox->resize(InfoPanel->width() - 16, InfoBox->height());
    DetailsPanel->resize(InfoPanel->width() - 15, DetailsPanel->height());
    // The values are right-aligned, so they must span the whole details frame for their texts to
    // end at its edge.
    for (QLabel* value : { PatientLabel, DateLabel, TimeLabel, DelayLabel })
        value->resize(DetailsPanel->width(), value->height());
    InfoBox->update();
}

void TNavFrame::AnalyzePanelResize()
{
    // Keeps the button 8 pixels from the right edge: in a panel 200 wide, a button of 134 starts
    // at 58.
    AnalyzeButton->move(AnalyzePanel->width() - AnalyzeButton->width() - 8, AnalyzeButton->y());
}

void TNavFrame::StatisticPanelResize()
{
    // Only the grid's outer width is set here; its OnResize handler then gives the names column
    // what the values column leaves.
    StatisticGrid->resize(StatisticPanel->width() - 16, StatisticGrid->height());
}

TNavFrame::~TNavFrame() = default;

void TNavFrame::createInfoPanel(QWidget* box)
{
    InfoPanel = makePanel(box, QStringLiteral("Информация"), 54);
    InfoBox = new TNavInfoBox(InfoPanel);
    InfoBox->setGeometry(8, 26, 180, 17);
    setPlainFont(InfoBox);
    DetailsPanel = new QFrame(InfoPanel);
    setPlainFont(DetailsPanel);
    DetailsPanel->setGeometry(8, 46, 182, 56);
    const char* const captions[] = { "Пациент:", "Дата исследования:", "Начало исследования:", "Продолжительность:" };
    QLabel** values[] = { &PatientLabel, &DateLabel, &TimeLabel, &DelayLabel };
    // Four rows of 14 pixels fill the frame's height of 56. Caption and value share a row: the
    // caption sits at the left, and the value's label covers the full width with its text at the
    // right.
    for (int i = 0; i < 4; ++i) {
        makeLabel(DetailsPanel, QString::fromUtf8(captions[i]), 0, i * 14);
        QLabel* value = makeLabel(DetailsPanel, QString(), 0, i * 14);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setGeometry(0, i * 14, DetailsPanel->width(), 14);
        *values[i] = value;
    }
}

void TNavFrame::createAnalyzePanel(QWidget* box)
{
    AnalyzePanel = makePanel(box, QStringLiteral("Анализ"), 104);
    const char* const captions[] = { "Отведение № 1 (канал X)", "Отведение № 2 (канал Y)", "Отведение № 3 (канал Z)" };
    QCheckBox** boxes[] = { &LeadCheckX, &LeadCheckY, &LeadCheckZ };
    // The boxes stand at 24, 42 and 60, so the last one ends at 77, just above the button at 78.
    for (int i = 0; i < 3; ++i) {
        auto* check = new QCheckBox(QString::fromUtf8(captions[i]), AnalyzePanel);
        setPlainFont(check);
        check->setChecked(true);
        check->setFocusPolicy(Qt::NoFocus);
        check->setGeometry(8, 24 + i * 18, 180, 17);
        // The clicked signal comes from the user's action and not from setChecked, so setting a
        // box in code does not come back through LeadsCheckClick.
        connect(check, &QCheckBox::clicked, this, [this, i] { LeadsCheckClick(i); });
        *boxes[i] = check;
    }
    AnalyzeButton = new QPushButton(QStringLiteral("Автоматический анализ"), AnalyzePanel);
    setPlainFont(AnalyzeButton);
    AnalyzeButton->setFocusPolicy(Qt::NoFocus);
    AnalyzeButton->setGeometry(50, 78, 134, 22);
    connect(AnalyzeButton, &QPushButton::clicked, this, [this] { AnalyzeButtonClick(); });
}

void TNavFrame::createStatisticPanel(QWidget* box)
{
    StatisticPanel = makePanel(box, QStringLiteral("Статистика"), 141);
    StatisticGrid = new TNavGrid(8, 2, StatisticPanel);
    setPlainFont(StatisticGrid);
    StatisticGrid->setGeometry(8, 26, 180, 107);
    StatisticGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StatisticGrid->setFocusPolicy(Qt::NoFocus);
    StatisticGrid->setSelectionMode(QAbstractItemView::NoSelection);
    StatisticGrid->setFrameShape(QFrame::Box);
    for (int row = 0; row < 8; ++row)
        StatisticGrid->setRowHeight(row, 13);
    // The names and the values whole at the font in use (a value at most "000000 (100%)"): a text
    // stands a pixel into its cell and is drawn whole while it is narrower than the cell. The
    // console column widens where they need more than its designed width.
    const QFontMetrics metrics(StatisticGrid->font());
    // The widest name is measured at the font in use, with two spare pixels so that its text stays
    // narrower than the cell.
    int names = 0;
    for (const std::string_view name : NavStatNames)
        names = std::max(names, metrics.horizontalAdvance(Qs(name)) + 2);
    StatisticGrid->setColumnWidth(1, std::max(61, metrics.horizontalAdvance(QStringLiteral("000000 (100%)")) + 2));
    // Asks for the sum of the margins (8 on each side), both frame edges and the two columns. It
    // must come before the names column is set, which takes its width from the grid's client area.
    FitControlColumn(16 + 2 * StatisticGrid->frameWidth() + names + StatisticGrid->columnWidth(1));
    StatisticGrid->setColumnWidth(0, StatisticGrid->ClientWidth() - StatisticGrid->columnWidth(1));
    StatisticGrid->OnDrawCell = [this](QPainter& painter, int row, int column, const QRect& rect, bool) {
        drawStatisticCell(painter, row, column, rect);
    };
    StatisticGrid->OnMouseDown = [this](QMouseEvent* event) {
        StatisticGridMouseDown(StatisticGrid->rowAt(event->position().toPoint().y()));
        return true;
    };
    StatisticGrid->OnMouseMove = [this](QMouseEvent* event) {
        const int row = StatisticGrid->rowAt(event->position().toPoint().y());
        const QString hint = Qs(m_model.StatisticHint(m_strips.Counters(), row));
        if (hint != StatisticGrid->toolTip()) {
            QToolTip::hideText();
            StatisticGrid->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
        }
    };
    StatisticGrid->OnResize
        = [this] { StatisticGrid->setColumnWidth(0, StatisticGrid->ClientWidth() - StatisticGrid->columnWidth(1)); };
}

void TNavFrame::createHeader()
{
    EventLabel = new QLabel(QStringLiteral("События"), HeaderPanel);
    EventLabel->setAlignment(Qt::AlignCenter);
    CountLabel = new QLabel(QStringLiteral("Всего"), HeaderPanel);
    CountLabel->setAlignment(Qt::AlignCenter);
    for (QFrame** bevel : { &LeftBevel, &RightBevel }) {
        *bevel = new QFrame(HeaderPanel);
        (*bevel)->setFrameShape(QFrame::VLine);
        (*bevel)->setFrameShadow(QFrame::Sunken);
        (*bevel)->setLineWidth(1);
        (*bevel)->resize(2, 18);
    }
    BegLabel = new QLabel(QStringLiteral("00:00:00"), HeaderPanel);
    ScaleLabel = new QLabel(QStringLiteral("Временная шкала"), HeaderPanel);
    EndLabel = new QLabel(QStringLiteral("23:59:59"), HeaderPanel);
    EndLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A first colour for the scale's end labels; ApplyColors replaces it with the colour table's
    // colour for marks.
    for (QLabel* label : { BegLabel, EndLabel }) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Active, QPalette::Highlight));
        label->setPalette(palette);
    }
    for (QLabel* label : { EventLabel, CountLabel, BegLabel, ScaleLabel, EndLabel }) {
        label->adjustSize();
        // Centres each label in the 18-pixel header: one 14 high is placed at 2. The horizontal
        // places come from layoutHeader.
        label->move(label->x(), (18 - label->height()) / 2);
    }
}

void TNavFrame::createEventGrid()
{
    EventGrid = new TNavGrid(NavRowCount, 3, ViewPanel);
    EventGrid->setObjectName(QStringLiteral("EventGrid"));
    auto* layout = static_cast<QVBoxLayout*>(ViewPanel->layout());
    // takeAt gives up ownership of the layout item, so it has to be deleted here.
    delete layout->takeAt(layout->count() - 1); // the base's stretch: the grid takes the room
    layout->addWidget(EventGrid, 1);
    EventGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    EventGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The extra pixel is the grid line, which kNavRowHeight leaves out; the count column gets one
    // for the same reason.
    for (int row = 0; row < NavRowCount; ++row)
        EventGrid->setRowHeight(row, kNavRowHeight + 1);
    EventGrid->setColumnWidth(1, kNavCountWidth + 1);
    EventGrid->OnDrawCell = [this](QPainter& painter, int row, int column, const QRect& rect, bool selected) {
        drawEventCell(painter, row, column, rect, selected);
    };
    EventGrid->OnDrawOverlay = [this](QPainter& painter) {
        // m_hoverRect is set by EventGridMouseMove and is empty while no item is under the mouse.
        if (!m_hoverRect)
            return;
        // A dotted frame round the item under the mouse, as a focus rectangle.
        QPen pen(EventGrid->palette().color(QPalette::Active, QPalette::Text));
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline drawn by Qt reaches one pixel past the rectangle's width and height,
        // so both are reduced to keep the frame inside the item.
        painter.drawRect(m_hoverRect->adjusted(0, 0, -1, -1));
    };
    EventGrid->OnMouseDown = [this](QMouseEvent* event) {
        EventGridMouseDown(event->position().toPoint(), event->button());
        return false;
    };
    EventGrid->OnMouseMove = [this](QMouseEvent* event) { EventGridMouseMove(event->position().toPoint()); };
    EventGrid->OnDblClick = [this](QMouseEvent*) { EventGridDblClick(); };
    EventGrid->OnKeyDown = [this](QKeyEvent* event) { return EventGridKeyDown(event->key(), event->modifiers()); };
    EventGrid->OnResize = [this] { FrameResize(); };
    // The frame is stored in viewport coordinates, so after scrolling it would surround the wrong
    // place.
    EventGrid->OnTopLeftChanged = [this] { m_hoverRect.reset(); };
    connect(EventGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        // Must run before exec: it makes the row under the mouse current and enables the items
        // that apply.
        NavPopupPopup(point);
        NavPopup->exec(EventGrid->viewport()->mapToGlobal(point));
    });
}

void TNavFrame::createPopup()
{
    NavPopup = new QMenu(this);
    // Creates one item and connects it to a member function without arguments, so the handlers
    // read the current row and position themselves. The hint becomes the item's status tip.
    auto add = [this](const char* caption, const char* hint, void (TNavFrame::*handler)()) {
        QAction* action = NavPopup->addAction(QString::fromUtf8(caption));
        action->setStatusTip(QString::fromUtf8(hint));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    PopupEventView = add("Обзор событий...", "", &TNavFrame::PopupEventViewClick);
    PopupSeparator = NavPopup->addSeparator();
    PopupMaxHrt = add("Найти максимальную ЧСС", "Перейти на позицию с максимальной ЧСС", &TNavFrame::PopupMaxHrtClick);
    PopupMinHrt = add("Найти минимальную ЧСС", "Перейти на позицию с минимальной ЧСС", &TNavFrame::PopupMinHrtClick);
    PopupVpbRun = add("Найти макс. пробежку желудочковой тахикардии",
        "Перейти на позицию с максимальной пробежкой желудочковой тахикардии", &TNavFrame::PopupVpbRunClick);
    PopupSvpbRun = add("Найти макс. пробежку наджелудочковой тахикардии",
        "Перейти на позицию с максимальной пробежкой наджелудочковой тахикардии", &TNavFrame::PopupSvpbRunClick);
    PopupMaxPause
        = add("Найти максимальную паузу", "Перейти на позицию с максимальной паузой", &TNavFrame::PopupMaxPauseClick);
    PopupMaxST = add("Найти наибольшую динамику сегмента ST",
        "Перейти на позицию с наиболее значимой динамикой сегмента ST", &TNavFrame::PopupMaxStClick);
}

// ---- Page operations -----------------------------------------------------------------------------------

void TNavFrame::Initialize()
{
    // Quick collapsing stays switched on from here until RestoreLayout has placed the panels'
    // contents.
    for (TCollapsePanel* panel : { InfoPanel, AnalyzePanel, StatisticPanel })
        panel->SetQuickCollapse(true);
    int widest = 0;
    const QFontMetrics metrics(EventGrid->font());
    for (int row = 0; row < NavRowCount; ++row)
        widest = std::max(widest, metrics.horizontalAdvance(Qs(NavEventRowNames[static_cast<std::size_t>(row)])));
    // Four pixels give the longest name some room, and one more is for the grid line.
    EventGrid->setColumnWidth(0, widest + 4 + 1);
    // Has to be set before FrameResize, which would otherwise return without giving the strips
    // their geometry or building them.
    m_initialized = true;
    FrameResize();
}

void TNavFrame::RestoreLayout()
{
    // Places the panels' contents for their present widths before quick collapsing is switched
    // off.
    InfoPanelResize();
    AnalyzePanelResize();
    StatisticPanelResize();
    for (TCollapsePanel* panel : { InfoPanel, AnalyzePanel, StatisticPanel })
        panel->SetQuickCollapse(false);
}

void TNavFrame::SaveState()
{
    // Resizes after this point still lay out the columns but no longer rebuild the strips, until
    // Initialize runs again.
    m_initialized = false;
    m_strips.SetGeometry(0, 0, 0, 0);
}

QList<TCollapsePanel*> TNavFrame::CollapsiblePanels() const
{
    return { AnalyzePanel, InfoPanel, StatisticPanel };
}

void TNavFrame::FrameResize()
{
    const int column0 = EventGrid->columnWidth(0);
    const int column1 = EventGrid->columnWidth(1);
    // The time scale takes what the first two columns leave, and nothing at all in a grid too
    // narrow for them.
    EventGrid->setColumnWidth(2, std::max(EventGrid->ClientWidth() - column0 - column1, 0));
    // Comes before the m_initialized test, so the header follows the columns even before there are
    // strips to draw.
    layoutHeader();
    if (!m_initialized)
        return;
    // Cell sizes without the grid lines.
    m_strips.SetGeometry(column0 - 1, column1 - 1, EventGrid->columnWidth(2) - 1, kNavRowHeight);
    Rebuild();
}

void TNavFrame::layoutHeader()
{
    // The header follows the columns (the grid starts one pixel into the view panel, as the
    // header does).
    const int column0 = EventGrid->columnWidth(0);
    const int column1 = EventGrid->columnWidth(1);
    // One pixel back, so that the bevel starts on the grid line that ends the column.
    LeftBevel->move(column0 - 1, 0);
    RightBevel->move(column0 + column1 - 1, 0);
    EventLabel->setGeometry(0, EventLabel->y(), column0, EventLabel->height());
    CountLabel->setGeometry(column0 + 1, CountLabel->y(), column1 - 1, CountLabel->height());
    BegLabel->move(RightBevel->x() + 5, BegLabel->y());
    // The end time is placed by its own width, so this must run again whenever its text is
    // resized, as Update does.
    EndLabel->move(HeaderPanel->width() - EndLabel->width() - 6, EndLabel->y());
    // Centres the caption between the right bevel and the header's end: with a header 600 wide,
    // the bevel at 200 and a caption of 100, it starts at 350.
    ScaleLabel->move((HeaderPanel->width() + RightBevel->x() - ScaleLabel->width()) / 2, ScaleLabel->y());
}

void TNavFrame::Rebuild()
{
    // The items may have changed: the frame round the one under the mouse goes until it moves.
    m_hoverRect.reset();
    // The strips go first, because the statistics below are made from the counters that this call
    // refreshes.
    m_strips.Rebuild(colors());
    const auto texts = TNavModel::StatisticTexts(m_strips.Counters());
    // The texts are converted once and kept, so that painting a cell needs no conversion. An empty
    // one makes drawStatisticCell grey the row.
    for (std::size_t i = 0; i < texts.size(); ++i)
        m_statTexts[i] = Qs(texts[i]);
    EventGrid->viewport()->update();
    StatisticGrid->viewport()->update();
}

void TNavFrame::ApplyColors(TTabSheet*)
{
    const QColor marks = ToQColor(colors().Color(color::Marks));
    for (QLabel* label : { BegLabel, EndLabel }) {
        QPalette palette = label->palette();
        // Setting the role without a group changes it for all groups, so the colour also holds in
        // an inactive window.
        palette.setColor(QPalette::WindowText, marks);
        label->setPalette(palette);
    }
}

void TNavFrame::PositionChanged()
{
    // The position line is drawn from Position() at paint time, so a repaint is enough here and a
    // page that is not active can skip it.
    if (Active())
        EventGrid->viewport()->update();
}

void TNavFrame::Update()
{
    const TNavInfo info = m_model.Info();
    QStringList lines;
    for (const std::string& line : info.Lines)
        lines << Qs(line);
    InfoBox->SetLines(lines, info.Loaded);
    // Follows SetLines, which has just set the box's height; the details start 3 pixels below the
    // last line.
    DetailsPanel->move(DetailsPanel->x(), InfoBox->y() + InfoBox->height() + 3);
    DetailsPanel->setVisible(info.DetailsShown);
    PatientLabel->setText(Qs(info.Patient));
    DateLabel->setText(Qs(info.Date));
    TimeLabel->setText(Qs(info.Time));
    DelayLabel->setText(Qs(info.Delay));
    BegLabel->setText(Qs(info.Begin));
    EndLabel->setText(Qs(info.End));
    BegLabel->adjustSize();
    EndLabel->adjustSize();
    // With details, 89 is the box's top at 26, the gap of 3, the details' 56 and 4 below. Without
    // them, 34 is the top at 26 and 8 below.
    InfoPanel->AnimateHeight(InfoBox->height() + (info.DetailsShown ? 89 : 34));
    InfoPanel->update();

    const TNavLeads leads = m_model.Leads();
    QCheckBox* const boxes[] = { LeadCheckX, LeadCheckY, LeadCheckZ };
    for (std::size_t k = 0; k < 3; ++k) {
        boxes[k]->setEnabled(leads.Enabled[k]);
        // Set silently, because these values come from the study and must not be reported back as
        // the user's choice.
        SetControlValueSilently(boxes[k], leads.Checked[k] ? 1 : 0);
    }
    AnalyzeButton->setEnabled(leads.AnalyzeEnabled);

    RebuildWhenShown();
    // A newly shown study starts on the row the model proposes and not on the one used before.
    EventGrid->setCurrentCell(m_model.HomeRow(), 0);
    // Repeated because the begin and end labels have just been resized to new texts, and the end
    // label is aligned by its width.
    layoutHeader();
}

// ---- Lead boxes and the analysis button ---------------------------------------------------------------------

std::array<bool, 3> TNavFrame::LeadChecks() const
{
    return { LeadCheckX->isChecked(), LeadCheckY->isChecked(), LeadCheckZ->isChecked() };
}

void TNavFrame::SetLeadChecks(bool lead1, bool lead2, bool lead3)
{
    // The boxes change without their own signals, so the handler below is called once with all
    // three values and not once per box. It is called even if nothing changed.
    SetControlValueSilently(LeadCheckX, lead1 ? 1 : 0);
    SetControlValueSilently(LeadCheckY, lead2 ? 1 : 0);
    SetControlValueSilently(LeadCheckZ, lead3 ? 1 : 0);
    if (OnLeadsChanged)
        OnLeadsChanged(this, lead1, lead2, lead3);
}

void TNavFrame::LeadsCheckClick(int lead)
{
    // The boxes already show the state after the click. KeepOneLead may correct the clicked lead's
    // entry, so just that box is written back before the result is reported.
    std::array<bool, 3> checks = LeadChecks();
    TNavModel::KeepOneLead(checks, lead);
    QCheckBox* const boxes[] = { LeadCheckX, LeadCheckY, LeadCheckZ };
    SetControlValueSilently(boxes[lead], checks[static_cast<std::size_t>(lead)] ? 1 : 0);
    if (OnLeadsChanged)
        OnLeadsChanged(this, checks[0], checks[1], checks[2]);
}

void TNavFrame::AnalyzeButtonClick()
{
    if (Closures.OnRunAnalysis)
        Closures.OnRunAnalysis(this);
}

// ---- The event grid ----------------------------------------------------------------------------------------

int TNavFrame::CurrentEventRow() const
{
    return EventGrid->currentRow();
}

void TNavFrame::SetCurrentEventRow(int row)
{
    // A row outside the grid is ignored. The column is kept, and column 0 stands in when there is
    // no current cell and Qt gives -1.
    if (row >= 0 && row < NavRowCount)
        EventGrid->setCurrentCell(row, std::max(EventGrid->currentColumn(), 0));
}

void TNavFrame::drawEventCell(QPainter& painter, int row, int column, const QRect& rect, bool selected) const
{
    const QPalette& p = EventGrid->palette();
    // The active colour group is used throughout, so the grid looks the same when the window loses
    // focus.
    const QColor background = p.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base);
    painter.setPen(p.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text));
    painter.fillRect(rect, background);
    if (column == 0) {
        DrawTextInRect(painter, rect, Qs(NavEventRowNames[static_cast<std::size_t>(row)]), kAlignLeft);
        return;
    }
    if (column == 1) {
        DrawTextInRect(painter, rect, Qs(m_strips.CountText(row)), kAlignCenter);
        return;
    }
    // The background shows as a 2-pixel frame round the strip: the selected row's is highlighted.
    painter.drawImage(rect.left() + 2, rect.top() + 2, m_strips.RowImage(row));
    // Without a study there is no position to mark, so drawing ends with the strip.
    if (!m_study.Loaded)
        return;
    const int x = m_strips.SampleToScaleX(Position());
    painter.setPen(p.color(QPalette::Active, QPalette::Highlight));
    painter.drawLine(x, rect.top(), x, rect.bottom());
    // The position line's x counts from the viewport's edge, while the pixel map counts from the
    // strip's left end.
    const int pixel = x - m_strips.ScaleLeft();
    const auto& map = m_strips.PixelMap(row);
    // A negative entry in the map means that no item covers this pixel. The index is checked
    // first, as the position can lie outside the strip.
    if (pixel >= 0 && pixel < static_cast<int>(map.size()) && map[static_cast<std::size_t>(pixel)] >= 0) {
        // The mark under the position line stays visible, inverted.
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.drawLine(x, rect.top() + 3, x, rect.bottom() - 3);
        // The painter goes on to other cells, which would be drawn inverted if the mode stayed.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

void TNavFrame::drawStatisticCell(QPainter& painter, int row, int column, const QRect& rect) const
{
    const QPalette& p = StatisticGrid->palette();
    painter.fillRect(rect, p.color(QPalette::Active, QPalette::Base));
    // Read for both columns, since a missing value greys the row's name as well.
    const QString& value = m_statTexts[static_cast<std::size_t>(row)];
    painter.setPen(
        value.isEmpty() ? p.color(QPalette::Disabled, QPalette::Text) : p.color(QPalette::Active, QPalette::Text));
    if (column == 0)
        DrawTextInRect(painter, rect, Qs(NavStatNames[static_cast<std::size_t>(row)]), kAlignLeft);
    else
        DrawTextInRect(painter, rect, value, kAlignCenter);
}

void TNavFrame::EventGridMouseDown(const QPoint& point, Qt::MouseButton button)
{
    if (button != Qt::LeftButton || !m_study.Loaded)
        return;
    const int x = point.x();
    // Both ends of the scale count as inside; a click on the name or count columns does not move
    // the position.
    if (x < m_strips.ScaleLeft() || x > m_strips.ScaleRight())
        return;
    SetPosition(m_strips.ClickTarget(CurrentEventRow(), x));
}

void TNavFrame::EventGridMouseMove(const QPoint& point)
{
    const int row = EventGrid->rowAt(point.y());
    const int column = EventGrid->columnAt(point.x());
    if (m_hoverRect) {
        // The old frame's area is repainted before the rectangle is forgotten, with one pixel more
        // on each side so that no dots remain.
        EventGrid->viewport()->update(m_hoverRect->adjusted(-1, -1, 1, 1));
        m_hoverRect.reset();
    }
    // Only the scale column has items to point at, and rowAt gives -1 below the last row. The
    // empty hint with segment -1 also removes a tip still showing.
    if (column != 2 || row < 0) {
        setHint(QString(), -1);
        return;
    }
    const QRect cell = EventGrid->visualRect(EventGrid->model()->index(row, column));
    const TNavStrips::THover hover = m_strips.Hover(row, cell, point.x(), EventGrid->hasFocus());
    if (hover.Rect) {
        m_hoverRect = hover.Rect;
        // Nothing is drawn here: the repaint calls OnDrawOverlay, which draws the frame from
        // m_hoverRect.
        EventGrid->viewport()->update(m_hoverRect->adjusted(-1, -1, 1, 1));
    }
    setHint(Qs(hover.Hint), hover.Segment);
}

void TNavFrame::setHint(const QString& hint, int segment)
{
    // Mouse moves come in a steady stream, so an unchanged hint must not send the status text or
    // restart the tip again.
    if (hint == m_hint)
        return;
    m_hint = hint;
    // A hint holds two parts split by a bar: of "short|long", the tip shows "short" and the status
    // line gets "long". Without a bar the status line is emptied.
    const QString tip = hint.section(QLatin1Char('|'), 0, 0);
    if (segment < 0) {
        QToolTip::hideText();
        // Forgetting the segment lets its tip appear again when the mouse leaves the item and
        // comes back to it.
        m_hintSegment = -1;
    }
    // The long part goes to the main window's status line.
    QStatusTipEvent status(hint.section(QLatin1Char('|'), 1));
    QCoreApplication::sendEvent(EventGrid, &status);
    // A new text for the same segment updates the status line but leaves the open tip where it is,
    // so the tip does not jump along with the mouse.
    if (segment >= 0 && segment != m_hintSegment) {
        m_hintSegment = segment;
        // Hidden first, so that the next tip opens afresh at the cursor.
        QToolTip::hideText();
        QToolTip::showText(QCursor::pos(), tip, EventGrid);
    }
}

bool TNavFrame::EventGridKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Returning false leaves all other keys, such as up and down, to the grid.
    if (key != Qt::Key_Left && key != Qt::Key_Right)
        return false;
    const int row = CurrentEventRow();
    // With Ctrl the arrows jump to the previous or next item of the current row. A negative result
    // means there is none; the key still counts as handled, so the grid does not move its cell.
    if (modifiers & Qt::ControlModifier) {
        const std::int32_t target = key == Qt::Key_Left ? FindPrevNavItem(m_study, row, Position())
                                                        : FindNextNavItem(m_study, row, Position());
        if (target >= 0)
            SetPosition(target);
        return true;
    }
    // Without Ctrl the position moves by the strips' pixel step, so its size in samples follows
    // the scale and not a fixed time.
    const std::int32_t step = m_strips.PixelStep();
    SetPosition(key == Qt::Key_Left ? Position() - step : Position() + step);
    return true;
}

void TNavFrame::EventGridDblClick()
{
    const auto kind = m_strips.ShowPageKind(CurrentEventRow());
    // Rows without a page of their own give no kind, and the double click then does nothing.
    if (kind && Closures.OnShowPage)
        Closures.OnShowPage(this, *kind);
}

// ---- Popup -------------------------------------------------------------------------------------------

void TNavFrame::NavPopupPopup(const QPoint& point)
{
    const int row = EventGrid->rowAt(point.y());
    // The row under the mouse becomes current, because the items act on the current row. Below the
    // last row the current one stays.
    if (row >= 0)
        SetCurrentEventRow(row);
    const TNavCounters& c = m_strips.Counters();
    PopupEventView->setEnabled(m_model.EventReviewEnabled(m_strips, CurrentEventRow()));
    // A rate of zero counts as not found, so the search for it is greyed even when there are
    // complexes.
    PopupMaxHrt->setEnabled(c.ComplexCount > 0 && c.MaxHr != 0);
    PopupMinHrt->setEnabled(c.ComplexCount > 0 && c.MinHr != 0);
    // The row numbers here match those the click handlers pass to moveToRow, so an item is enabled
    // when its target row has something to show. Change both together.
    PopupVpbRun->setEnabled(m_strips.HasItems(3));
    PopupSvpbRun->setEnabled(m_strips.HasItems(9));
    PopupMaxPause->setEnabled(m_strips.HasItems(13));
    PopupMaxST->setEnabled(m_strips.HasItems(NavStRow));
}

void TNavFrame::PopupEventViewClick()
{
    const int row = CurrentEventRow();
    // The same test that enables the popup item, repeated so that the handler also holds when it
    // is called in another way.
    if (!m_model.EventReviewEnabled(m_strips, row))
        return;
    TNavEventReview review = m_model.EventReview(settings(), row);
    TEventViewWnd wnd(m_context, window());
    wnd.setWindowTitle(Qs(review.Caption));
    wnd.ShowLead1 = review.ShowLeads[0];
    wnd.ShowLead2 = review.ShowLeads[1];
    wnd.ShowLead3 = review.ShowLeads[2];
    // The list is moved into the window, so review.Events must not be used after this line.
    wnd.Events = std::move(review.Events);
    // TargetPosition works both ways: the window opens at the current position and leaves its
    // chosen one there.
    wnd.TargetPosition = Position();
    const int result = m_context.Dialogs.ExecModal(wnd);
    // Any other result, or a negative position, leaves the study where it was.
    if (result == 1 && wnd.TargetPosition >= 0)
        SetPosition(wnd.TargetPosition);
}

void TNavFrame::moveToRow(int row, std::int32_t sample)
{
    // A negative sample means that nothing was found; the row and the position then both stay as
    // they are.
    if (sample < 0)
        return;
    SetCurrentEventRow(row);
    SetPosition(sample);
}

void TNavFrame::PopupMaxHrtClick()
{
    // Reuses the click on row 6 of the statistics, so the menu and the grid lead to the same
    // position. The minimum does the same with row 7.
    StatisticGridMouseDown(6);
}

void TNavFrame::PopupMinHrtClick()
{
    StatisticGridMouseDown(7);
}

void TNavFrame::PopupVpbRunClick()
{
    // The model picks the longest event of this kind and gives its middle; row 3 becomes current
    // so that the event can be seen in its strip. The next two handlers differ just in row and
    // kind.
    moveToRow(3, m_model.LongestEventMiddle(258));
}

void TNavFrame::PopupSvpbRunClick()
{
    moveToRow(9, m_model.LongestEventMiddle(263));
}

void TNavFrame::PopupMaxPauseClick()
{
    moveToRow(13, m_model.LongestEventMiddle(266));
}

void TNavFrame::PopupMaxStClick()
{
    moveToRow(NavStRow, m_model.LargestStMoment());
}

void TNavFrame::StatisticGridMouseDown(int row)
{
    // Reached both from clicks in the statistics grid and from the popup's heart rate items. Rows
    // with no place to go to give a negative target and are ignored.
    const std::int32_t target = m_model.StatisticTarget(m_strips.Counters(), row);
    if (target >= 0)
        SetPosition(target);
}
