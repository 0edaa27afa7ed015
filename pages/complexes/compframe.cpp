/*
 * Builds the complexes page's widgets and connects them to the model, which holds the state and
 * makes the decisions. Most user actions go to the model first, and showState then copies its tab,
 * counts, button layout and grid revision into the widgets. In the other direction the model
 * reaches the page through callbacks set in the constructor: moving the position, confirming a
 * deletion, redrawing the strip. The two painters exist between Initialize and SaveState, so code
 * that may run outside that span checks them for null. Thumbnails are drawn on demand, one at a
 * time, into the buffer of one shared painter.
 */
#include "pages/complexes/compframe.h"

#include <algorithm>
#include <span>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStatusTipEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/controltimer.h"
#include "widgets/controls/tabbedset.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/datapaths.h"
#include "foundation/settings.h"
#include "gui/paint/colormath.h"
#include "gui/paint/drawutils.h"
#include "widgets/kit/messagewnd.h"
#include "widgets/pagepieces/navstripview.h"
#include "widgets/pagepieces/reviewform.h"
#include "widgets/pagepieces/thumbgridview.h"
#include "widgets/pagepieces/thumbpage.h"
#include "render/complex/imposeview.h"
#include "render/small/smallview.h"
#include "render/strip/stripstudy.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"
#include "widgets/kit/textfit.h"
#include "widgets/pagepieces/resizehook.h"

namespace {

// The drop-target row's light blue, 16770760.
const QColor kDropColor(200, 231, 255);

} // namespace

// The thumbnail grid's double click: its second press opens the next level, and the page takes it
// for a press of its own rather than the grid's.
class TCompFrame::TGridView : public TThumbGridView
{
public:
    TGridView(TCompFrame& page, thumbs::TThumbGrid& grid, QWidget* parent)
        : TThumbGridView(grid, parent)
        , m_page(page)
    {
    }

protected:
    // The base handler is not called. The item is found before the model opens the next level,
    // since afterwards the same point may show another item; the press is then applied to the new
    // contents, and one showState covers both steps.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        m_page.m_model.DoubleClick(IndexAtPoint(event->position().toPoint()));
        m_page.m_model.Press(event->button() == Qt::LeftButton);
        m_page.showState();
    }

private:
    TCompFrame& m_page;
};

// The rows of the two-column grids of the control column (the class grid and the parameters):
// captions one pixel from the left, values centred, in the colours of the row's state.
class TCompFrame::TCaptionGridDelegate : public QStyledItemDelegate
{
public:
    using TText = std::function<QString(int row, int column)>;
    using TStyle = std::function<TClassRowStyle(int row)>;

    // Both functions are asked again at each paint, so after a change in the model a repaint of
    // the viewport is enough and no cell text has to be kept in step.
    TCaptionGridDelegate(TText text, TStyle style, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_text(std::move(text))
        , m_style(std::move(style))
    {
    }

    // Draws the whole cell itself, without the base class, so the style's own selection and focus
    // marks do not appear.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QPalette& palette = option.palette;
        // The parameter grid is disabled, yet only its empty rows are grey.
        QColor back = palette.color(QPalette::Active, QPalette::Base);
        QColor text = palette.color(QPalette::Active, QPalette::Text);
        switch (m_style(index.row())) {
        case TClassRowStyle::DropTarget:
            back = kDropColor;
            break;
        case TClassRowStyle::Grey:
            text = palette.color(QPalette::Disabled, QPalette::Text);
            break;
        case TClassRowStyle::Current:
            back = palette.color(QPalette::Highlight);
            text = palette.color(QPalette::HighlightedText);
            break;
        case TClassRowStyle::Normal:
            break;
        }
        // The view passes the same painter on to other cells, so the pen and font set here are
        // undone at the end.
        painter->save();
        painter->fillRect(option.rect, back);
        painter->setPen(text);
        painter->setFont(option.font);
        DrawTextInRect(*painter, option.rect, m_text(index.row(), index.column()),
            index.column() == 0 ? kAlignLeft : kAlignCenter);
        painter->restore();
    }

private:
    TText m_text;
    TStyle m_style;
};

