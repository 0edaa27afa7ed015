/*
 * Shows the studies of the data folder as a list and either hands back the path of the chosen one
 * or deletes the selected ones, as DeleteMode says. The model, the painter and the hint all read
 * m_rows by row number, so a change to it goes together with a model reset or a bracketed removal,
 * and with m_hintRow set back to -1. A showing sets the captions and the selection mode, then
 * scans the folder, sorts the rows and selects the preset study. DeleteMode, FileName and
 * CurrentFile therefore have to be set before the window is shown.
 */
#include "dialogs/studybase/openrshwnd.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <QAbstractTableModel>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>

#include "widgets/controls/bevelbox.h"
#include "widgets/kit/messagewnd.h"
#include "dialogs/studybase/studylistparts.h"
#include "foundation/appsettings.h"
#include "foundation/loaders/emiaswrapper.h"
#include "foundation/fileutils.h"
#include "foundation/settings.h"
#include "gui/paint/drawutils.h"
#include "gui/hinttext.h"
#include "widgets/kit/inputhistory.h"
#include "gui/qtext.h"
#include "study/research/studysave.h"

namespace {

constexpr int kOpenRshWndWidth = 658;
constexpr int kOpenRshWndHeight = 385;
constexpr int kStudyColumnCount = 6;
constexpr int kStudyColumnWidths[kStudyColumnCount] = { 137, 118, 180, 70, 70, 29 };
constexpr int kStudyStatusHeight = 18;
using gui::Qs;

} // namespace

TOpenRshWnd::TOpenRshWnd(QWidget* parent)
    : TOpenRshWnd(AppSettings(), ProcessSettingsStore(), parent)
{
}

