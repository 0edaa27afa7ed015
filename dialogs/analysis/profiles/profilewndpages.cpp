// The three criteria pages of the profile dialog: their controls, loading them from the editor's
// state and reading them back, and their commands.

#include <array>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>

#include "widgets/controls/datetimeedit.h"
#include "widgets/controls/numericedit.h"
#include "dialogs/analysis/addagewnd.h"
#include "dialogs/analysis/profiles/drawnitems.h"
#include "dialogs/analysis/profiles/profilegridview.h"
#include "dialogs/analysis/profiles/profilewnd.h"
#include "widgets/kit/controlutils.h"
#include "gui/hinttext.h"

namespace {

// Controls are built by the three make…Page methods at fixed positions, and prepareGrids then sets
// column widths, layouts and the list contents that do not change, so it has to run after all
// three. showControls copies Editor's state into the controls with their signals silenced, and
// readControls copies it back. User actions reach Editor through ControlsChange or a click
// handler. Grid cells bypass readControls, because the cell editors write them. Handlers that
// replace or switch a grid's data close the open cell editor first, so its text lands in the old
// data.
constexpr int kPageListItemHeight = 14;

// Just the weight of the control's current font is changed. The same pointer comes back, so the
// call can wrap a new expression.
template <typename T> T* withBold(T* control, bool bold)
{
    QFont font = control->font();
    font.setBold(bold);
    control->setFont(font);
    return control;
}

// Controls inside a bold box keep the form's regular font.
template <typename T> T* regular(T* control)
{
    return withBold(control, false);
}

// Children inherit the box's bold font, which is why the other factories pass their controls
// through regular.
QGroupBox* makeBox(const QString& caption, QWidget* parent, const QRect& geometry)
{
    auto* box = withBold(new QGroupBox(caption, parent), true);
    box->setGeometry(geometry);
    return box;
}

QLabel* makeLabel(const QString& text, QWidget* parent, const QRect& geometry)
{
    auto* label = regular(new QLabel(text, parent));
    label->setGeometry(geometry);
    return label;
}

// The pages fill this by position, so the field order matters: { 0, 1, 2, 0.01, true } means a
// range of 0 to 1 with two decimals, a step of 0.01 and zero shown.
struct TNumericShape
{
    double min;
    double max;
    int decimals;
    double step;
    bool showZero;
};

TNumericEdit* makeNumeric(QWidget* parent, const TNumericShape& shape, const QRect& geometry)
{
    auto* edit = regular(new TNumericEdit(parent));
    edit->SetMinValue(shape.min);
    edit->SetMaxValue(shape.max);
    edit->SetPrecision(shape.decimals);
    edit->SetIncrement(shape.step);
    edit->SetShowZero(shape.showZero);
    edit->setGeometry(geometry);
    return edit;
}

// Three captioned numeric edits, one under another, in the lower part of a box.
std::array<TNumericEdit*, 3> makeEditRows(
    QWidget* box, int editLeft, const std::array<std::pair<QString, TNumericShape>, 3>& rows)
{
    std::array<TNumericEdit*, 3> edits {};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The rows start at 138, 160 and 182, and each caption sits two pixels lower than its
        // edit. The last edit ends at 202, inside the 206-pixel boxes that use this.
        const int top = 138 + 22 * static_cast<int>(i);
        makeLabel(rows[i].first, box, QRect(8, top + 2, 160, 20));
        edits[i] = makeNumeric(box, rows[i].second, QRect(editLeft, top, 64, 20));
    }
    return edits;
}

QToolButton* makeSpeedButton(const QString& text, const QString& hint, QWidget* parent, const QRect& geometry)
{
    auto* button = regular(new QToolButton(parent));
    button->setText(text);
    button->setToolTip(ShortHint(hint));
    // Clicking such a button does not move the focus, so an open cell editor gets no FocusOut; the
    // click handlers have to close it themselves.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    button->setGeometry(geometry);
    return button;
}