namespace {

// The height covers the panel open, caption included. For the class panel, a grid starting at 26
// and 68 high ends at 94, which leaves 8 pixels below within 102.
TCollapsePanel* makePanel(QWidget* parent, const QString& caption, int height)
{
    auto* panel = new TCollapsePanel(parent);
    panel->SetCaption(caption);
    panel->SetExpandedHeight(height);
    return panel;
}

// The hint holds two texts split at the bar: the part before it becomes the tool tip, the rest the
// status tip. A hint that ends in the bar leaves the status tip empty.
QToolButton* makeButton(QWidget* parent, const QString& caption, const QString& hint, int left, int top)
{
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
    button->setStatusTip(hint.section(QLatin1Char('|'), 1));
    button->setGeometry(left, top, 23, 23);
    return button;
}

QTableWidget* makeStringGrid(QWidget* parent, int rows, const QRect& geometry)
{
    auto* grid = new QTableWidget(rows, 2, parent);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    // Lowered before the default size is set, as the style's own minimum could otherwise be larger
    // than the 12-pixel rows.
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(12);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setShowGrid(false);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setGeometry(geometry);
    return grid;
}

// Column 1 as wide as the widest value ("000 уд/мин") needs at the grid's font, at least 60
// pixels, column 0 the rest of the client width less one pixel. The client width comes from the
// grid's own size: its viewport is laid out only once the grid shows, after the panel's resize
// that sizes the grid.
void sizeColumns(QTableWidget* grid)
{
    const int values = std::max(60, CellWidthNeeded(grid, QStringLiteral("000 уд/мин")));
    grid->setColumnWidth(1, values);
    // A client width of 178 with values of 60 leaves 117 for the captions; a grid narrower than
    // its values gives 0 rather than a negative width.
    grid->setColumnWidth(0, std::max(grid->maximumViewportSize().width() - values - 1, 0));
}

} // namespace

// The callbacks are in place before the controls are built, so anything the model reports during
// construction has a receiver. They capture the page itself, which is sound because the model is
// its member and cannot outlive it.
TCompFrame::TCompFrame(const TPageContext& context, QWidget* parent)
    : TPageFrame(context, parent)
    , m_settings(context.Settings)
    , m_model(context.Study, m_settings)
{
    setObjectName(QStringLiteral("CompFrame"));
    m_model.OnPosition = [this](std::int32_t sample) { SetPosition(sample); };
    m_model.Position = [this] { return Position(); };
    m_model.FillImposition = [this] { fillImposition(); };
    m_model.ShowComplexInfo = [this](const TComplex* complex) { showComplexInfo(complex); };
    m_model.Editing = [this](bool on) { editing(on); };
    // The model's request for a new analysis after an edit comes to the page itself, through the
    // interface it implements.
    m_model.BeatEdits = this;
    // Closures is looked at when the call comes, not now, so its handler may be set after
    // construction.
    m_model.OnSelectionChanged = [this] {
        if (Closures.OnSelectionChanged)
            Closures.OnSelectionChanged(this);
    };
    // Only an explicit yes counts as consent; closing the dialog any other way cancels the
    // deletion.
    m_model.Confirm = [this](const QString& question) {
        return m_context.Dialogs.ShowMessage(question, QStringLiteral("Удаление"), 3) == kMrYes;
    };
    m_model.OnStripChanged = [this] { stripChanged(); };
    buildControls();
    buildView();
    // Has to follow buildView, which creates the grid; earlier the pointer would still be null.
    FocusControl = CompGrid;
}

// Defined here, where the painters' types are complete: the header only declares them, and the
// unique_ptr members need the full types to delete them.
TCompFrame::~TCompFrame() = default;

