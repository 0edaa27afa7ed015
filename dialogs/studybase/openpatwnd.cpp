/*
 * Shows one patient's studies from the data folder and acts on the chosen rows. Each show runs
 * FillPatients, which settles PatientName, and then FillStudies, which scans the folder into
 * m_rows; CurrentFile therefore has to be set before the window is shown. The model, the painter
 * and the button handlers all index m_rows, so a change to it is followed by a model reset and a
 * new selection. Changing the sort goes through refill, which reorders the rows in memory without
 * reading the disk.
 */
#include "dialogs/studybase/openpatwnd.h"

#include <algorithm>
#include <cstring>

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeView>

#include "widgets/controls/bevelbox.h"
#include "dialogs/studybase/comparewnd.h"
#include "widgets/kit/messagewnd.h"
#include "foundation/appsettings.h"
#include "foundation/settings.h"
#include "gui/paint/drawutils.h"
#include "gui/qtext.h"

namespace {

constexpr int kOpenPatWndWidth = 505;
constexpr int kOpenPatWndHeight = 305;
constexpr int kColumnCount = 4;
// Date, kind, length and current mark: 450 pixels of the 473 the list is wide inside its box.
const std::vector<int> kColumnWidths = { 130, 180, 70, 70 };
constexpr int kStatusHeight = 18;
// 305 - 36 - 41 = 228: the box starts at 36 and ends at 264, 8 pixels above the button row at 272.
constexpr int kBoxHeight = kOpenPatWndHeight - 36 - 41;

using gui::Qs;

} // namespace