void fillList(QListWidget* list, const std::vector<std::string>& lines, int selected)
{
    // Both clearing and selecting would emit currentRowChanged and run the click handlers as
    // though the user had picked a row. A selected value of -1 leaves no current row.
    const QSignalBlocker quiet(list);
    list->clear();
    for (const std::string& line : lines)
        list->addItem(QString::fromStdString(line));
    list->setCurrentRow(selected);
}

// One row is added to the count, and every row takes an extra pixel for its line. For 4 rows this
// gives five times (kRowHeight + 1), plus 2.
int gridHeight(int rows)
{
    return (rows + 1) * (TProfileGridView::kRowHeight + 1) + 2;
}

} // namespace

TProfileGridView* TProfileWnd::makeGrid(TProfileGrid& cells, QWidget* parent, const QRect& geometry)
{
    auto* grid = regular(new TProfileGridView(cells, parent));
    grid->setGeometry(geometry);
    // Editability is asked at the moment of selection, so a change of the current profile takes
    // effect without wiring the grid again.
    grid->CanSelect
        = [this, grid](int column, int row) { return Model.Editable() && IsCellEditable(grid->Cells(), column, row); };
    grid->OnSelectCell = [this, grid](int column, int row) { GridsSelectCell(grid, column, row); };
    return grid;
}

void TProfileWnd::makeEcgPage()
{
    QGroupBox* rhythm = makeBox(QStringLiteral("Параметры анализа ритма"), TabEcg, QRect(4, 4, 485, 304));
    makeLabel(QStringLiteral("Разметка ЭКГ и автоматический анализ ритма"), rhythm, QRect(8, 18, 400, 16));
    GridEcg = makeGrid(Editor.Ecg.GridEcg, rhythm, QRect(8, 36, 469, gridHeight(15)));

    QGroupBox* st = makeBox(QStringLiteral("Параметры анализа сегмента ST"), TabEcg, QRect(4, 312, 240, 206));
    makeLabel(QStringLiteral("Кросс-корреляция комплексов в кванте"), st, QRect(8, 16, 224, 16));
    ListStCorr = regular(new QListWidget(st));
    ListStCorr->setGeometry(8, 32, 224, 7 * kPageListItemHeight + 4);
    for (const char* text : kStCorrItems) {
        // Passing the list to the constructor already adds the item, so there is no addItem call.
        auto* item = new QListWidgetItem(QString::fromUtf8(text), ListStCorr);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setSizeHint(QSize(0, kPageListItemHeight));
    }
    // Connected after the items are filled, because setting flags and check states emits
    // itemChanged too.
    connect(ListStCorr, &QListWidget::itemChanged, this, [this] { ControlsChange(ListStCorr); });
    const auto stEdits = makeEditRows(st, 168,
        { { { QStringLiteral("Порог элевации ST (мВ)"), { 0, 1, 2, 0.01, true } },
            { QStringLiteral("Порог депрессии ST (мВ)"), { 0, 1, 2, 0.01, true } },
            { QStringLiteral("Глубина просмотра"), { 1, 64, 0, 1, true } } } });
    EditElev = stEdits[0];
    EditDepr = stEdits[1];
    EditDepth = stEdits[2];

    QGroupBox* qt = makeBox(QStringLiteral("Параметры анализа интервала QT"), TabEcg, QRect(248, 312, 241, 206));
    GridQt = makeGrid(Editor.Ecg.GridQt, qt, QRect(8, 18, 225, gridHeight(4)));
    // Unlike the ST thresholds, the two QT thresholds are created with showZero off.
    const auto qtEdits = makeEditRows(qt, 169,
        { { { QStringLiteral("Порог длинного QT (мс)"), { 0, 2000, 0, 1, false } },
            { QStringLiteral("Порог короткого QT (мс)"), { 0, 2000, 0, 1, false } },
            { QStringLiteral("Глубина просмотра"), { 1, 64, 0, 1, true } } } });
    EditQtMaxLevel = qtEdits[0];
    EditQtMinLevel = qtEdits[1];
    EditQtDepth = qtEdits[2];

    for (TNumericEdit* edit : { EditElev, EditDepr, EditDepth, EditQtMaxLevel, EditQtMinLevel, EditQtDepth })
        connect(edit, &TNumericEdit::OnChange, this, [this, edit] { ControlsChange(edit); });
    // These two edits have a second step on leaving, besides the change signal they share with the
    // rest. The flag tells which one was left: true for the long QT threshold.
    connect(EditQtMaxLevel, &TNumericEdit::OnExit, this, [this] { EditQtLevelsExit(true); });
    connect(EditQtMinLevel, &TNumericEdit::OnExit, this, [this] { EditQtLevelsExit(false); });
}