// Fills the control column with its three panels, then sets fonts, measures the width the column
// needs, and connects the buttons. The order matters: measuring depends on the fonts, and the
// fonts can be given only to children that already exist.
void TCompFrame::buildControls()
{
    auto* column = new QVBoxLayout(ControlBox->widget());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    SelTypePanel = makePanel(ControlBox->widget(), QStringLiteral("Комплексы"), 102);
    TypeGrid = makeStringGrid(SelTypePanel, kCompClassRows, QRect(8, 26, 180, 68));
    // The view does not take ownership of a delegate, so the grid is also made its parent. The
    // class grid gets no items here: its texts and colours come from the model while painting.
    TypeGrid->setItemDelegate(new TCaptionGridDelegate(
        [this](int row, int column) { return column == 0 ? TCompModel::ClassCaption(row) : m_model.CountText(row); },
        [this](int row) { return m_model.RowStyle(row); }, TypeGrid));
    // Drag events of a scrolling view arrive at its viewport, so both the drop permission and the
    // filter go there; eventFilter hands them to typeGridDragEvent.
    TypeGrid->viewport()->setAcceptDrops(true);
    TypeGrid->viewport()->installEventFilter(this);
    // cellPressed is emitted for cells without items too, which itemPressed is not; this grid's
    // cells have none.
    connect(TypeGrid, &QTableWidget::cellPressed, this, [this](int row, int) { chooseClassRow(row); });

    CorrectPanel = makePanel(ControlBox->widget(), QStringLiteral("Коррекция"), 117);
    static const char* const hints[kCompClassRows]
        = { "Нормальные|", "Желудочковые|", "Стимулированные|", "Артефакты|", "Неопределенные|" };
    for (int row = 0; row < kCompClassRows; ++row) {
        // The buttons start 24 pixels apart, at 8, 32, 56, 80 and 104, in the order of
        // ComplexClassLetters. This is a starting layout: showState moves and hides them as the
        // model asks.
        CompButtons[static_cast<std::size_t>(row)] = makeButton(CorrectPanel,
            QString(QLatin1Char(ComplexClassLetters[row])), QString::fromUtf8(hints[row]), 8 + 24 * row, 26);
    }
    DeleteButton = makeButton(CorrectPanel, QStringLiteral("×"), QStringLiteral("Удалить комплексы|"), 165, 26);
    auto* sortLabel = new QLabel(QStringLiteral("Сортировка комплексов"), CorrectPanel);
    sortLabel->setWordWrap(true);
    sortLabel->setGeometry(8, 54, 180, 14);
    SortCombo = new QComboBox(CorrectPanel);
    SortCombo->addItems({ QStringLiteral("По времени/количеству"), QStringLiteral("По релевантности"),
        QStringLiteral("Сортировка отключена") });
    SortCombo->setGeometry(8, 69, 180, 21);
    SelectCheck = new QCheckBox(QStringLiteral("Выделить в окне ЭКГ"), CorrectPanel);
    SelectCheck->setGeometry(8, 95, 180, 17);
    SelectCheck->setFocusPolicy(Qt::ClickFocus);

    ParInfoPanel = makePanel(ControlBox->widget(), QStringLiteral("Информация"), 141);
    InfoGrid = makeStringGrid(ParInfoPanel, kCompInfoRows, QRect(8, 26, 180, 107));
    InfoGrid->setEnabled(false);
    // Every cell needs an item, because the delegate below reads the text without checking for
    // null. Values start empty, so the rows are grey until something is shown.
    for (int row = 0; row < kCompInfoRows; ++row)
        for (int column = 0; column < 2; ++column)
            InfoGrid->setItem(row, column, new QTableWidgetItem(column == 0 ? CompInfoCaption(row) : QString()));
    // A row whose value is empty is grey.
    InfoGrid->setItemDelegate(
        new TCaptionGridDelegate([this](int row, int column) { return InfoGrid->item(row, column)->text(); },
            [this](int row) {
                return InfoGrid->item(row, 1)->text().isEmpty() ? TClassRowStyle::Grey : TClassRowStyle::Normal;
            },
            InfoGrid));
    // Occupies the same rectangle as the parameter grid; showState makes one of the two visible,
    // depending on the tab.
    ImpoBox = new QScrollArea(ParInfoPanel);
    ImpoBox->setFrameShape(QFrame::NoFrame);
    ImpoBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ImpoBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ImpoBox->setWidgetResizable(true);
    ImpoBox->setGeometry(8, 26, 180, 107);
    ArrangeOnResize(ImpoBox, [this] { impoBoxResized(); });
    ImpoPaint = new QWidget;
    ImpoPaint->setObjectName(QStringLiteral("ImpoPaint"));
    // Qt then leaves out erasing the background, so the painting has to cover the whole widget or
    // old pixels remain.
    ImpoPaint->setAttribute(Qt::WA_OpaquePaintEvent);
    ImpoPaint->setContextMenuPolicy(Qt::CustomContextMenu);
    // The scroll area takes ownership here, which is why the widget was created without a parent.
    ImpoBox->setWidget(ImpoPaint);
    ImpoPaint->installEventFilter(this);
    ButtonZoom = makeButton(ImpoPaint, QStringLiteral("+"), QStringLiteral("Увеличить|"), 2, 79);
    ButtonZoom->setAutoRaise(true);
    ButtonZoom->setEnabled(false);
    connect(ButtonZoom, &QToolButton::clicked, this, [this] { ButtonZoomClick(); });
    connect(ImpoPaint, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu is prepared before it opens, so its entries match the state at this moment.
        PopupImpoPopup();
        PopupImpo->popup(ImpoPaint->mapToGlobal(at));
    });

    for (TCollapsePanel* panel : { SelTypePanel, CorrectPanel, ParInfoPanel }) {
        column->addWidget(panel);
        // The panel pointer is captured by value: the loop variable is gone by the time a resize
        // calls the function.
        ArrangeOnResize(panel, [this, panel] { panelResized(panel); });
    }
    // Takes up the spare height below the panels, so they stay together at the top when one is
    // collapsed.
    column->addStretch(1);

    // The page's font throughout the control column; captions and class letters in bold.
    QFont plain = ViewPanel->font();
    plain.setBold(false); // set explicitly, or the children would take the bold of their panels
    QFont bold = plain;
    bold.setBold(true);
    ControlPanel->setFont(plain);
    for (TCollapsePanel* panel : { SelTypePanel, CorrectPanel, ParInfoPanel }) {
        // The panel turns bold first and its direct children are then set back to plain. The
        // panel's own button is left out and so keeps the bold of the caption.
        panel->setFont(bold);
        for (QWidget* child : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child != panel->Button())
                child->setFont(plain);
    }
    // After the loop above, which made these buttons plain together with the panel's other
    // children.
    for (QToolButton* button : CompButtons)
        button->setFont(bold);

    // The side lists show each caption beside its value whole at the font in use: the column is
    // as wide as the longest caption needs (the values' width as sizeColumns gives it).
    int consoleWidth = 0;
    // Both grids are measured and the larger need wins, since they share one column.
    for (QTableWidget* grid : { TypeGrid, InfoGrid }) {
        QString longest;
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QString caption = grid == TypeGrid ? TCompModel::ClassCaption(row) : CompInfoCaption(row);
            if (CellWidthNeeded(grid, caption) > CellWidthNeeded(grid, longest))
                longest = caption;
        }
        const int values = std::max(60, CellWidthNeeded(grid, QStringLiteral("000 уд/мин")));
        // The 16 is the margin of 8 pixels on either side of a grid, the 1 the pixel sizeColumns
        // leaves free. A caption needing 110 beside values of 60 asks for 187.
        consoleWidth = std::max(consoleWidth, 16 + TableWidthNeeded(grid, { longest }) + values + 1);
    }
    FitControlColumn(consoleWidth);

    // The level tabs hang under the view area, from the page's left edge to the control column.
    TabSet = new TTabbedSet(this);
    // The tab order is the level order: the index goes straight to ChangeTab as 0, 1 or 2.
    TabSet->SetTabList({ TCompModel::LevelCaption(0), TCompModel::LevelCaption(1), TCompModel::LevelCaption(2) });
    HangTabsUnderView(TabSet, plain);
    connect(TabSet, &TTabbedSet::OnClick, this, [this] { tabChosen(TabSet->TabIndex()); });

    SetSelectTimer(MakeControlTimer());

    for (int row = 0; row < kCompClassRows; ++row)
        connect(CompButtons[static_cast<std::size_t>(row)], &QToolButton::clicked, this,
            [this, row] { CompButtonsClick(row); });
    connect(DeleteButton, &QToolButton::clicked, this, [this] { DeleteButtonClick(); });
    // This signal also comes when the index is set from code, which is why Initialize blocks it
    // while loading the saved order.
    connect(SortCombo, &QComboBox::currentIndexChanged, this, [this] { SortComboChange(); });
    // clicked, unlike toggled, comes from the user alone, so setting the box from code does not
    // run the command.
    connect(SelectCheck, &QCheckBox::clicked, this, [this] { SelectCheckClick(); });
}

