/*
 * Builds and runs the page that shows a study's episodes as thumbnails, with a navigation strip, a
 * statistics table and a box that puts episodes into the report. The model holds the episodes,
 * their order and the grid's marks, and the widgets are refreshed from it. A command changes the
 * model first; then changed() refreshes the page after an edit that keeps the list, and
 * showLoaded() after one that replaces or reorders it. Initialize creates the thumbnail painter
 * and SaveState drops it, so pictures exist only between the two. The sort combo and the model's
 * SortOrder have to agree, and Update takes the combo's value.
 */
#include "pages/episodes/episframe.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "widgets/controls/collapsepanel.h"
#include "widgets/kit/messagewnd.h"
#include "dialogs/analysis/nameepiswnd.h"
#include "gui/hinttext.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/datapaths.h"
#include "foundation/settings.h"
#include "gui/paint/colormath.h"
#include "widgets/kit/controlutils.h"
#include "widgets/pagepieces/headercounts.h"
#include "widgets/pagepieces/navstripview.h"
#include "widgets/pagepieces/resizehook.h"
#include "widgets/pagepieces/thumbgridview.h"
#include "widgets/pagepieces/thumbpage.h"
#include "widgets/pagepieces/menuitem.h"
#include "pages/episodes/episstats.h"
#include "render/small/smallview.h"
#include "render/strip/stripstudy.h"
#include "study/recognize/heartrate/episodes.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"