void TProfileWnd::makeVarPage()
{
    QGroupBox* vrs = makeBox(QStringLiteral("Вариация коротких участков ритмограммы"), TabVar, QRect(4, 4, 485, 300));
    makeLabel(
        QStringLiteral("Стандартная длина короткого участка ритмограммы (интервалов NN)"), vrs, QRect(8, 20, 400, 20));
    EditVrsLen = makeNumeric(vrs, { 1, 100, 0, 1, true }, QRect(413, 20, 64, 20));
    makeLabel(
        QStringLiteral("Минимальная длина короткого участка ритмограммы (интервалов NN)"), vrs, QRect(8, 44, 400, 20));
    EditVrsMin = makeNumeric(vrs, { 1, 100, 0, 1, true }, QRect(413, 44, 64, 20));
    for (TNumericEdit* edit : { EditVrsLen, EditVrsMin })
        connect(edit, &TNumericEdit::OnChange, this, [this, edit] { ControlsChange(edit); });
    makeLabel(QStringLiteral("Диапазоны изменения интервала NN"), vrs, QRect(8, 70, 300, 16));
    GridSplits = makeGrid(Editor.Var.GridSplits, vrs, QRect(8, 86, 284, gridHeight(12)));
    // A cell editor is a sibling of the grid and does not scroll with it, so it would end up over
    // the wrong cell; scrolling closes it instead.
    GridSplits->OnTopLeftChanged = [this] { HideCellEditors(); };

    QGroupBox* standard = makeBox(QStringLiteral("Стандартные диапазоны"), vrs, QRect(298, 86, 179, 66));
    CheckStd8 = regular(new QCheckBox(QStringLiteral("Разбиение на 8 диапазонов"), standard));
    CheckStd8->setGeometry(8, 18, 165, 20);
    CheckStd3 = regular(new QCheckBox(QStringLiteral("Разбиение на 3 диапазона"), standard));
    CheckStd3->setGeometry(8, 40, 165, 20);
    // clicked is emitted for user clicks but not for setChecked, so setting these boxes from code
    // does not start a new split.
    connect(CheckStd8, &QCheckBox::clicked, this, [this] { CheckStdClick(true); });
    connect(CheckStd3, &QCheckBox::clicked, this, [this] { CheckStdClick(false); });

    // The box has no caption of its own; the text is a separate label that can wrap over several
    // lines. The event filter on that label makes it act as part of the box.
    CheckPersonal = new QCheckBox(vrs);
    CheckPersonal->setGeometry(298, 162, 16, 18);
    CheckPersonal->setFocusPolicy(Qt::NoFocus);
    CheckPersonal->setEnabled(false);
    connect(CheckPersonal, &QCheckBox::clicked, this, [this] { ControlsChange(CheckPersonal); });
    LabelPersonal
        = makeLabel(QStringLiteral("Использовать индивидуальные весовые коэффициенты ВКР при построении трендов СВВР"),
            vrs, QRect(318, 162, 159, 70));
    LabelPersonal->setWordWrap(true);
    LabelPersonal->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelPersonal->installEventFilter(this);

    QGroupBox* svvr = makeBox(QStringLiteral("Критерии заключений по СВВР"), TabVar, QRect(4, 308, 485, 210));
    makeLabel(QStringLiteral("Возрастная категория пациента"), svvr, QRect(8, 18, 220, 16));
    ListAges = regular(new QListWidget(svvr));
    ListAges->setGeometry(8, 34, 150, 140);
    connect(ListAges, &QListWidget::currentRowChanged, this, [this] { ListAgesClick(); });
    AddAgeButton = makeSpeedButton(
        QStringLiteral("+"), QStringLiteral("Добавить возрастную категорию|"), svvr, QRect(8, 178, 24, 24));
    DelAgeButton = makeSpeedButton(
        QStringLiteral("−"), QStringLiteral("Удалить последнюю возрастную категорию|"), svvr, QRect(36, 178, 24, 24));
    connect(AddAgeButton, &QToolButton::clicked, this, [this] { AddAgeButtonClick(); });
    connect(DelAgeButton, &QToolButton::clicked, this, [this] { DelAgeButtonClick(); });
    GridSvvrs = makeGrid(Editor.Var.GridSvvrs, svvr, QRect(166, 34, 311, gridHeight(4)));
    GridSvvrs->OnExit = [this] { ControlsChange(); };
}