// Fills the header and the view area: the thumbnail grid with its callbacks, and the navigation
// strip beneath it. Each callback that changes the model ends in showState, while the hover
// callbacks only touch hints.
void TCompFrame::buildView()
{
    m_counts.Build(HeaderPanel, QString(), Qt::AlignTop);
    m_counts.ActiveLabel->move(4, 2);
    ArrangeOnResize(HeaderPanel, [this] { arrangeHeader(); });

    auto* grid = new TGridView(*this, m_model.Grid, ViewPanel);
    CompGrid = grid;
    CompGrid->setObjectName(QStringLiteral("CompGrid"));
    CompGrid->Frames = TThumbGridView::PageFrames();
    CompGrid->DragMimeType = QString::fromLatin1(kCompDragMime);
    CompGrid->SetColumns(m_model.Grid.Columns());
    CompGrid->Thumb = [this](int index) { return thumb(index); };
    // The grid may be laid out before Initialize has made the painter. Such a size is not lost,
    // because Initialize passes the grid's current cell size when it creates one.
    CompGrid->OnLayout = [this](const thumbs::TCellSize& size) {
        if (m_thumb)
            m_thumb->SetSize(size.ThumbWidth, size.ThumbHeight);
    };
    CompGrid->OnSelected = [this] {
        m_model.CellChosen();
        showState();
    };
    CompGrid->OnEnter = [this] { m_model.Enter(); };
    CompGrid->OnSelectAll = [this] {
        m_model.Grid.SetShift(thumbs::TShift::Ctrl);
        m_model.SelectAll();
        showState();
    };
    // The index is not needed here; what the model has to know is whether the left button was
    // used, which the grid remembers.
    CompGrid->OnPress = [this](int) {
        m_model.Press(CompGrid->PressButton() == Qt::LeftButton);
        showState();
    };
    // Moving onto the thumbnails means the mouse has left the strip, so the item highlighted there
    // is dropped.
    CompGrid->OnHover = [this](int index) {
        showStatusHint(CompGrid, m_model.GridHint(index));
        NavPaint->ClearHover();
    };
    buildMenus();
    CompGrid->OnContextMenu = [this](const QPoint& at) {
        PopupMenuPopup();
        PopupMenu->popup(at);
    };

    NavPaint = new TNavStripView(4, m_context.Colors, ViewPanel);
    NavPaint->setObjectName(QStringLiteral("NavPaint"));
    NavPaint->OnPick = [this](thumbs::TStripItem item) {
        m_model.StripPick(item);
        showState();
    };
    // The one hint serves twice: its second part goes to the status bar, and the whole text is
    // returned to the strip.
    NavPaint->HintAt = [this](int x, thumbs::TStripItem hover) {
        const QString hint = m_model.StripHint(NavPaint->Strip().XToSample(x), hover);
        showStatusHint(NavPaint, hint);
        return hint;
    };

    // The cast is unchecked and relies on the base page giving the view panel a vertical layout
    // whose second entry is the stretch. A change to that layout has to be matched here.
    auto* layout = static_cast<QVBoxLayout*>(ViewPanel->layout());
    // takeAt only detaches the entry; the caller has to delete it.
    delete layout->takeAt(1); // the base's stretch: the grid takes the height
    layout->addWidget(CompGrid, 1);
    layout->addWidget(NavPaint);
}