// Keeps a reference to the context's study, which must outlive the window. The three function
// members get working defaults here, so a caller replaces them only after construction.
TOpenPatWnd::TOpenPatWnd(const TPageContext& context, QWidget* parent)
    : TStudyListWnd(context.Settings, context.Store, QStringLiteral("OpenPatWnd"),
        QStringLiteral("Все исследования пациента"), QSize(kOpenPatWndWidth, kOpenPatWndHeight), SortByDate, parent)
    , ProgramPath([] { return QCoreApplication::applicationFilePath().toStdString(); })
    , ShowError([](const QString& text) { ShowMessageWnd(text, QStringLiteral("Ошибка"), 1); })
    , ExecCompareWnd([](TCompareWnd& wnd) { wnd.exec(); })
    , m_context(context)
    , m_study(context.Study)
{
    auto* patientLabel = new QLabel(QStringLiteral("Пациент"), this);
    patientLabel->setGeometry(8, 10, 50, 14);
    ComboSearch = new QComboBox(this);
    ComboSearch->setToolTip(QStringLiteral("Быстрый поиск"));
    ComboSearch->setGeometry(60, 6, 250, 22);
    // `activated` comes from a choice by the user, not from setCurrentIndex, so filling the box in
    // code does not start a scan.
    connect(ComboSearch, &QComboBox::activated, this, [this] { ComboSearchChange(); });

    Tools = MakeStudyListTools(this, 320,
        { { SortByDate, QStringLiteral("По дате исследования") },
            { SortByKind, QStringLiteral("По виду исследования") },
            { SortByLength, QStringLiteral("По длине исследования") } },
        StudyListActionsOf(*this));

    ListBox = new TBevelBox(QStringLiteral("Все исследования пациента (Всего: 0)"), this);
    ListBox->setGeometry(8, 36, kOpenPatWndWidth - 16, kBoxHeight);
    const int inner = kOpenPatWndWidth - 16 - 16;
    HeaderPanel = MakeStudyListHeader(ListBox, QRect(8, 18, inner, 18),
        { QStringLiteral("Дата"), QStringLiteral("Исследование"), QStringLiteral("Длина"), QStringLiteral("Текущее") },
        kColumnWidths);
    // The model holds no rows of its own: its callbacks read m_rows at the moment of the call.
    // That is why m_rows may be replaced or sorted freely as long as m_model->reset() follows
    // before the views ask again.
    m_model = new TStudyListModel(
        kColumnCount, [this] { return static_cast<int>(m_rows.size()); },
        [this](int r, int column) {
            const TPatientStudyRow& row = m_rows[static_cast<std::size_t>(r)];
            const QString texts[kColumnCount] = { row.Caption(), row.Study.KindText, row.Study.LengthText,
                row.Current ? QStringLiteral("Y") : QStringLiteral("N") };
            // The column is held to 0..3, so an odd column number reads a neighbouring text and
            // not memory past the array.
            return texts[std::clamp(column, 0, kColumnCount - 1)];
        },
        [this](int r) { return m_rows[static_cast<std::size_t>(r)].Study.KindIcon; }, this);
    // The views are 228 - 36 - 18 - 8 = 166 pixels high and end at 202, just above the status line
    // at 204.
    m_views = MakeStudyListViews(ListBox, m_model, QRect(8, 36, inner, kBoxHeight - 36 - kStatusHeight - 8),
        kColumnWidths, [this] { ButtonOpenClick(); });
    ListView = m_views.Table;
    IconView = m_views.Icons;
    // Draws by column: the first has the kind icon with the date 2 pixels after it (an icon 16
    // wide puts the text at 18), the next two centre the model's text, and the last replaces the
    // model's "Y" or "N" with a picture.
    ListView->setItemDelegate(new TStudyListPainter([this] { return static_cast<int>(m_rows.size()); },
        [this](QPainter& painter, const QRect& inner, int r, int column, const QString& text, bool) {
            const TPatientStudyRow& row = m_rows[static_cast<std::size_t>(r)];
            if (column == 0) {
                int iconWidth = 0;
                DrawImageListGlyph(painter, inner, 0, StudyListImages(), row.Study.KindIcon, &iconWidth);
                DrawTextInRect(
                    painter, inner.adjusted(iconWidth + 2, 0, 0, 0), row.Caption(), Qt::AlignLeft | Qt::AlignVCenter);
            } else if (column <= 2) {
                painter.drawText(inner, Qt::AlignCenter, text);
            } else {
                // The current mark has no highlighted picture.
                DrawImageListGlyph(
                    painter, inner, 2, StudyListImages(), row.Current ? IconAnalysed : IconNotAnalysed, nullptr);
            }
        },
        ListView));
    // Several rows may be selected at once, which the comparison needs; opening is limited to one
    // row by selectionChanged instead.
    for (QAbstractItemView* view :
        { static_cast<QAbstractItemView*>(ListView), static_cast<QAbstractItemView*>(IconView) })
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The buttons and the count follow the table's selection model, the same one SelectRows writes
    // to, whichever view is on screen.
    connect(ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionChanged(); });

    const int statusTop = kBoxHeight - kStatusHeight - 6;
    PathLabel = new QLabel(ListBox);
    PathLabel->setGeometry(8, statusTop, 300, kStatusHeight);
    SelectTitle = new QLabel(QStringLiteral("Выбрано:"), ListBox);
    SelectLabel = new QLabel(QStringLiteral("0"), ListBox);
    // The x of 0 is provisional: selectionChanged sizes and places both labels from the right
    // edge.
    for (QLabel* label : { SelectTitle, SelectLabel })
        label->setGeometry(0, statusTop, 60, kStatusHeight);

    makeOkCancel(ButtonOk, ButtonCancel, [this] { ButtonOpenClick(); });
    ButtonOpen->setText(QStringLiteral("Открыть"));
    ButtonNew = new QPushButton(QStringLiteral("Открыть в новом окне"), this);
    ButtonCompare = new QPushButton(QStringLiteral("Сравнить"), this);
    connect(ButtonNew, &QPushButton::clicked, this, [this] { ButtonNewClick(); });
    connect(ButtonCompare, &QPushButton::clicked, this, [this] { ButtonCompareClick(); });
    const int top = kOpenPatWndHeight - 33;
    // The four widths and three gaps of 6 make 373, so the row starts at (505 - 373) / 2 = 66. The
    // buttons then stand at 66, 147, 283 and 364 and end at 439, 66 from the right edge.
    int left = (kOpenPatWndWidth - (75 + 130 + 75 + 75 + 18)) / 2;
    for (QPushButton* button : { ButtonOpen, ButtonNew, ButtonCompare, ButtonCancel }) {
        const int width = button == ButtonNew ? 130 : 75;
        button->setGeometry(left, top, width, 25);
        left += width + 6;
    }

    // FormCreate: the view style of the study list, read only.
    restorePlacement();
    SetViewStyle(ReadStudyListState(m_store).ViewStyle);
}