void TProfileWnd::makeBpPage()
{
    QGroupBox* params = makeBox(QStringLiteral("Параметры анализа АД"), TabBp, QRect(4, 4, 485, 248));
    GridLevels = makeGrid(Editor.Bp.GridLevels, params, QRect(8, 18, 469, gridHeight(4)));
    makeLabel(QStringLiteral("Определять пороговые значения АД для детей по таблице процентилей"), params,
        QRect(8, 104, 300, 30))
        ->setWordWrap(true);
    ComboPercentile = regular(new QComboBox(params));
    ComboPercentile->setGeometry(310, 106, 167, 21);
    connect(ComboPercentile, &QComboBox::currentIndexChanged, this, [this] { ControlsChange(ComboPercentile); });
    GridBreak = makeGrid(Editor.Bp.GridBreak, params, QRect(8, 136, 469, gridHeight(4)));
    makeLabel(QStringLiteral("Время для анализа утренней динамики АД"), params, QRect(8, 222, 280, 20));
    EditBegMorning = regular(new TDateTimeEdit(params));
    EditBegMorning->SetKind(TDateTimeEdit::dtkTime);
    EditBegMorning->setGeometry(300, 222, 76, 20);
    makeLabel(QStringLiteral("—"), params, QRect(382, 222, 12, 20));
    EditEndMorning = regular(new TDateTimeEdit(params));
    EditEndMorning->SetKind(TDateTimeEdit::dtkTime);
    EditEndMorning->setGeometry(400, 222, 76, 20);
    for (TDateTimeEdit* edit : { EditBegMorning, EditEndMorning })
        connect(edit, &TDateTimeEdit::OnChange, this, [this, edit] { ControlsChange(edit); });

    QGroupBox* notes = makeBox(QStringLiteral("Критерии заключений по показателям АД"), TabBp, QRect(4, 256, 485, 262));
    makeLabel(QStringLiteral("Категория"), notes, QRect(8, 18, 150, 16));
    ListCategory = regular(new QListWidget(notes));
    ListCategory->setGeometry(8, 34, 150, 128);
    makeLabel(QStringLiteral("Параметр"), notes, QRect(164, 18, 230, 16));
    ListParams = regular(new QListWidget(notes));
    ListParams->setGeometry(164, 34, 230, 128);
    makeLabel(QStringLiteral("Период"), notes, QRect(400, 18, 77, 16));
    ListPeriod = regular(new QListWidget(notes));
    ListPeriod->setGeometry(400, 34, 77, 52);
    // A view does not take ownership of its delegate, so the list is given as the parent to have
    // it deleted along with the list.
    ListPeriod->setItemDelegate(
        new TItemPainter([this](QPainter& painter, const QRect& rect, int item,
                             bool selected) { ListPeriodDrawItem(painter, rect, item, selected); },
            kPageListItemHeight + 2, ListPeriod));
    // The rows follow the order of kPeriodItems, which ListPeriodDrawItem relies on. They are
    // added before the signal is connected, so filling the list does not count as a click.
    for (const char* period : kPeriodItems)
        ListPeriod->addItem(QString::fromUtf8(period));
    // The list is passed along because one handler serves the three of them and must know which
    // one was used.
    for (QListWidget* list : { ListCategory, ListParams, ListPeriod })
        connect(list, &QListWidget::currentRowChanged, this, [this, list] { ListBpmsClick(list); });
    GridNotes = makeGrid(Editor.Bp.GridNotes, notes, QRect(8, 170, 469, gridHeight(4)));
    GridNotes->OnExit = [this] { ControlsChange(); };
}