// Creates the painters and brings the controls to the saved settings. Until then thumb returns
// null and applyThumbScale does nothing.
void TCompFrame::Initialize()
{
    m_thumb = MakeThumbPainter(m_context.Colors, m_study, m_settings, true, CompGrid->CellSize());
    m_impose = std::make_unique<render::TImposeView>(&m_context.Colors, &m_settings);
    m_impose->SetStudy(render::StripStudyOf(m_study));
    m_impose->AllLeads = m_settings.AllLeads;
    m_impose->LabelFront = false;
    m_impose->Dirty = true;
    impoBoxResized();
    sizeColumns(TypeGrid);
    sizeColumns(InfoGrid);
    // Quick collapsing stays on until RestoreLayout has arranged the panels and turns it off.
    for (TCollapsePanel* panel : { SelTypePanel, CorrectPanel, ParInfoPanel })
        panel->SetQuickCollapse(true);
    {
        // Without the blocker, showing the stored order would run SortComboChange as if the user
        // had chosen it. The clamp keeps a stored value such as 7 within the three entries.
        const QSignalBlocker silent(SortCombo);
        SortCombo->setCurrentIndex(std::clamp(m_settings.CompSort, 0, 2));
    }
    showState();
}

// Fits the contents to the panel widths in force after the layout is restored, and only then ends
// the quick collapsing begun in Initialize.
void TCompFrame::RestoreLayout()
{
    for (TCollapsePanel* panel : { SelTypePanel, CorrectPanel, ParInfoPanel })
        panelResized(panel);
    impoBoxResized();
    arrangeHeader();
    for (TCollapsePanel* panel : { SelTypePanel, CorrectPanel, ParInfoPanel })
        panel->SetQuickCollapse(false);
}