TOpenRshWnd::TOpenRshWnd(TAppSettings& settings, TSettingsStore& store, QWidget* parent)
    : TStudyListWnd(settings, store, QStringLiteral("OpenRshWnd"), QStringLiteral("Открыть исследование"),
        QSize(kOpenRshWndWidth, kOpenRshWndHeight), SortByName, parent)
    , RemoveFile([](const std::string& file) { return QFile::moveToTrash(Qs(file)); })
    , EmiasLoaded([] { return GlobalEmiasWrapper().Module() != nullptr; })
{
    // Tool bar: the search box and the three drop-down buttons.
    auto* searchLabel = new QLabel(QStringLiteral("Поиск по фамилии пациента"), this);
    searchLabel->setGeometry(8, 10, 150, 14);
    ComboSearch = new QComboBox(this);
    ComboSearch->setEditable(true);
    // Enter in the search box must not put a typed fragment into the drop-down list; openStudy
    // adds the whole name of the chosen row instead.
    ComboSearch->setInsertPolicy(QComboBox::NoInsert);
    ComboSearch->setToolTip(QStringLiteral("Быстрый поиск"));
    ComboSearch->setGeometry(160, 6, 200, 22);
    Tools = MakeStudyListTools(this, 376,
        { { SortByName, QStringLiteral("По фамилии пациента") }, { SortByDate, QStringLiteral("По дате исследования") },
            { SortByKind, QStringLiteral("По виду исследования") },
            { SortByLength, QStringLiteral("По длине исследования") },
            { SortByAnalysis, QStringLiteral("По результату анализа") } },
        StudyListActionsOf(*this));
    connect(ComboSearch, &QComboBox::editTextChanged, this, [this] { ComboSearchChange(); });

    // The list in its captioned box: header panel, the views, status bar.
    ListBox = new TBevelBox(QStringLiteral("Сохраненные исследования"), this);
    ListBox->setGeometry(8, 36, kOpenRshWndWidth - 16, 306);
    const int inner = kOpenRshWndWidth - 16 - 16;
    HeaderPanel = MakeStudyListHeader(ListBox, QRect(8, 18, inner, 18),
        { QStringLiteral("Пациент"), QStringLiteral("Дата"), QStringLiteral("Исследование"), QStringLiteral("Длина"),
            QStringLiteral("Анализ ЭКГ"), QStringLiteral("i") },
        std::vector<int>(std::begin(kStudyColumnWidths), std::end(kStudyColumnWidths)));
    // Relies on the labels being found in the order of the captions, so the "i" caption has to
    // stay the last one.
    HeaderPanel->findChildren<QLabel*>().last()->setToolTip(QStringLiteral("Дополнительная информация"));
    // The callbacks read m_rows at call time, so sorting or erasing rows needs no new wiring, only
    // a notice to the model. r must be a row that m_rows holds.
    m_model = new TStudyListModel(
        kStudyColumnCount, [this] { return static_cast<int>(m_rows.size()); },
        [this](int r, int column) {
            const TStudyRow& row = m_rows[static_cast<std::size_t>(r)];
            const QString texts[kStudyColumnCount]
                = { row.Name, row.DateText, row.KindText, row.LengthText, row.AnalysisText, QStringLiteral("i") };
            return texts[std::clamp(column, 0, kStudyColumnCount - 1)];
        },
        [this](int r) { return m_rows[static_cast<std::size_t>(r)].KindIcon; }, this);
    // The list is 306 - 36 - 18 - 8 = 244 high and ends at 280, two pixels above the status labels
    // at 282. A change of the box height has to be made here, in statusTop and in setGeometry
    // together.
    const QRect listRect(8, 36, inner, 306 - 36 - kStudyStatusHeight - 8);
    m_views = MakeStudyListViews(ListBox, m_model, listRect,
        std::vector<int>(std::begin(kStudyColumnWidths), std::end(kStudyColumnWidths)), [this] { ButtonOpenClick(); });
    ListView = m_views.Table;
    IconView = m_views.Icons;
    // Column 0 draws the kind icon and the name beside it, columns 1 to 3 centred text, column 4
    // the analysis icon and column 5 the info icon. The info icon alone has a second picture for a
    // focused selection.
    ListView->setItemDelegate(new TStudyListPainter([this] { return static_cast<int>(m_rows.size()); },
        [this](QPainter& painter, const QRect& inner, int r, int column, const QString& text, bool focusedSelection) {
            const TStudyRow& row = m_rows[static_cast<std::size_t>(r)];
            if (column == 0) {
                int iconWidth = 0;
                DrawImageListGlyph(painter, inner, 0, StudyListImages(), row.KindIcon, &iconWidth);
                DrawTextInRect(
                    painter, inner.adjusted(iconWidth + 2, 0, 0, 0), row.Name, Qt::AlignLeft | Qt::AlignVCenter);
            } else if (column <= 3) {
                painter.drawText(inner, Qt::AlignCenter, text);
            } else {
                int icon = column == 4 ? row.AnalysisIcon : IconInfo;
                if (column == 5 && focusedSelection)
                    icon = IconInfoFocused;
                DrawImageListGlyph(painter, inner, 2, StudyListImages(), icon, nullptr);
            }
        },
        ListView));
    // Without tracking, Qt sends move events only while a button is held, and the tooltip of the
    // "i" column would not follow the pointer.
    ListView->viewport()->setMouseTracking(true);
    ListView->viewport()->installEventFilter(this);
    // The connections belong to the selection model in place now; setting another model on
    // ListView would replace it and stop the status updates.
    connect(ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateStatus(); });
    connect(ListView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateStatus(); });

    const int statusTop = 306 - kStudyStatusHeight - 6;
    // The left edge and the width given here are provisional; layoutStatus sets both from the
    // texts, and only the top and the height stay.
    const auto statusLabel = [this](const QString& text, int top) {
        auto* label = new QLabel(text, ListBox);
        label->setGeometry(8, top, 100, kStudyStatusHeight);
        return label;
    };
    PathLabel = statusLabel(QString(), statusTop);
    CountTitle = statusLabel(QStringLiteral("Исследований в базе:"), statusTop);
    CountLabel = statusLabel(QStringLiteral("0"), statusTop);
    SelectTitle = statusLabel(QStringLiteral("Выделено:"), statusTop);
    SelectLabel = statusLabel(QStringLiteral("0"), statusTop);
    ScanLabel = statusLabel(QStringLiteral("Сканирование базы данных..."), statusTop);
    ScanLabel->hide();

    makeOkCancel(ButtonOk, ButtonCancel, [this] { ButtonOpenClick(); });
    PlaceButtons(kOpenRshWndWidth / 2 - 78, kOpenRshWndHeight - 33);

    // FormCreate.
    restorePlacement();
    const TStudyListState state = ReadStudyListState(m_store);
    SortOrder = state.SortOrder;
    SetViewStyle(state.ViewStyle);
    LoadComboHistory(ComboSearch, "Research");
}