void TProfileWnd::prepareGrids()
{
    // Designed widths, one pixel wider than the cells for the grid line that Qt draws inside them.
    const auto widths = [](TProfileGridView* grid, std::initializer_list<int> designed) {
        int column = 0;
        // A designed width of 65 becomes a column of 66 pixels.
        for (const int width : designed)
            grid->setColumnWidth(column++, width + 1);
    };
    widths(GridEcg, { 65, 65 });
    widths(GridQt, { 70, 70 });
    widths(GridSplits, { 21, 65, 65, 65 });
    widths(GridSvvrs, { 65, 65, 65, 47 });
    widths(GridNotes, { 65, 65, 65, 47 });
    widths(GridLevels, { 65, 65, 65 });
    widths(GridBreak, { 65, 65, 65 });
    // The grid pointer is captured by value, since the loop variable is gone by the time a layout
    // runs.
    for (TProfileGridView* grid : { GridEcg, GridQt, GridLevels, GridBreak })
        grid->Layout = [grid] { StretchGridColumn(grid, 0); };
    // The conclusion tables' condition column is as wide as the ranges' one.
    const auto conditionsLayout = [this](TProfileGridView* grid) {
        grid->setColumnWidth(0, GridSplits->columnWidth(1));
        StretchGridColumn(grid, 2);
    };
    // Column 1 must be stretched first: the two conclusion tables copy its width, so laying them
    // out earlier would give them the old one. They also have layouts of their own below, for when
    // just they are laid out.
    GridSplits->Layout = [this, conditionsLayout] {
        StretchGridColumn(GridSplits, 1);
        conditionsLayout(GridSvvrs);
        conditionsLayout(GridNotes);
    };
    GridSvvrs->Layout = [this, conditionsLayout] { conditionsLayout(GridSvvrs); };
    GridNotes->Layout = [this, conditionsLayout] { conditionsLayout(GridNotes); };

    {
        // The combo was connected in makeBpPage, so the first item added would otherwise reach
        // ControlsChange.
        const QSignalBlocker quiet(ComboPercentile);
        for (const std::string& item : PercentileItems(Editor.PercentileTables()))
            ComboPercentile->addItem(QString::fromStdString(item));
    }
    // The categories are filled here once; showBpLists later just moves the current row.
    fillList(ListCategory, Editor.Bp.Categories, 0);
}