TOpenPatWnd::~TOpenPatWnd() = default;

// Replaces the whole selection with the given rows and skips numbers outside the list; an empty
// list clears the selection. The first number, if valid, also becomes the current row and is
// scrolled into view.
void TOpenPatWnd::SelectRows(const std::vector<int>& rows)
{
    QItemSelection selection;
    // Each row is selected across all its columns, because selectedRows() in selectionChanged
    // counts a row only when it is selected in full.
    for (const int row : rows)
        if (row >= 0 && row < static_cast<int>(m_rows.size()))
            selection.select(m_model->index(row, 0), m_model->index(row, kColumnCount - 1));
    QItemSelectionModel* model = ListView->selectionModel();
    // NoUpdate moves the current row without touching the selection, which the select call below
    // then replaces in one step.
    if (!rows.empty() && rows.front() >= 0 && rows.front() < static_cast<int>(m_rows.size()))
        model->setCurrentIndex(m_model->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rows.empty() && rows.front() >= 0 && rows.front() < static_cast<int>(m_rows.size()))
        ActiveView()->scrollTo(m_model->index(rows.front(), 0));
}

// Both fills run on every show, so files added since the last one appear. The patients come first
// because FillStudies filters by the PatientName that FillPatients may have to find.
void TOpenPatWnd::showEvent(QShowEvent* event)
{
    SetViewStyle(m_viewStyle);
    Tools.RefreshSortChecks(SortOrder);
    TFixedDialog::showEvent(event);
    FillPatients();
    FillStudies();
}

void TOpenPatWnd::FillPatients()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Eliding on the left keeps the end of a long path, the part that tells folders apart; 80 of
    // the label's 300 pixels are set aside for the title.
    PathLabel->setText(QStringLiteral("База данных: ")
        + PathLabel->fontMetrics().elidedText(Qs(m_settings.DataPath), Qt::ElideLeft, PathLabel->width() - 80));
    // Lets the wait cursor and the label be painted before the scan blocks the thread. User input
    // stays queued, so no click can re-enter the window halfway through.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The open study decides the patient only while none is set; a name picked earlier survives a
    // rescan.
    if (PatientName.isEmpty())
        PatientName = CurrentPatient(CurrentFile);
    const QStringList names = PatientNames(ScanStudies(m_settings.DataPath), PatientName);
    {
        const QSignalBlocker blocker(ComboSearch);
        ComboSearch->clear();
        ComboSearch->addItems(names);
        // PatientNames adds PatientName in its exact spelling, so the case-sensitive indexOf finds
        // it even when no study in the folder bears it. With no name, -1 leaves the box blank.
        ComboSearch->setCurrentIndex(PatientName.isEmpty() ? -1 : static_cast<int>(names.indexOf(PatientName)));
    }
    QApplication::restoreOverrideCursor();
}

// Reads the folder anew and keeps the studies of PatientName. The open study is selected when it
// is among them, otherwise the top row.
void TOpenPatWnd::FillStudies()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ButtonOpen->setEnabled(false);
    ButtonNew->setEnabled(false);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_rows = PatientStudies(ScanStudies(m_settings.DataPath), PatientName, CurrentFile, SortOrder);
    m_model->reset();
    if (!m_rows.empty()) {
        const auto current = std::find_if(m_rows.begin(), m_rows.end(), [](const auto& row) { return row.Current; });
        SelectRows({ current == m_rows.end() ? 0 : static_cast<int>(current - m_rows.begin()) });
    }
    ActiveView()->setFocus();
    ListBox->setTitle(QStringLiteral("Все исследования пациента (Всего: %1)").arg(m_rows.size()));
    // An empty list never reaches SelectRows, so the buttons and the count are refreshed here in
    // either case.
    selectionChanged();
    QApplication::restoreOverrideCursor();
}