// The sort order and the view style are saved when the window is destroyed, not when it closes, so
// they last through several showings and are written once.
TOpenRshWnd::~TOpenRshWnd()
{
    WriteStudyListState(m_store, TStudyListState { SortOrder, m_viewStyle });
}

// A row outside the list is ignored, so callers may pass -1 for "not found" or for an empty list.
// The selection goes through ListView's selection model whichever view is active; only the
// scrolling is left to the active view.
void TOpenRshWnd::SelectRow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    const QModelIndex index = m_model->index(row, 0);
    ListView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ActiveView()->scrollTo(index);
}

// DeleteMode is read anew at each showing, which lets one window serve both modes.
void TOpenRshWnd::showEvent(QShowEvent* event)
{
    setWindowTitle(DeleteMode ? QStringLiteral("Удалить исследование") : QStringLiteral("Открыть исследование"));
    ButtonOpen->setText(DeleteMode ? QStringLiteral("Удалить") : QStringLiteral("Открыть"));
    ButtonCancel->setText(DeleteMode ? QStringLiteral("Закрыть") : QStringLiteral("Отмена"));
    const auto mode = DeleteMode ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    ListView->setSelectionMode(mode);
    IconView->setSelectionMode(mode);
    SetViewStyle(m_viewStyle);
    refreshSortChecks();
    {
        // Clearing the text would otherwise run ComboSearchChange over the rows of the previous
        // showing.
        const QSignalBlocker blocker(ComboSearch);
        ComboSearch->setEditText(QString());
    }
    TFixedDialog::showEvent(event);
    ScanStudies();
}

// Reads the folder anew and replaces all rows. The counters give way to the scan label for the
// time of the scan, and the open button stays disabled until there are rows to act on.
void TOpenRshWnd::ScanStudies()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PathLabel->setText(Qs(StudyDataFolder(m_settings)));
    for (QLabel* label : { CountTitle, CountLabel, SelectTitle, SelectLabel })
        label->hide();
    ScanLabel->show();
    layoutStatus();
    ButtonOpen->setEnabled(false);
    // The scan below blocks the event loop, so the scan label has to be painted now. User input is
    // held back, or a click could act on rows that are about to be replaced.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // The leading :: picks the free function, which the member of the same name hides here.
    m_rows = ::ScanStudies(StudyDataFolder(m_settings));
    SortStudyRows(m_rows, SortOrder);
    m_hintRow = -1;
    m_model->reset();
    // The search comes after the sort and the model reset, since the row number has to fit the
    // final order and the reset model.
    const int row = FindRow(m_rows, DeleteMode ? CurrentFile : FileName);
    if (row >= 0)
        SelectRow(row);

    ScanLabel->hide();
    CountTitle->show();
    CountLabel->show();
    SelectTitle->setVisible(DeleteMode);
    SelectLabel->setVisible(DeleteMode);
    updateStatus();
    ActiveView()->setFocus();
    ButtonOpen->setEnabled(!m_rows.empty());
    QApplication::restoreOverrideCursor();
}

void TOpenRshWnd::updateStatus()
{
    CountLabel->setText(QString::number(m_rows.size()));
    SelectLabel->setText(QString::number(ListView->selectionModel()->selectedRows().size()));
    layoutStatus();
}