void TCompFrame::SaveState()
{
    m_context.Store.storeInSection(
        "Preference", [this] { return m_context.Store.writeInt("CompSort", m_settings.CompSort); });
    // From here on thumb returns null again, so a late repaint of the grid finds no picture
    // instead of a freed painter.
    m_thumb.reset();
    m_impose.reset();
}

// Carries the scale settings to whichever painters exist. The codes are converted once, so
// thumbnails and overlay are derived from the same amplitude and speed.
void TCompFrame::applyThumbScale()
{
    const int amplitude = AmplitudeCodeToMm(m_settings.CompAmpl);
    const int speed = SpeedCodeToTenthMm(m_settings.CompSpeed);
    if (m_thumb) {
        // The lock is held over the four setters, so the painter takes them as one change. It is a
        // counter, so an outer lock stays in force after this one is released, and it is kept from
        // going below 0.
        ++m_thumb->UpdateLock;
        m_thumb->SetAmplitude(amplitude);
        m_thumb->SetSpeed(speed);
        m_thumb->SetAllLeads(m_settings.AllLeads);
        m_thumb->SetHollowQRS(m_settings.HollowQRS);
        m_thumb->UpdateLock = std::max(m_thumb->UpdateLock - 1, 0);
    }
    if (m_impose) {
        m_impose->Amplitude = amplitude;
        // The overlay runs at twice the thumbnails' speed: a setting that converts to 250 gives
        // 250 there and 500 here.
        m_impose->Speed = 2 * speed;
        m_impose->AllLeads = m_settings.AllLeads;
        m_impose->Dirty = true;
    }
}

// Resets the overlay's view options before refreshing the page: the three leads are shown, the
// cascade is off, and its contents are cleared. Rebuild leaves these options as they are.
void TCompFrame::Update()
{
    if (m_impose) {
        m_impose->ShowLead1 = m_impose->ShowLead2 = m_impose->ShowLead3 = true;
        m_impose->Cascade = false;
        m_impose->CascadeLead = 0;
        m_impose->Clear();
    }
    // The widget is told of the column count only when the model reports a change, which spares a
    // needless new layout.
    if (m_model.ApplyColumns())
        CompGrid->SetColumns(m_model.Grid.Columns());
    applyThumbScale();
    m_model.Update();
    showState();
}

// The columns and scale are applied before the model rebuilds, so showState then presents the new
// contents in the new layout.
void TCompFrame::Rebuild()
{
    if (m_model.ApplyColumns())
        CompGrid->SetColumns(m_model.Grid.Columns());
    applyThumbScale();
    m_model.Rebuild();
    showState();
}