// One selected row enables opening here or in a new window, two or more enable comparing, and none
// disables all three.
void TOpenPatWnd::selectionChanged()
{
    const int selected = static_cast<int>(ListView->selectionModel()->selectedRows().size());
    ButtonOpen->setEnabled(selected == 1);
    ButtonNew->setEnabled(selected == 1);
    ButtonCompare->setEnabled(selected > 1);
    SelectLabel->setText(QString::number(selected));
    // The count sits 8 pixels from the status bar's right edge, its title 4 pixels left of it.
    const auto fit = [](QLabel* label) {
        label->resize(label->fontMetrics().horizontalAdvance(label->text()) + 2, label->height());
    };
    fit(SelectLabel);
    fit(SelectTitle);
    // The first 8 is the margin of the box, the second the gap. In a box 489 wide the count ends
    // at 473. The title is moved afterwards, since its place is derived from the count's.
    SelectLabel->move(ListBox->width() - 8 - 8 - SelectLabel->width(), SelectLabel->y());
    SelectTitle->move(SelectLabel->x() - 4 - SelectTitle->width(), SelectTitle->y());
}

// Takes the name as listed, but studies are matched by its first word, so other spellings with the
// same first word are shown too.
void TOpenPatWnd::ComboSearchChange()
{
    PatientName = ComboSearch->currentText();
    FillStudies();
}

void TOpenPatWnd::refill()
{
    // The selection follows its studies through the new order.
    std::vector<std::string> selected;
    // Paths are noted before sorting, as row numbers mean nothing afterwards.
    for (const int row : SelectedRows())
        selected.push_back(m_rows[static_cast<std::size_t>(row)].Study.Path);
    // A stable sort leaves equal rows in their former order: sorting by date and then by kind
    // keeps the dates in order within each kind.
    std::stable_sort(m_rows.begin(), m_rows.end(), [this](const TPatientStudyRow& a, const TPatientStudyRow& b) {
        return CompareStudyRows(a.Study, b.Study, SortOrder) < 0;
    });
    m_model->reset();
    std::vector<int> rows;
    // Going from the top down makes the uppermost selected study the current row in SelectRows.
    for (int row = 0; row < static_cast<int>(m_rows.size()); ++row)
        if (std::find(selected.begin(), selected.end(), m_rows[static_cast<std::size_t>(row)].Study.Path)
            != selected.end())
            rows.push_back(row);
    SelectRows(rows);
    Tools.RefreshSortChecks(SortOrder);
}

// A new key keeps the direction: with SortOrder -2, choosing key 4 gives -4.
void TOpenPatWnd::SetSortKey(int key)
{
    SortOrder = SortOrder < 0 ? -key : key;
    refill();
}

void TOpenPatWnd::MenuOrderClick()
{
    SortOrder = -SortOrder;
    refill();
}

std::string TOpenPatWnd::dataFolder() const
{
    return m_settings.DataPath;
}

// PatientName is kept, so another folder shows the same patient, with an empty list if it has none
// of the studies.
void TOpenPatWnd::rescan()
{
    FillPatients();
    FillStudies();
}

// Also called by the views and not just by the button, so it checks for a row itself. Choosing the
// study that is already open just closes the window.
void TOpenPatWnd::ButtonOpenClick()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    const TPatientStudyRow& chosen = m_rows[static_cast<std::size_t>(row)];
    // The main window asks about saving the open study itself; the window closes whatever it did.
    if (!chosen.Current && OpenStudy)
        OpenStudy(chosen.Study.Path);
    done(1);
}

void TOpenPatWnd::ButtonNewClick()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    // The window closes only once the copy runs; after a failure it stays, so that the user can
    // choose again.
    if (StartProgramCopy(ProgramPath(), m_rows[static_cast<std::size_t>(row)].Study.Path))
        done(1);
    else
        ShowError(QStringLiteral("Ошибка запуска новой копии приложения"));
}

void TOpenPatWnd::ButtonCompareClick()
{
    // These pointers lead into m_rows and hold only while it is unchanged; StudiesToCompare turns
    // them into separate path strings before the comparison runs.
    std::vector<const TPatientStudyRow*> chosen;
    for (const int row : SelectedRows())
        chosen.push_back(&m_rows[static_cast<std::size_t>(row)]);
    if (chosen.empty())
        return;
    TCompareWnd window(m_context, parentWidget());
    window.StudyFiles = StudiesToCompare(chosen);
    window.Printers = Printers;
    window.move(x() + 80, y() + 80);
    // This window is not closed afterwards, so another set can be compared from the same list.
    ExecCompareWnd(window);
}