// Places the labels from the right edge leftwards and gives the path what remains. From the right,
// delete mode has the selected count, its title, the study count and its title; open mode has the
// last two only.
void TOpenRshWnd::layoutStatus()
{
    const auto fit = [](QLabel* label) {
        label->resize(label->fontMetrics().horizontalAdvance(label->text()) + 2, label->height());
    };
    // The box is 642 wide, so right starts at 626. In open mode a CountLabel 20 wide lands at 606,
    // and CountTitle, after its gap of 4, ends at 602.
    int right = ListBox->width() - 8 - 8;
    const auto placeLeft = [&right, &fit](QLabel* label, int gap) {
        fit(label);
        right -= gap;
        label->move(right - label->width(), label->y());
        right -= label->width();
    };
    if (DeleteMode) {
        placeLeft(SelectLabel, 0);
        placeLeft(SelectTitle, 4);
        placeLeft(CountLabel, 16);
    } else {
        placeLeft(CountLabel, 0);
    }
    placeLeft(CountTitle, 4);
    // During a scan the counters are hidden, so the path may run over their places up to the scan
    // label.
    if (ScanLabel->isVisible()) {
        fit(ScanLabel);
        ScanLabel->move(ListBox->width() - 16 - ScanLabel->width(), ScanLabel->y());
        right = ScanLabel->x();
    }
    // Takes off the left margin of 8 and a gap of 16: with right at 476 the path gets 452 and ends
    // at 460.
    const int pathWidth = std::max(0, right - 16 - 8);
    PathLabel->setGeometry(8, PathLabel->y(), pathWidth, PathLabel->height());
    // Eliding on the left keeps the end of the folder's path readable. The prefix is not elided,
    // so its width is taken off first.
    PathLabel->setText(QStringLiteral("База данных: ")
        + PathLabel->fontMetrics().elidedText(Qs(StudyDataFolder(m_settings)), Qt::ElideLeft,
            std::max(0, pathWidth - PathLabel->fontMetrics().horizontalAdvance(QStringLiteral("База данных: ")))));
}

void TOpenRshWnd::viewStyleShown()
{
    const int current = CurrentRow();
    if (current >= 0)
        ActiveView()->scrollTo(m_model->index(current, 0));
}

void TOpenRshWnd::refreshSortChecks()
{
    Tools.RefreshSortChecks(SortOrder);
}

// Studies are remembered by path because a row number names another study after the sort. Both the
// selection and the current row are read before m_rows changes.
void TOpenRshWnd::sortRows()
{
    // The selection follows its studies through the new order.
    std::vector<std::string> selected;
    for (const int row : SelectedRows())
        selected.push_back(m_rows[static_cast<std::size_t>(row)].Path);
    const int currentRow = CurrentRow();
    const std::string current = currentRow >= 0 ? m_rows[static_cast<std::size_t>(currentRow)].Path : std::string();
    SortStudyRows(m_rows, SortOrder);
    m_hintRow = -1;
    m_model->reset();
    QItemSelection selection;
    for (int row = 0; row < static_cast<int>(m_rows.size()); ++row) {
        const std::string& path = m_rows[static_cast<std::size_t>(row)].Path;
        // The whole row is selected, from the first column to the last, because selectedRows in
        // updateStatus counts only rows with every column selected.
        if (std::find(selected.begin(), selected.end(), path) != selected.end())
            selection.select(m_model->index(row, 0), m_model->index(row, kStudyColumnCount - 1));
        // NoUpdate moves the current row without touching the selection, which is set in one step
        // after the loop.
        if (!current.empty() && path == current)
            ListView->selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
    }
    ListView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    updateStatus();
}

// The size of SortOrder is the key and its sign the direction. A new key keeps the direction: with
// SortOrder at -2, key 3 gives -3. The key passed in has to be positive.
void TOpenRshWnd::SetSortKey(int key)
{
    SortOrder = SortOrder < 0 ? -key : key;
    refreshSortChecks();
    sortRows();
}

void TOpenRshWnd::MenuOrderClick()
{
    SortOrder = -SortOrder;
    sortRows();
    refreshSortChecks();
}

// Runs at each edit of the search text; a text that finds no row leaves the selection as it was.
void TOpenRshWnd::ComboSearchChange()
{
    const int row = QuickSearchRow(m_rows, ComboSearch->currentText());
    if (row >= 0)
        SelectRow(row);
}

std::string TOpenRshWnd::dataFolder() const
{
    return StudyDataFolder(m_settings);
}

void TOpenRshWnd::rescan()
{
    ScanStudies();
}