// The counterpart of readControls: a value added to one has to be added to the other, or it is
// lost on the way. Signals are silenced throughout, since a ControlsChange halfway could read back
// controls that still hold the previous profile.
void TProfileWnd::showControls()
{
    SetEditTextSilently(EditTitle, QString::fromStdString(Editor.Title));
    {
        const QSignalBlocker quiet(ListStCorr);
        // The row number is the index into StCorr, here and in readControls, so the list and the
        // array must keep the same length and order.
        for (int i = 0; i < ListStCorr->count(); ++i)
            ListStCorr->item(i)->setCheckState(
                Editor.Ecg.StCorr[static_cast<std::size_t>(i)] ? Qt::Checked : Qt::Unchecked);
    }
    // These two thresholds have decimals, so they are set as fractional values. The helper used
    // for the next group takes an int and would cut 0.15 down to 0.
    for (const auto& [edit, value] : { std::pair { EditElev, Editor.Ecg.Elev }, { EditDepr, Editor.Ecg.Depr } }) {
        const QSignalBlocker quiet(edit);
        edit->SetValue(value);
    }
    for (const auto& [edit, value] :
        { std::pair { EditDepth, Editor.Ecg.Depth }, { EditQtMaxLevel, Editor.Ecg.QtMaxLevel },
            { EditQtMinLevel, Editor.Ecg.QtMinLevel }, { EditQtDepth, Editor.Ecg.QtDepth },
            { EditVrsLen, Editor.Var.VrsLen }, { EditVrsMin, Editor.Var.VrsMin } })
        SetControlValueSilently(edit, static_cast<int>(value));
    SetControlValueSilently(CheckPersonal, Editor.Var.CheckPersonal ? 1 : 0);
    showAges();

    SetControlValueSilently(ComboPercentile, Editor.Bp.Percentile);
    ComboPercentile->setToolTip(ShortHint(QString::fromStdString(Editor.Bp.PercentileHint)));
    for (const auto& [edit, value] :
        { std::pair { EditBegMorning, Editor.Bp.MorningBegin }, { EditEndMorning, Editor.Bp.MorningEnd } }) {
        const QSignalBlocker quiet(edit);
        edit->SetTime(value);
    }
    showBpLists();
    showDerived();
    // Kept for the end, when the grids' contents are up to date and a cell can be judged editable
    // or not.
    keepEditableCurrents();
}

// The lists of ages, categories, parameters and periods are absent here, because their click
// handlers pass the chosen row to Editor directly.
void TProfileWnd::readControls()
{
    Editor.Title = EditTitle->text().toStdString();
    for (int i = 0; i < ListStCorr->count(); ++i)
        Editor.Ecg.StCorr[static_cast<std::size_t>(i)] = ListStCorr->item(i)->checkState() == Qt::Checked;
    Editor.Ecg.Elev = EditElev->GetValue();
    Editor.Ecg.Depr = EditDepr->GetValue();
    Editor.Ecg.Depth = EditDepth->GetValue();
    Editor.Ecg.QtMaxLevel = EditQtMaxLevel->GetValue();
    Editor.Ecg.QtMinLevel = EditQtMinLevel->GetValue();
    Editor.Ecg.QtDepth = EditQtDepth->GetValue();
    Editor.Var.VrsLen = EditVrsLen->GetValue();
    Editor.Var.VrsMin = EditVrsMin->GetValue();
    Editor.Var.CheckPersonal = CheckPersonal->isChecked();
    // With no current item this stores -1.
    Editor.Bp.Percentile = ComboPercentile->currentIndex();
    Editor.Bp.MorningBegin = EditBegMorning->GetTime();
    Editor.Bp.MorningEnd = EditEndMorning->GetTime();
}

void TProfileWnd::showAges()
{
    fillList(ListAges, Editor.Var.Ages, Editor.Var.AgeIndex);
}

// The parameter list alone is rebuilt, from Editor.Bp.Params; the other two keep their rows and
// have just the current one set. Signals are blocked, so ListBpmsClick can call this without
// calling itself again.
void TProfileWnd::showBpLists()
{
    {
        const QSignalBlocker quiet(ListCategory);
        ListCategory->setCurrentRow(Editor.Bp.Category);
    }
    std::vector<std::string> params;
    for (const TBpParamItem& item : Editor.Bp.Params)
        params.push_back(item.Text);
    fillList(ListParams, params, Editor.Bp.Param);
    {
        const QSignalBlocker quiet(ListPeriod);
        ListPeriod->setCurrentRow(Editor.Bp.Period);
    }
    ListPeriod->setEnabled(Editor.Bp.PeriodEnabled);
}

void TProfileWnd::keepEditableCurrents()
{
    // GridSplits is given column 2, the same one CheckStdClick selects, and the other grids column
    // 1.
    for (TProfileGridView* grid : Grids())
        grid->KeepEditableCurrent(grid == GridSplits ? 2 : 1);
}