namespace {

// The report mark: a small sheet with a tick.
QImage makeReportMark()
{
    QImage mark(12, 12, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setPen(QColor(0, 0, 0));
    painter.setBrush(QColor(255, 255, 225));
    // A one-pixel pen draws an outline one pixel larger than the given size, so 11 by 11 covers
    // the whole 12 by 12 image.
    painter.drawRect(0, 0, 11, 11);
    QPen tick(QColor(0, 128, 0));
    tick.setWidth(2);
    painter.setPen(tick);
    painter.drawPolyline(QPolygon({ QPoint(2, 6), QPoint(5, 9), QPoint(10, 2) }));
    return mark;
}

} // namespace

// Everything is built and given its starting values before the signals are connected, so the
// set-up does not run the handlers against a page that is not loaded yet.
TEpisFrame::TEpisFrame(const TPageContext& context, QWidget* parent, TOptions options)
    : TPageFrame(context, parent)
    , m_options(std::move(options))
    , m_model(context.Study)
    , m_reportMark(makeReportMark())
{
    // ---- the header and the view ----
    m_counts.Build(HeaderPanel, QStringLiteral("Эпизоды"), Qt::AlignVCenter);
    m_counts.ActiveLabel->move(6, 2);
    PrintTitle = MakeHeaderLabel(HeaderPanel, QStringLiteral("Включено в отчет: "), "PrintTitle");
    PrintLabel = MakeHeaderLabel(HeaderPanel, QStringLiteral("0"), "PrintLabel");
    PrintLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A starting colour from the palette; ApplyColors later gives the same three numbers the
    // program's own colours.
    for (QLabel* number : { m_counts.CountLabel, PrintLabel, m_counts.SelectLabel }) {
        QPalette p = number->palette();
        p.setColor(QPalette::WindowText, p.color(QPalette::Highlight));
        number->setPalette(p);
    }
    ArrangeOnResize(HeaderPanel, [this] { arrangeHeader(); });

    // The view works on the model's own Grid, so the marks and the current cell set with mouse or
    // keys are what the model's commands read.
    EpisGrid = new TThumbGridView(m_model.Grid, ViewPanel);
    EpisGrid->setObjectName(QStringLiteral("EpisGrid"));
    EpisGrid->Frames = TThumbGridView::PageFrames();
    NavPaint = new TNavStripView(4, m_context.Colors, ViewPanel);
    NavPaint->setObjectName(QStringLiteral("NavPaint"));
    auto* viewLayout = static_cast<QVBoxLayout*>(ViewPanel->layout());
    // takeAt only detaches the item, so it has to be deleted here. This relies on the stretch
    // being the last item of the base's layout, and so has to come before the two widgets are
    // added.
    delete viewLayout->takeAt(viewLayout->count() - 1); // the base's stretch: the grid takes the room
    viewLayout->addWidget(EpisGrid, 1);
    viewLayout->addWidget(NavPaint);
    FocusControl = EpisGrid;

    // ---- the control column ----
    QFont bold = font();
    bold.setBold(true);
    QFont plain = font(); // the panels' contents do not take the bold of their captions
    plain.setBold(false);
    // The bold font is meant for the caption, but child widgets inherit it; that is why controls
    // put into a panel are given `plain` or another font of their own.
    const auto panel = [&](const char* name, const char* caption, int height) {
        TCollapsePanel* made = AddConsole(name, QString::fromUtf8(caption), height);
        made->setFont(bold);
        return made;
    };
    EpisodePanel = panel("EpisodePanel", "Эпизоды", 323);
    ParamsPanel = panel("ParamsPanel", "Параметры", 66);
    FinishConsoles();

    StatGrid = new TEpisStatGrid(m_model, EpisodePanel);
    StatGrid->setObjectName(QStringLiteral("StatGrid"));
    QFont small = ViewPanel->font(); // the table's narrow columns are laid out for the small font
    small.setBold(false);
    StatGrid->setFont(small);
    // The width is provisional: arrangeEpisodePanel stretches the table to the panel. The font is
    // set first, because the column width below is measured with it.
    StatGrid->setGeometry(8, 26, 180, 263);
    // The console column as wide as the table's captions need at its font.
    FitControlColumn(16 + EpisStatGridWidthNeeded(StatGrid->fontMetrics()));
    ReportCheck = new QCheckBox(QStringLiteral("Добавить в отчет"), EpisodePanel);
    ReportCheck->setObjectName(QStringLiteral("ReportCheck"));
    ReportCheck->setFont(plain);
    ReportCheck->move(8, 297);
    // The two buttons beside the box; arrangeEpisodePanel places them at the panel's right edge.
    const auto button = [this](const char* name, QStyle::StandardPixmap icon, const char* hint) {
        auto* made = new QToolButton(EpisodePanel);
        made->setObjectName(QString::fromLatin1(name));
        made->setIcon(style()->standardIcon(icon));
        made->setToolTip(QString::fromUtf8(hint));
        made->setAutoRaise(true);
        made->setGeometry(0, 293, 23, 22);
        return made;
    };
    RenameButton = button("RenameButton", QStyle::SP_FileDialogDetailedView, "Переименовать");
    // Hidden until Initialize reads the EpisRename setting; the menu item for renaming goes the
    // same way.
    RenameButton->setVisible(false);
    DeleteButton = button("DeleteButton", QStyle::SP_TrashIcon, "Удалить из эпизодов");
    QLabel* sortLabel = new QLabel(QStringLiteral("Сортировка эпизодов"), ParamsPanel);
    sortLabel->setFont(plain);
    sortLabel->move(8, 22);
    SortCombo = new QComboBox(ParamsPanel);
    SortCombo->setObjectName(QStringLiteral("SortCombo"));
    SortCombo->setFont(plain);
    SortCombo->addItems({ QStringLiteral("По времени возникновения"), QStringLiteral("По наименованию"),
        QStringLiteral("По степени значимости") });
    // Set before the change signal is connected, so it does not sort or load anything.
    SortCombo->setCurrentIndex(0);
    // The form's 21 pixels, as the other pages' combo boxes: the style's taller hint would reach
    // past the panel's 66.
    SortCombo->setGeometry(8, 38, 180, 21);

    // ---- the popup menu ----
    PopupMenu = new QMenu(this);
    PopupInReport = AddMenuItem(PopupMenu, "Добавить в отчет", "Добавить выделенный эпизод в отчет");
    PopupInReport->setCheckable(true);
    // Marked as the default because a double click on the grid runs the same command.
    PopupMenu->setDefaultAction(PopupInReport);
    PopupDelEpisode = AddMenuItem(PopupMenu, "Удалить из эпизодов", "Удалить выделенные эпизоды");
    PopupMenu->addSeparator();
    PopupRename = AddMenuItem(PopupMenu, "Переименовать...", "Переименовать выделенные эпизоды");
    PopupRename->setVisible(false);
    PopupMenu->addSeparator();
    // Offers two of the combo's three orders. Their numbers, 0 and 1, are also the combo's
    // indexes, which PopupSortClick depends on.
    PopupSort.Build(PopupMenu, QStringLiteral("Изменить порядок сортировки эпизодов"),
        { QStringLiteral("По времени возникновения"), QStringLiteral("По наименованию эпизодов") },
        QStringLiteral("Изменить порядок сортировки эпизодов"), [this](int order) { PopupSortClick(order); });
    PopupMenu->addSeparator();
    PopupGotoVio
        = AddMenuItem(PopupMenu, "Найти в «Нарушениях»", "Найти выделенный эпизод в окне анализа нарушений ритма");
    PopupRebuild
        = AddMenuItem(PopupMenu, "Обновить эпизоды", "Обновить состав эпизодов с учетом врачебных корректировок");
    PopupMenu->addSeparator();
    PopupSelectAll = AddMenuItem(PopupMenu, "Выделить все", "Выделить все эпизоды");
    PopupSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    PopupSelectAll->setShortcutContext(Qt::WidgetShortcut); // the grid takes the key itself

    // ---- wiring ----
    ArrangeOnResize(EpisodePanel, [this] { arrangeEpisodePanel(); });
    ArrangeOnResize(ParamsPanel, [this] { arrangeParamsPanel(); });
    // `clicked` comes from the user and not from setCheckState, so showing the selection's state
    // in the box does not change episodes.
    connect(ReportCheck, &QCheckBox::clicked, this, [this] { ReportCheckClick(); });
    connect(RenameButton, &QToolButton::clicked, this, [this] { RenameButtonClick(); });
    connect(DeleteButton, &QToolButton::clicked, this, [this] { DeleteButtonClick(); });
    connect(SortCombo, &QComboBox::currentIndexChanged, this, [this] { SortComboChange(); });
    connect(PopupInReport, &QAction::triggered, this, [this] { PopupInReportClick(); });
    connect(PopupDelEpisode, &QAction::triggered, this, [this] { DeleteButtonClick(); });
    connect(PopupRename, &QAction::triggered, this, [this] { RenameButtonClick(); });
    connect(PopupGotoVio, &QAction::triggered, this, [this] { PopupGotoVioClick(); });
    connect(PopupRebuild, &QAction::triggered, this, [this] { PopupRebuildClick(); });
    connect(PopupSelectAll, &QAction::triggered, this, [this] { PopupSelectAllClick(); });

    // The pointer is over the grid now, so a highlight left on the strip is cleared.
    EpisGrid->OnHover = [this](int index) {
        ShowWidgetHint(EpisGrid->viewport(), QString::fromStdString(m_model.EpisodeHint(index)));
        NavPaint->ClearHover();
    };
    // Gives the grid its picture source and its reactions. The menu's state is worked out just
    // before it opens, so it matches the marks at that moment.
    WireThumbGrid(*EpisGrid, m_thumb, m_context.Settings,
        { [this](int index) { return thumb(index); }, [this] { selectionChanged(); }, [this] { moveToCurrent(); },
            nullptr,
            [this](const QPoint& at) {
                PopupMenuPopup();
                PopupMenu->exec(at);
            } });
    EpisGrid->OnDoubleClick = [this](int) { PopupInReportClick(); };
    // The strip's item index is an episode index, because drawNavStrip fills the strip from the
    // model's positions. A pick beside the marks is ignored; otherwise the grid and the study
    // position both follow.
    NavPaint->OnPick = [this](thumbs::TStripItem item) {
        if (!m_model.IsEpisode(item.Index))
            return;
        EpisGrid->SelectIndex(item.Index);
        SetPosition(m_model.Episode(item.Index).Position);
    };
    // Over a mark the hint is taken at the episode's own position, and elsewhere at the sample
    // under the pointer, so a mark gives the same hint across its whole width.
    NavPaint->HintAt = [this](int x, thumbs::TStripItem hover) {
        const std::int32_t sample
            = m_model.IsEpisode(hover.Index) ? m_model.Episode(hover.Index).Position : NavPaint->Strip().XToSample(x);
        const QString hint = QString::fromStdString(m_model.PointerHint(sample));
        ShowWidgetHint(NavPaint, hint);
        return hint;
    };
    StatGrid->OnRowPress = [this](int row) { StatGridMouseDown(row); };
    StatGrid->OnRowHover = [this](int row) {
        ShowWidgetHint(StatGrid,
            m_model.StatRowActive(row)
                ? QStringLiteral("|Щелкните мышью в таблице для перебора соответствующих эпизодов")
                : QString());
    };
}

TEpisFrame::~TEpisFrame() = default;

QList<TCollapsePanel*> TEpisFrame::CollapsiblePanels() const
{
    return { EpisodePanel, ParamsPanel };
}

// ---- the page protocol ------------------------------------------------------------------------

void TEpisFrame::Initialize()
{
    // Made for the grid's present cell size; until this has run, thumb() has no pictures to give.
    m_thumb = MakeThumbPainter(m_context.Colors, m_study, m_context.Settings, false, EpisGrid->CellSize());
    NavPaint->ClearHover();
    // Stays on while the page is being set up; RestoreLayout turns it off again after arranging
    // the panels.
    EpisodePanel->SetQuickCollapse(true);
    ParamsPanel->SetQuickCollapse(true);
    RenameButton->setVisible(m_context.Settings.EpisRename);
    PopupRename->setVisible(m_context.Settings.EpisRename);
    // The stored order goes to the model first and then silently to the combo, so SortComboChange
    // does not load episodes during initialisation.
    m_model.SortOrder = ReadEpisodeSort(m_context.Store);
    SetControlValueSilently(SortCombo, m_model.SortOrder);
}

void TEpisFrame::RestoreLayout()
{
    arrangeEpisodePanel();
    arrangeParamsPanel();
    EpisodePanel->SetQuickCollapse(false);
    ParamsPanel->SetQuickCollapse(false);
}

void TEpisFrame::SaveState()
{
    // The combo is the source for the stored order, just as it is in Update.
    WriteEpisodeSort(m_context.Store, SortCombo->currentIndex());
    m_thumb.reset();
}

void TEpisFrame::ApplyColors(TTabSheet*)
{
    ColorHeaderNumbers({ m_counts.CountLabel, PrintLabel, m_counts.SelectLabel }, m_context.Colors);
    NavPaint->SetColors(m_context.Colors);
}

void TEpisFrame::Update()
{
    // Taken from the combo before the model updates, so that the episodes come out in the order
    // the page shows. Rebuild leaves the model's order as it stands.
    m_model.SortOrder = SortCombo->currentIndex();
    applyViewSettings();
    m_model.Update();
    showLoaded();
}

void TEpisFrame::Rebuild()
{
    applyViewSettings();
    m_model.Rebuild();
    showLoaded();
}

void TEpisFrame::applyViewSettings()
{
    // The grid counts one column more than SetColumns is given: with VioCols at 4 a count of 5 is
    // already right, and the columns are not laid out again.
    if (EpisGrid->Grid().ColumnCount() != m_context.Settings.VioCols + 1)
        EpisGrid->SetColumns(m_context.Settings.VioCols);
    ApplyThumbSettings(m_thumb.get(), m_context.Settings);
}

// ---- loading and showing ----------------------------------------------------------------------

void TEpisFrame::LoadEpisodes(bool atPosition)
{
    // Passes the page's present position along, for the model to use when `atPosition` asks for
    // it.
    m_model.LoadEpisodes(atPosition, Position());
    showLoaded();
}

void TEpisFrame::showLoaded()
{
    // Brings every part of the page in line with the model after the list has changed: counters,
    // grid, report box, statistics and strip. It reads the model throughout, so the model has to
    // be finished first.
    const int n = m_model.Count();
    SetTotalCount(n);
    SetSelectedCount(m_model.Grid.MarkedCount());
    m_counts.ActiveLabel->setText(QString::fromStdString(m_model.ActiveText()));
    m_counts.ActiveLabel->adjustSize();
    EpisGrid->Reload();
    showReportBox();
    showStatistics();
    drawNavStrip();
    // The list's type is spelled out because pointers to different widget classes do not deduce to
    // a common one. With no episodes these controls have nothing to act on and are disabled.
    for (QWidget* control : std::initializer_list<QWidget*> { ReportCheck, RenameButton, DeleteButton, SortCombo })
        control->setEnabled(n > 0);
}

void TEpisFrame::showStatistics()
{
    // Repaints the table from the model and refreshes the report counter beside it, as both depend
    // on the episodes' report flags.
    StatGrid->update();
    SetReportCount(m_model.ReportCount());
}

void TEpisFrame::showReportBox()
{
    const TEpisModel::TReportBox box = m_model.ReportBox();
    ShowSelectionBox(ReportCheck, box.Grey, box.Checked, box.Enabled);
}

void TEpisFrame::drawNavStrip()
{
    const TTimeBase timeBase = m_study.TimeBase();
    NavPaint->Strip().SetStudyLength(GetStudyLength(&timeBase));
    NavPaint->Strip().SetPositions(m_model.Positions());
    NavPaint->Redraw();
    // Set after the new positions are in, since the current index refers to that list.
    NavPaint->SetCurrent(thumbs::TStripItem { 0, m_model.Grid.Current() });
}

const QImage* TEpisFrame::thumb(int index)
{
    // No picture before Initialize, after SaveState, or for a cell that holds no episode.
    if (!m_thumb || !m_model.IsEpisode(index))
        return nullptr;
    // Raised while the labels and the overlay change, and lowered before SetPosition so that the
    // move to the episode falls outside the lock.
    ++m_thumb->UpdateLock;
    m_thumb->SetLabel(1, QString::fromStdString(m_model.EpisodeLabel(index)));
    m_thumb->SetLabel(2, QString::fromStdString(m_model.TimeLabel(index)));
    m_thumb->SetLabel(3, QString::fromStdString(m_model.HrLabel(index)));
    // The painter is shared by all cells, so an episode outside the report has to be given an
    // empty image, or it would keep the previous one's mark.
    m_thumb->SetOverlay(m_model.Episode(index).Include != 0 ? m_reportMark : QImage());
    --m_thumb->UpdateLock;
    m_thumb->SetPosition(m_model.Episode(index).Position);
    // Points into the one shared buffer, which the next call overwrites; the caller has to draw it
    // before asking for another cell.
    return &m_thumb->Buffer;
}

void TEpisFrame::selectionChanged()
{
    SetSelectedCount(m_model.Grid.MarkedCount());
    m_counts.ActiveLabel->setText(QString::fromStdString(m_model.ActiveText()));
    m_counts.ActiveLabel->adjustSize();
    // With SyncByKeys on, the study position follows each selection change; otherwise it waits for
    // the grid's own move callback.
    if (m_context.Settings.SyncByKeys)
        moveToCurrent();
    NavPaint->SetCurrent(thumbs::TStripItem { 0, m_model.Grid.Current() });
    showReportBox();
}

void TEpisFrame::moveToCurrent()
{
    const int current = m_model.Grid.Current();
    // The current cell need not hold an episode, for example when the list is empty.
    if (m_model.IsEpisode(current))
        SetPosition(m_model.Episode(current).Position);
}

// ---- header and panels ------------------------------------------------------------------------

void TEpisFrame::SetTotalCount(int count)
{
    m_counts.CountLabel->setText(QString::number(count));
    // A number with more digits is wider and pushes the pairs left of it, so each counter change
    // lays the header out again.
    arrangeHeader();
}

void TEpisFrame::SetReportCount(int count)
{
    PrintLabel->setText(QString::number(count));
    arrangeHeader();
}

void TEpisFrame::SetSelectedCount(int count)
{
    m_counts.SelectLabel->setText(QString::number(count));
    arrangeHeader();
}

void TEpisFrame::arrangeHeader()
{
    // From the right: each number with its title just left of it, 16 pixels between the pairs.
    int right = HeaderPanel->width() - 6;
    // In a header 600 wide the first number ends at 594; at 20 wide it starts at 574, and its
    // title, 80 wide, at 494. The next pair then ends at 478. The order puts the selected count
    // rightmost and the total leftmost.
    for (auto [title, number] : { std::pair { m_counts.SelectTitle, m_counts.SelectLabel },
             std::pair { PrintTitle, PrintLabel }, std::pair { m_counts.CountTitle, m_counts.CountLabel } }) {
        number->adjustSize();
        title->adjustSize();
        const int y = (HeaderPanel->height() - number->height()) / 2;
        number->move(right - number->width(), y);
        title->move(number->x() - title->width(), y);
        right = title->x() - 16;
    }
    m_counts.ActiveLabel->move(6, (HeaderPanel->height() - m_counts.ActiveLabel->height()) / 2);
}

void TEpisFrame::arrangeEpisodePanel()
{
    const int w = EpisodePanel->width();
    // Eight pixels stay free on each side; the lower bound keeps a very narrow panel from asking
    // for a negative width.
    StatGrid->resize(std::max(w - 16, 0), StatGrid->height());
    // The buttons are 23 wide: in a panel of 196 they start at 141 and 165, one pixel apart, and
    // the second ends 8 pixels before the edge.
    RenameButton->move(w - 55, RenameButton->y());
    DeleteButton->move(w - 31, DeleteButton->y());
}

void TEpisFrame::arrangeParamsPanel()
{
    SortCombo->resize(std::max(ParamsPanel->width() - 16, 0), SortCombo->height());
}

QString TEpisFrame::GridHint() const
{
    // Read from the viewport, because that is the widget the grid's hover hint is set on.
    return EpisGrid->viewport()->statusTip();
}

QString TEpisFrame::StatHint() const
{
    return StatGrid->statusTip();
}

QString TEpisFrame::NavHint() const
{
    return NavPaint->statusTip();
}

// ---- commands ---------------------------------------------------------------------------------

void TEpisFrame::changed()
{
    // For edits that keep the list and its order: the host is told, then the cells and statistics
    // are repainted without reloading the grid, and so without rebuilding the strip.
    if (Closures.OnModified)
        Closures.OnModified(this);
    EpisGrid->viewport()->update();
    showStatistics();
}

bool TEpisFrame::applyReportCheck()
{
    const Qt::CheckState state = ReportCheck->checkState();
    // A grey box stands for no decision, so the model is left alone and false is returned.
    // Otherwise the result is whether the model reports a change.
    const bool modified = state != Qt::PartiallyChecked && m_model.ApplyReport(state == Qt::Checked);
    const QSignalBlocker blocker(ReportCheck);
    // Back to two states, so that later clicks go between on and off without passing through grey.
    // The blocker keeps this from emitting signals.
    ReportCheck->setTristate(false);
    return modified;
}

void TEpisFrame::ReportCheckClick()
{
    if (applyReportCheck())
        changed();
}

void TEpisFrame::PopupInReportClick()
{
    if (!m_model.IsEpisode(m_model.Grid.Current()))
        return;
    // The current episode is switched first and the box then takes its new state.
    const Qt::CheckState state = m_model.ToggleCurrentReport() ? Qt::Checked : Qt::Unchecked;
    // Read before the box is set. With a grey box over mixed marks and the current episode
    // switched on, the states differ and all the marked episodes are switched on; with a box
    // already showing the new state, only the current one changes.
    const bool boxChanges = ReportCheck->checkState() != state;
    {
        const QSignalBlocker blocker(ReportCheck);
        ReportCheck->setCheckState(state);
    }
    // The box's own click runs when the box changed, so that every selected episode follows it.
    if (boxChanges)
        applyReportCheck();
    // Called in both cases, since the switch above has already changed the study.
    changed();
}

void TEpisFrame::PopupGotoVioClick()
{
    const int current = m_model.Grid.Current();
    if (!Closures.OnShowViolation || !m_model.IsEpisode(current))
        return;
    const int type = m_model.ViolationType();
    // A negative type means that the model has no violation to go to, and nothing is opened.
    if (type >= 0)
        Closures.OnShowViolation(this, type, m_model.Episode(current).Position);
}

void TEpisFrame::PopupSelectAllClick()
{
    if (m_model.Count() > 0)
        EpisGrid->SelectAll();
}

void TEpisFrame::RenameButtonClick()
{
    if (m_model.Count() == 0)
        return;
    // An optional factory can supply another dialog; without one the program's own is created.
    // Either way the page owns it and it is gone when the command ends.
    std::unique_ptr<TEpisNameDialog> dialog = m_options.NameDialog
        ? m_options.NameDialog(window())
        : std::make_unique<TNameEpisWnd>(m_context.Settings, window());
    const TEpisModel::TRenameInput input = m_model.RenameInput();
    for (const std::string& line : input.Lines)
        dialog->ListBox->addItem(QString::fromStdString(line));
    // Comes after the lines have been added, as a row has to exist before it can be made current.
    dialog->ListBox->setCurrentRow(input.CurrentLine);
    dialog->EpisodeName = QString::fromStdString(input.Name);
    // The order of the test keeps a cancelled dialog from renaming, and the host is told only when
    // Rename reports a change.
    if (dialog->Execute() == kMrOk && m_model.Rename(dialog->EpisodeName.toStdString()))
        changed();
}

void TEpisFrame::DeleteButtonClick()
{
    const int marked = m_model.Grid.MarkedCount();
    if (m_model.Count() == 0 || marked == 0)
        return;
    // A single episode is deleted without asking. For several, any answer other than Yes leaves
    // them all in place.
    if (marked != 1
        && m_context.Dialogs.ShowMessage(
               QStringLiteral("Удалить все выделенные эпизоды?"), QStringLiteral("Удаление"), 3)
            != kMrYes)
        return;
    m_model.DeleteMarked();
    if (Closures.OnModified)
        Closures.OnModified(this);
    // A full refresh, because deleting shifts the indexes that the grid and the strip use.
    showLoaded();
}

void TEpisFrame::PopupRebuildClick()
{
    // Asks only when there are report marks to lose; with none the episodes are made anew at once.
    if (m_model.ReportCount() > 0
        && m_context.Dialogs.ShowMessage(
               QStringLiteral("Информация об эпизодах, включенных в отчет, будет потеряна. Продолжить?"),
               QStringLiteral("Предупреждение"), 3)
            != kMrYes)
        return;
    applyViewSettings();
    m_model.MakeAuto();
    showLoaded();
    if (Closures.OnModified)
        Closures.OnModified(this);
}

void TEpisFrame::SortComboChange()
{
    // The present position goes along with the new order, as an episode's index does not survive
    // sorting.
    m_model.Sort(SortCombo->currentIndex(), Position());
    showLoaded();
}

void TEpisFrame::PopupSortClick(int order)
{
    // Set silently and followed by a direct call, so the sort runs exactly once, even when the
    // combo already showed this order and would not have signalled a change.
    SetControlValueSilently(SortCombo, order);
    SortComboChange();
}

void TEpisFrame::PopupMenuPopup()
{
    // Taken once from the model, so all the items describe the same moment.
    const TEpisModel::TMenuState state = m_model.MenuState();
    PopupInReport->setEnabled(state.InReport);
    PopupInReport->setChecked(state.InReportChecked);
    // The sort submenu is disabled through its menuAction, the entry that stands for it in the
    // parent menu.
    for (QAction* action : { PopupDelEpisode, PopupRename, PopupSort.Menu->menuAction(), PopupSelectAll })
        action->setEnabled(state.Episodes);
    PopupSort.Items[0]->setChecked(state.SortTimeChecked);
    PopupSort.Items[1]->setChecked(state.SortNameChecked);
    PopupGotoVio->setEnabled(state.GotoVio);
    PopupRebuild->setEnabled(state.Rebuild);
}

void TEpisFrame::StatGridMouseDown(int row)
{
    // Each press asks the model for the next episode of that row, so repeated presses step through
    // them; a negative answer moves nothing.
    const int found = m_model.StepInRow(row);
    if (found >= 0) {
        EpisGrid->ResetTo(found);
        SetPosition(m_model.Episode(found).Position);
    }
    // Done even when nothing was found, so that the keys go to the grid after a click in the
    // table.
    EpisGrid->setFocus();
}