// Serves the button and the callback given to the list views alike, so in delete mode that
// callback starts a deletion too.
void TOpenRshWnd::ButtonOpenClick()
{
    if (DeleteMode)
        deleteStudies();
    else
        openStudy();
}

void TOpenRshWnd::openStudy()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    const TStudyRow& chosen = m_rows[static_cast<std::size_t>(row)];
    FileName = chosen.Path;
    // The name goes to the top of the search box's list, once.
    const int known = ComboSearch->findText(chosen.Name, Qt::MatchFixedString);
    {
        // Removing and inserting items can change the edit text, which would start a quick search
        // and move the selection. The old entry is found without regard to case and goes first, so
        // the name is not listed twice.
        const QSignalBlocker blocker(ComboSearch);
        if (known >= 0)
            ComboSearch->removeItem(known);
        ComboSearch->insertItem(0, chosen.Name);
    }
    SaveComboHistory(ComboSearch, "Research");
    done(1);
}

// Nothing is touched until the question is answered with yes; after either answer the focus
// returns to the list.
void TOpenRshWnd::deleteStudies()
{
    const std::vector<int> selected = SelectedRows();
    if (selected.empty())
        return;
    // These pointers lead into m_rows, so no row may be added, erased or moved until DeleteStudies
    // has returned.
    std::vector<const TStudyRow*> rows;
    for (const int row : selected)
        rows.push_back(&m_rows[static_cast<std::size_t>(row)]);
    if (ShowMessageWnd(DeleteQuestion(rows), QStringLiteral("Удаление"), 3) == kMrYes) {
        // An unset OnDeleteCurrent becomes an empty function, not a wrapper that would call the
        // unset one and throw.
        const std::function<void()> closeCurrent
            = OnDeleteCurrent ? std::function<void()>([this] { OnDeleteCurrent(this); }) : std::function<void()>();
        const TStudyDeletion deletion = DeleteStudies(rows, CurrentFile, closeCurrent, ClaimStudy, RemoveFile);
        if (!deletion.AllGone)
            ShowMessageWnd(QStringLiteral("Ошибка при удалении файлов исследований"), QStringLiteral("Удаление"), 1);
        // The rows leave the list whatever happened on disk, but for the studies that were not to
        // be deleted; the next scan shows what remains.
        const int before = CurrentRow();
        // Going backwards keeps the row numbers still to come valid, provided that selected is
        // ascending. Refused is read with the same index as selected.
        for (std::size_t i = selected.size(); i-- > 0;) {
            if (deletion.Refused[i])
                continue;
            m_model->beginRemove(selected[i]);
            m_rows.erase(m_rows.begin() + selected[i]);
            m_model->endRemove();
        }
        m_hintRow = -1;
        // The current row number is kept where possible: if row 9 of ten was deleted, min(9, 8)
        // selects the new last row. An emptied list gives -1, which SelectRow ignores.
        SelectRow(std::min(before, static_cast<int>(m_rows.size()) - 1));
        updateStatus();
        ButtonOpen->setEnabled(!m_rows.empty());
    }
    ActiveView()->setFocus();
}

// An item view gets its mouse events on the viewport, hence the filter there. The event is only
// watched and still goes on to the base class.
bool TOpenRshWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListView->viewport() && event->type() == QEvent::MouseMove)
        updateHint(static_cast<QMouseEvent*>(event)->position().toPoint());
    return TFixedDialog::eventFilter(watched, event);
}

// The row is -1 for a point outside the cells or in another column, and that gives an empty hint.
// The details are fetched only when the row changes, not at every move within one cell.
void TOpenRshWnd::updateHint(const QPoint& at)
{
    const QModelIndex index = ListView->indexAt(at);
    const int row = index.isValid() && index.column() == kStudyColumnCount - 1 ? index.row() : -1;
    if (row == m_hintRow)
        return;
    m_hintRow = row;
    const QString hint = row >= 0
        ? StudyDetailsHint(m_rows[static_cast<std::size_t>(row)].Path, EmiasLoaded && EmiasLoaded())
        : QString();
    ShowWidgetHint(ListView->viewport(), hint);
}