// Redraws what has colours baked in: the menu icons, the button and counter palettes, and the
// strip. The sheet argument is not used. The class icons are made here and nowhere else in this
// code, so they are null images before the first call.
void TCompFrame::ApplyColors(TTabSheet*)
{
    const QPalette& colours = palette();
    for (int row = 0; row < kCompClassRows; ++row) {
        QImage image(16, 16, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it is cleared before the rounded frame is drawn;
        // otherwise the corners would show garbage.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setPen(colours.color(QPalette::Disabled, QPalette::Text));
        p.setBrush(colours.color(QPalette::ToolTipBase));
        p.drawRoundedRect(QRect(0, 0, 15, 15), 2, 2);
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(ToQColor(m_context.Colors.ClassColor(ComplexClassLetters[row])));
        p.drawText(QRect(1, 1, 14, 14).adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
            QString(QLatin1Char(ComplexClassLetters[row])));
        m_classImages[static_cast<std::size_t>(row)] = image;
    }
    // Has to stay in the order of ComplexClassLetters: one row index picks the button, its letter
    // and its colour.
    static const color::Entry entries[kCompClassRows] = { color::ClassNormal, color::ClassVentricular,
        color::ClassPaced, color::ClassArtifact, color::ClassUndetermined };
    const auto& buttons = CompButtons;
    for (int row = 0; row < kCompClassRows; ++row) {
        QPalette p = buttons[static_cast<std::size_t>(row)]->palette();
        p.setColor(QPalette::ButtonText, ToQColor(m_context.Colors.Color(entries[row])));
        buttons[static_cast<std::size_t>(row)]->setPalette(p);
    }
    for (QLabel* number : { m_counts.CountLabel, m_counts.SelectLabel }) {
        QPalette p = number->palette();
        p.setColor(QPalette::WindowText, ToQColor(m_context.Colors.Color(color::Marks)));
        number->setPalette(p);
    }
    NavPaint->SetColors(m_context.Colors);
    // The thumbnails are asked for again while painting, so a repaint is enough to refresh them.
    CompGrid->viewport()->update();
}

void TCompFrame::MainKeyDown(QKeyEvent* event)
{
    HandleMainKey(event->key(), QCursor::pos());
}

QList<TCollapsePanel*> TCompFrame::CollapsiblePanels() const
{
    return { SelTypePanel, CorrectPanel, ParInfoPanel };
}

// The widgets are refreshed only if the model accepted the complex; otherwise the page stays as it
// was.
void TCompFrame::ShowComplexClass(const TComplex* complex)
{
    if (m_model.ShowComplexClass(complex))
        showState();
}

void TCompFrame::ShowClass(char letter)
{
    m_model.ShowClass(letter);
    showState();
}

// Focus goes to the thumbnails even if the row did not change, as the class grid itself takes
// none. A disabled or hidden grid is passed over.
void TCompFrame::chooseClassRow(int row)
{
    if (m_model.ChooseClassRow(row))
        showState();
    if (CompGrid->isEnabled() && CompGrid->isVisible())
        CompGrid->setFocus();
}

// There is no loop between tab and model: showState sets the tab index back with the signals of
// TabSet blocked.
void TCompFrame::tabChosen(int tab)
{
    m_model.ChangeTab(tab, true);
    showState();
}

// Returns the painter's single buffer, not a picture per item: the next call overwrites it, so the
// caller has to draw it first. Null means no painter or no complex at this index.
const QImage* TCompFrame::thumb(int index)
{
    const TThumbItem item = m_model.ThumbAt(index);
    if (!m_thumb || item.Complex == nullptr)
        return nullptr;
    // Both labels are set under the lock and the position after its release, so a picture made for
    // the new position already carries this item's labels and not those of the previous one.
    ++m_thumb->UpdateLock;
    m_thumb->SetLabel(0, item.Letter);
    m_thumb->SetLabel(2, item.Label);
    m_thumb->UpdateLock = std::max(m_thumb->UpdateLock - 1, 0);
    m_thumb->SetPosition(item.Complex->Position);
    return &m_thumb->Buffer;
}

// Shows the part of the hint after the bar. Setting the property alone would not change the status
// bar while the mouse stays inside the widget, so a status tip event is sent as well; it travels
// up the parents to the window.
void TCompFrame::showStatusHint(QWidget* widget, const QString& hint)
{
    const QString text = hint.section(QLatin1Char('|'), 1);
    // Hover calls come with each mouse move, so an unchanged text ends here without another event.
    if (widget->statusTip() == text)
        return;
    widget->setStatusTip(text);
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(widget, &tip);
}

// Places the four counter labels from their real widths. Each must be fitted to its text before it
// is measured, so this runs again whenever a number or the header's width changes.
void TCompFrame::arrangeHeader()
{
    const std::array<QLabel*, 4> labels = m_counts.Counts();
    std::array<int, 4> widths {};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        labels[i]->adjustSize();
        widths[i] = labels[i]->width();
    }
    const std::array<int, 4> lefts = HeaderCountLefts(HeaderPanel->width(), widths);
    for (std::size_t i = 0; i < labels.size(); ++i)
        labels[i]->move(lefts[i], 2);
}

void TCompFrame::stripChanged()
{
    // The spans refer to the model's position lists without copying them. After those lists
    // change, this function has to run again before the strip is drawn, or it would read stale
    // memory.
    std::vector<std::span<const std::int32_t>> sequences;
    sequences.reserve(m_model.StripPositions().size());
    for (const auto& positions : m_model.StripPositions())
        sequences.emplace_back(positions);
    thumbs::TNavStrip& strip = NavPaint->Strip();
    strip.SetSequences(std::move(sequences));
    // Kept in a local variable because the length function takes an address.
    const TTimeBase timeBase = m_study.TimeBase();
    strip.SetStudyLength(GetStudyLength(&timeBase));
    // The hovered item belonged to the old sequences and may no longer exist in the new ones.
    NavPaint->ClearHover();
    NavPaint->Redraw();
}