void TProfileWnd::EditQtLevelsExit(bool leavingLong)
{
    // Leaving an edit because a profile is loading or a cell editor is closing is not the user's
    // step, and reading the controls then could store a half-filled page.
    if (m_loading || m_hiding)
        return;
    // Editor has to hold the number just typed before it works on the pair of levels.
    readControls();
    Editor.QtLevelsExit(leavingLong);
    TNumericEdit* left = leavingLong ? EditQtMaxLevel : EditQtMinLevel;
    // Editor may have altered the level, so its value is shown again in the edit that was left,
    // without raising a change signal.
    SetControlValueSilently(left, static_cast<int>(leavingLong ? Editor.Ecg.QtMaxLevel : Editor.Ecg.QtMinLevel));
}

void TProfileWnd::CheckStdClick(bool eightRanges)
{
    // The open cell's text must be written before the ranges are replaced; closing later would put
    // an old boundary into the new split.
    HideCellEditors();
    readControls();
    Editor.CheckStdClick(eightRanges);
    GridSplits->SetCurrentDataCell(2, 1);
    showDerived();
}

void TProfileWnd::LabelPersonalClick()
{
    // click emits clicked, as a mouse click on the box does, so ControlsChange runs; setChecked
    // would skip it. A disabled box ignores the label too.
    if (CheckPersonal->isEnabled())
        CheckPersonal->click();
}

void TProfileWnd::ListAgesClick()
{
    // The open cell belongs to the age category being left, so it is written before Editor
    // switches to the other one.
    HideCellEditors();
    Editor.ListAgesClick(ListAges->currentRow());
    GridSvvrs->KeepEditableCurrent(1);
    showDerived();
}

void TProfileWnd::AddAgeButtonClick()
{
    HideCellEditors();
    const TProfileV27* profile = Model.CurrentProfile();
    if (!profile || !Editor.CanAddAge())
        return;
    TAddAgeWnd dialog(m_settings, this);
    // The dialog starts from the last bound in the profile, so a new category continues the
    // existing ones.
    dialog.Model.LowerAge = LastAgeBound(*profile);
    // AddAge is called just when the dialog returns 1, and it can refuse the age. In either case
    // of failure the page is not reloaded.
    if (ExecModal(dialog) == 1 && Editor.AddAge(dialog.Model.NewAge))
        showLoaded();
}

void TProfileWnd::DelAgeButtonClick()
{
    HideCellEditors();
    Editor.DeleteAge();
    showLoaded();
}

void TProfileWnd::ListBpmsClick(QObject* sender)
{
    HideCellEditors();
    // Any sender other than the first two lists is taken to be the period list.
    if (sender == ListCategory)
        Editor.ListCategoryClick(ListCategory->currentRow());
    else if (sender == ListParams)
        Editor.ListParamsClick(ListParams->currentRow());
    else
        Editor.ListPeriodClick(ListPeriod->currentRow());
    // A choice in one list can change the parameters on offer or whether the period applies, so
    // the three lists are shown again from Editor's state.
    showBpLists();
    GridNotes->KeepEditableCurrent(1);
    // The table is painted on the viewport, so the repaint is requested there and not on the grid.
    GridNotes->viewport()->update();
}

void TProfileWnd::ListPeriodDrawItem(QPainter& painter, const QRect& rect, int item, bool selected) const
{
    const QPalette& colors = ListPeriod->palette();
    const bool enabled = ListPeriod->isEnabled();
    // A disabled list shows its current row without highlight and in the disabled text colour, so
    // the period does not look like an active choice.
    const bool highlighted = enabled && selected;
    painter.fillRect(rect, colors.color(QPalette::Active, highlighted ? QPalette::Highlight : QPalette::Base));
    QColor text = colors.color(QPalette::Active, highlighted ? QPalette::HighlightedText : QPalette::Text);
    if (!enabled)
        text = colors.color(QPalette::Disabled, QPalette::Text);
    painter.setPen(text);
    // The row number indexes kPeriodItems directly, so the list must hold those rows and no
    // others.
    painter.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QString::fromUtf8(kPeriodItems[static_cast<std::size_t>(item)]));
}