// Copies the model's state into the widgets and changes nothing in the model, so it can be called
// after an action whether or not anything changed.
void TCompFrame::showState()
{
    // Setting widgets can trigger handlers that call back here; the flag makes such a nested call
    // return at once.
    if (m_showing)
        return;
    m_showing = true;
    {
        // Otherwise setting the tab would be taken for a click and go to the model as a new
        // choice.
        const QSignalBlocker silent(TabSet);
        TabSet->SetTabIndex(m_model.Tab());
    }
    SubPageIndex = m_model.Tab();
    // Single complexes are described by parameters, clusters and families by the overlay.
    const bool complexes = m_model.Tab() == 2;
    InfoGrid->setVisible(complexes);
    ImpoBox->setVisible(!complexes);
    m_counts.ActiveLabel->setText(m_model.HeaderText());
    m_counts.ActiveLabel->adjustSize();
    m_counts.CountLabel->setText(QString::number(m_model.TotalCount()));
    m_counts.SelectLabel->setText(QString::number(m_model.SelectedCount()));
    // After the new numbers are in, since the labels' positions depend on their widths.
    arrangeHeader();
    const TClassButtons layout = m_model.Buttons();
    const auto& buttons = CompButtons;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->setVisible(layout.Visible[i]);
        buttons[i]->setEnabled(layout.Enabled[i]);
        buttons[i]->move(layout.Left[i], 26);
    }
    // These three act on the marked items, so one condition from the model governs them together.
    for (QWidget* control : std::initializer_list<QWidget*> { DeleteButton, SortCombo, SelectCheck })
        control->setEnabled(layout.Delete);
    TypeGrid->viewport()->update();
    // A full reload is made only if the model's contents were renewed; a change of marks needs
    // just a repaint. The stored revision starts at -1, so it differs from a model that counts up
    // from 0 and the first call loads the grid.
    if (m_gridRevision != m_model.GridRevision()) {
        m_gridRevision = m_model.GridRevision();
        CompGrid->Reload();
    } else {
        CompGrid->viewport()->update();
    }
    NavPaint->SetCurrent(m_model.StripCurrent());
    m_showing = false;
}

// Keeps 8 pixels free on both sides: a panel 196 wide gives 180 for its contents. Widths below 16
// give 0.
void TCompFrame::panelResized(TCollapsePanel* panel)
{
    const int inner = std::max(panel->width() - 16, 0);
    if (panel == SelTypePanel) {
        TypeGrid->resize(inner, TypeGrid->height());
        // After the resize, because the caption column takes what the new width leaves.
        sizeColumns(TypeGrid);
    } else if (panel == CorrectPanel) {
        // The 31 is the button's 23 pixels plus the margin of 8; a panel 196 wide puts it at 165.
        DeleteButton->move(panel->width() - 31, DeleteButton->y());
        SortCombo->resize(inner, SortCombo->height());
    } else {
        InfoGrid->resize(inner, InfoGrid->height());
        // The overlay is resized even while hidden, so it already fits when the tab brings it
        // back.
        ImpoBox->resize(inner, ImpoBox->height());
        sizeColumns(InfoGrid);
    }
}

void TCompFrame::resizeEvent(QResizeEvent* event)
{
    TRootFrame::resizeEvent(event);
    arrangeHeader();
}

// Handles events of two inner widgets in place of subclasses for them. Returning true keeps the
// event from the widget itself; anything not handled goes on to the base page.
bool TCompFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ImpoPaint && event->type() == QEvent::Paint) {
        // Drawn from inside the widget's own paint event, the only time Qt normally allows
        // painting on a widget.
        paintImposition();
        return true;
    } else if (watched == ImpoPaint && event->type() == QEvent::MouseButtonDblClick) {
        ImpoPaintDblClick();
        return true;
    } else if (watched == TypeGrid->viewport() && typeGridDragEvent(event)) {
        return true;
    }
    return TPageFrame::eventFilter(watched, event);
}
