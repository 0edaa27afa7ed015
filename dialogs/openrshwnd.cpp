#include "dialogs/openrshwnd.h"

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

#include "components/bevelbox.h"
#include "dialogs/databasewnd.h"
#include "dialogs/messagewnd.h"
#include "foundation/appsettings.h"
#include "foundation/emiaswrapper.h"
#include "foundation/fileutils.h"
#include "foundation/settings.h"
#include "foundation/ui/drawutils.h"
#include "foundation/ui/hinttext.h"
#include "foundation/ui/inputhistory.h"
#include "platform/core/codepage.h"

namespace {

constexpr int kClientWidth = 658;
constexpr int kClientHeight = 385;
constexpr int kColumnCount = 6;
constexpr int kColumnWidths[kColumnCount] = { 137, 118, 180, 70, 70, 29 };
constexpr int kStatusHeight = 18;
const QColor kGridColor(192, 192, 192);
const QColor kUnfocusedSelection(200, 230, 255);

QString Qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// The pictures of the small (16) and large (32) image lists.
QPixmap DrawIcon(int index, int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int s = size;
    const auto document = [&](const QString& mark, const QColor& color) {
        p.setPen(QColor(64, 64, 64));
        p.setBrush(Qt::white);
        p.drawRect(s / 8, 0, s * 3 / 4 - 1, s - 1);
        p.setPen(color);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(std::max(6, s * (mark.size() > 2 ? 5 : 7) / 16));
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(s / 8, 0, s * 3 / 4, s), Qt::AlignCenter | Qt::TextWordWrap, mark);
    };
    const auto checkBox = [&](const QColor& tick) {
        p.setPen(QColor(96, 96, 96));
        p.setBrush(Qt::white);
        p.drawRect(2, 2, s - 5, s - 5);
        if (tick.isValid()) {
            p.setPen(QPen(tick, 2));
            p.drawPolyline(QPolygon({ QPoint(4, s / 2), QPoint(s / 2 - 1, s - 5), QPoint(s - 4, 4) }));
        }
    };
    const auto letters = [&](bool reversed) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(s / 2);
        font.setBold(true);
        p.setFont(font);
        p.setPen(reversed ? QColor(160, 0, 0) : QColor(0, 0, 160));
        p.drawText(QRect(0, 0, s, s / 2), Qt::AlignCenter, reversed ? QStringLiteral("Я") : QStringLiteral("А"));
        p.drawText(QRect(0, s / 2, s, s / 2), Qt::AlignCenter, reversed ? QStringLiteral("А") : QStringLiteral("Я"));
    };
    switch (index) {
    case IconEcg:
        document(QStringLiteral("ЭКГ"), QColor(0, 0, 160));
        break;
    case IconBp:
        document(QStringLiteral("АД"), QColor(160, 0, 0));
        break;
    case IconEcgBp:
        document(s >= 32 ? QStringLiteral("ЭКГ АД") : QStringLiteral("ЭА"), QColor(128, 0, 128));
        break;
    case IconViewButton:
        p.setPen(QColor(64, 64, 64));
        for (int i = 0; i < 4; ++i)
            p.drawRect((i % 2) * s / 2 + 1, (i / 2) * s / 2 + 1, s / 2 - 3, s / 2 - 3);
        break;
    case IconNotAnalysed:
        checkBox(QColor());
        break;
    case IconAnalysed:
        checkBox(QColor(0, 160, 0));
        break;
    case IconSortUp:
    case IconSortDown:
        letters(index == IconSortDown);
        break;
    case IconBase:
        p.setPen(QColor(64, 64, 64));
        p.setBrush(QColor(255, 220, 120));
        for (int i = 2; i >= 0; --i)
            p.drawEllipse(2, 2 + i * s / 4, s - 5, s / 3);
        break;
    case IconScreening:
        checkBox(QColor(128, 128, 128));
        break;
    case IconInfo:
    case IconInfoFocused:
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(index == IconInfo ? QColor(0, 90, 200) : QColor(255, 255, 255));
        p.drawEllipse(1, 1, s - 2, s - 2);
        p.setPen(index == IconInfo ? Qt::white : QColor(0, 90, 200));
        {
            QFont font(QStringLiteral("Times New Roman"));
            font.setPixelSize(s - 4);
            font.setBold(true);
            p.setFont(font);
        }
        p.drawText(QRect(0, 0, s, s), Qt::AlignCenter, QStringLiteral("i"));
        break;
    default:
        break;
    }
    return picture;
}

const QVector<QImage>& SmallImages()
{
    static const QVector<QImage> images = [] {
        QVector<QImage> made;
        for (int i = 0; i <= IconInfoFocused; ++i) {
            // The list's glyphs have an opaque background of their top-left pixel's colour.
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(QColor(255, 0, 255));
            QPainter p(&image);
            p.drawPixmap(0, 0, DrawIcon(i, 16));
            made.push_back(image);
        }
        return made;
    }();
    return images;
}

QIcon ListIcon(int index)
{
    QIcon icon;
    icon.addPixmap(DrawIcon(index, 16));
    if (index <= IconEcgBp)
        icon.addPixmap(DrawIcon(index, 32));
    return icon;
}

bool FolderExists(const std::string& folder)
{
    std::error_code error;
    return std::filesystem::is_directory(folder, error);
}

} // namespace

// The rows as Qt's item views take them: six columns, the kind icon on column 0.
class TOpenRshWnd::TRowsModel : public QAbstractTableModel
{
public:
    explicit TRowsModel(const std::vector<TStudyRow>& rows, QObject* parent)
        : QAbstractTableModel(parent)
        , m_rows(rows)
    {
        for (int i = 0; i <= IconEcgBp; ++i)
            m_kindIcons.push_back(ListIcon(i));
    }

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kColumnCount; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()))
            return {};
        const TStudyRow& row = m_rows[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
            case 0:
                return row.Name;
            case 1:
                return row.DateText;
            case 2:
                return row.KindText;
            case 3:
                return row.LengthText;
            case 4:
                return row.AnalysisText;
            default:
                return QStringLiteral("i");
            }
        }
        if (role == Qt::DecorationRole && index.column() == 0)
            return m_kindIcons[static_cast<std::size_t>(row.KindIcon)];
        return {};
    }

    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    void beginRemove(int row) { beginRemoveRows(QModelIndex(), row, row); }
    void endRemove() { endRemoveRows(); }

private:
    const std::vector<TStudyRow>& m_rows;
    std::vector<QIcon> m_kindIcons;
};

// The table view's cells: grid lines, the kind icon and name, centred texts, centred icons.
class TOpenRshWnd::TRowPainter : public QStyledItemDelegate
{
public:
    TRowPainter(const std::vector<TStudyRow>& rows, QTreeView* view)
        : QStyledItemDelegate(view)
        , m_rows(rows)
        , m_view(view)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.row() >= static_cast<int>(m_rows.size()))
            return;
        const TStudyRow& row = m_rows[static_cast<std::size_t>(index.row())];
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const bool focused = m_view->hasFocus();
        const QPalette& palette = option.palette;
        const QColor brush = !selected ? palette.color(QPalette::Base)
            : focused                  ? palette.color(QPalette::Highlight)
                                       : kUnfocusedSelection;
        const QColor text
            = selected && focused ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
        painter->save();
        QRect cell(option.rect.left(), option.rect.top(), option.rect.width() + 1, option.rect.height());
        painter->setPen(kGridColor);
        painter->setBrush(brush);
        painter->drawRect(cell.adjusted(0, 0, -1, -1));
        painter->setPen(brush);
        painter->drawLine(cell.left() + 1, cell.top(), cell.right() - 1, cell.top());
        painter->setPen(text);
        painter->setBrush(brush);
        const QRect inner = cell.adjusted(1, 1, -1, -1);
        const int column = index.column();
        if (column == 0) {
            int iconWidth = 0;
            DrawImageListGlyph(*painter, inner, 0, SmallImages(), row.KindIcon, &iconWidth);
            DrawTextInRect(
                *painter, inner.adjusted(iconWidth + 2, 0, 0, 0), row.Name, Qt::AlignLeft | Qt::AlignVCenter);
        } else if (column <= 3) {
            painter->drawText(inner, Qt::AlignCenter, index.data().toString());
        } else {
            int icon = column == 4 ? row.AnalysisIcon : IconInfo;
            if (column == 5 && selected && focused)
                icon = IconInfoFocused;
            DrawImageListGlyph(*painter, inner, 2, SmallImages(), icon, nullptr);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 17);
    }

private:
    const std::vector<TStudyRow>& m_rows;
    QTreeView* m_view;
};

TOpenRshWnd::TOpenRshWnd(QWidget* parent)
    : TOpenRshWnd(AppSettings(), ProcessSettingsStore(), parent)
{
}

TOpenRshWnd::TOpenRshWnd(TAppSettings& settings, TSettingsStore& store, QWidget* parent)
    : TFixedDialog(settings, QStringLiteral("OpenRshWnd"), QStringLiteral("Открыть исследование"),
        QSize(kClientWidth, kClientHeight), parent)
    , RemoveFile([](const std::string& file) { return QFile::moveToTrash(Qs(file)); })
    , EmiasLoaded([] { return GlobalEmiasWrapper().Module() != nullptr; })
    , ExecDatabaseWnd([](TDatabaseWnd& wnd) { return wnd.exec(); })
    , m_store(store)
{
    // Tool bar: the search box and the three drop-down buttons.
    auto* searchLabel = new QLabel(QStringLiteral("Поиск по фамилии пациента"), this);
    searchLabel->setGeometry(8, 10, 150, 14);
    ComboSearch = new QComboBox(this);
    ComboSearch->setEditable(true);
    ComboSearch->setInsertPolicy(QComboBox::NoInsert);
    ComboSearch->setToolTip(QStringLiteral("Быстрый поиск"));
    ComboSearch->setGeometry(160, 6, 200, 22);
    const auto toolButton = [this](const QString& hint, int icon, int left) {
        auto* button = new QToolButton(this);
        button->setToolTip(hint);
        button->setIcon(ListIcon(icon));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(left, 5, 36, 24);
        auto* menu = new QMenu(button);
        button->setMenu(menu);
        return button;
    };
    ButtonView = toolButton(QStringLiteral("Вид"), IconViewButton, 376);
    ButtonView->setPopupMode(QToolButton::MenuButtonPopup);
    ButtonSort = toolButton(QStringLiteral("Сортировка"), IconSortUp, 414);
    ButtonSort->setPopupMode(QToolButton::MenuButtonPopup);
    ButtonBase = toolButton(QStringLiteral("База данных"), IconBase, 452);
    ButtonBase->setPopupMode(QToolButton::InstantPopup);
    MenuView = ButtonView->menu();
    MenuSort = ButtonSort->menu();
    MenuBase = ButtonBase->menu();

    auto* viewGroup = new QActionGroup(this);
    const QString viewTitles[] = { QStringLiteral("Крупные значки"), QStringLiteral("Мелкие значки"),
        QStringLiteral("Список"), QStringLiteral("Таблица") };
    for (int tag = 0; tag < 4; ++tag) {
        QAction* item = MenuView->addAction(viewTitles[tag]);
        item->setCheckable(true);
        viewGroup->addAction(item);
        connect(item, &QAction::triggered, this, [this, tag] { SetViewStyle(tag); });
        ViewItems.push_back(item);
    }
    auto* sortGroup = new QActionGroup(this);
    const QString sortTitles[] = { QStringLiteral("По фамилии пациента"), QStringLiteral("По дате исследования"),
        QStringLiteral("По виду исследования"), QStringLiteral("По длине исследования"),
        QStringLiteral("По результату анализа") };
    for (int tag = 1; tag <= 5; ++tag) {
        QAction* item = MenuSort->addAction(sortTitles[tag - 1]);
        item->setCheckable(true);
        sortGroup->addAction(item);
        connect(item, &QAction::triggered, this, [this, tag] { SetSortKey(tag); });
        SortItems.push_back(item);
    }
    MenuSort->addSeparator();
    MenuOrder = MenuSort->addAction(QStringLiteral("В обратном порядке"));
    MenuOrder->setCheckable(true);
    MenuDbSetup = MenuBase->addAction(QStringLiteral("Настройка базы данных..."));
    connect(ButtonView, &QToolButton::clicked, this, [this] { ButtonViewClick(); });
    connect(ButtonSort, &QToolButton::clicked, this, [this] { MenuOrderClick(); });
    connect(MenuOrder, &QAction::triggered, this, [this] { MenuOrderClick(); });
    connect(MenuBase, &QMenu::aboutToShow, this, [this] { MenuBasePopup(); });
    connect(MenuDbSetup, &QAction::triggered, this, [this] { MenuDbSetupClick(); });
    connect(ComboSearch, &QComboBox::editTextChanged, this, [this] { ComboSearchChange(); });

    // The list in its captioned box: header panel, the views, status bar.
    ListBox = new TBevelBox(QStringLiteral("Сохраненные исследования"), this);
    ListBox->setGeometry(8, 36, kClientWidth - 16, 306);
    const int inner = kClientWidth - 16 - 16;
    HeaderPanel = new QWidget(ListBox);
    HeaderPanel->setGeometry(8, 18, inner, 18);
    const QString headers[kColumnCount] = { QStringLiteral("Пациент"), QStringLiteral("Дата"),
        QStringLiteral("Исследование"), QStringLiteral("Длина"), QStringLiteral("Анализ ЭКГ"), QStringLiteral("i") };
    int left = 0;
    for (int column = 0; column < kColumnCount; ++column) {
        auto* label = new QLabel(headers[column], HeaderPanel);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Raised);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(left, 0, kColumnWidths[column] + 1, 18);
        if (column == 5)
            label->setToolTip(QStringLiteral("Дополнительная информация"));
        left += kColumnWidths[column];
    }
    m_model = new TRowsModel(m_rows, this);
    const QRect listRect(8, 36, inner, 306 - 36 - kStatusHeight - 8);
    ListView = new QTreeView(ListBox);
    ListView->setModel(m_model);
    ListView->setItemDelegate(new TRowPainter(m_rows, ListView));
    ListView->setHeaderHidden(true);
    ListView->setRootIsDecorated(false);
    ListView->setUniformRowHeights(true);
    ListView->setAllColumnsShowFocus(true);
    ListView->setGeometry(listRect);
    for (int column = 0; column < kColumnCount; ++column)
        ListView->setColumnWidth(column, kColumnWidths[column]);
    ListView->viewport()->setMouseTracking(true);
    ListView->viewport()->installEventFilter(this);
    IconView = new QListView(ListBox);
    IconView->setModel(m_model);
    IconView->setSelectionModel(ListView->selectionModel());
    IconView->setGeometry(listRect.adjusted(0, -18, 0, 0));
    IconView->setResizeMode(QListView::Adjust);
    IconView->setUniformItemSizes(true);
    for (QAbstractItemView* view :
        { static_cast<QAbstractItemView*>(ListView), static_cast<QAbstractItemView*>(IconView) }) {
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(view, &QAbstractItemView::doubleClicked, this, [this] { ButtonOpenClick(); });
    }
    connect(ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateStatus(); });
    connect(ListView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateStatus(); });

    const int statusTop = 306 - kStatusHeight - 6;
    const auto statusLabel = [this](const QString& text, int top) {
        auto* label = new QLabel(text, ListBox);
        label->setGeometry(8, top, 100, kStatusHeight);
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
    PlaceButtons(kClientWidth / 2 - 78, kClientHeight - 33);

    // FormCreate.
    restorePlacement();
    const TStudyListState state = ReadStudyListState(m_store);
    SortOrder = state.SortOrder;
    SetViewStyle(state.ViewStyle);
    LoadComboHistory(ComboSearch, "Research");
}

TOpenRshWnd::~TOpenRshWnd()
{
    WriteStudyListState(m_store, TStudyListState { SortOrder, m_viewStyle });
}

QAbstractItemView* TOpenRshWnd::ActiveView() const
{
    return m_viewStyle == 3 ? static_cast<QAbstractItemView*>(ListView) : static_cast<QAbstractItemView*>(IconView);
}

int TOpenRshWnd::CurrentRow() const
{
    const QModelIndex current = ListView->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

std::vector<int> TOpenRshWnd::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : ListView->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TOpenRshWnd::SelectRow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    const QModelIndex index = m_model->index(row, 0);
    ListView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ActiveView()->scrollTo(index);
}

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
        const QSignalBlocker blocker(ComboSearch);
        ComboSearch->setEditText(QString());
    }
    TFixedDialog::showEvent(event);
    ScanStudies();
}

void TOpenRshWnd::ScanStudies()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PathLabel->setText(Qs(m_settings.DataPath));
    for (QLabel* label : { CountTitle, CountLabel, SelectTitle, SelectLabel })
        label->hide();
    ScanLabel->show();
    layoutStatus();
    ButtonOpen->setEnabled(false);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    m_rows = ::ScanStudies(m_settings.DataPath);
    SortStudyRows(m_rows, SortOrder);
    m_hintRow = -1;
    m_model->reset();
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

void TOpenRshWnd::layoutStatus()
{
    const auto fit = [](QLabel* label) {
        label->resize(label->fontMetrics().horizontalAdvance(label->text()) + 2, label->height());
    };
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
    if (ScanLabel->isVisible()) {
        fit(ScanLabel);
        ScanLabel->move(ListBox->width() - 16 - ScanLabel->width(), ScanLabel->y());
        right = ScanLabel->x();
    }
    const int pathWidth = std::max(0, right - 16 - 8);
    PathLabel->setGeometry(8, PathLabel->y(), pathWidth, PathLabel->height());
    PathLabel->setText(QStringLiteral("База данных: ")
        + PathLabel->fontMetrics().elidedText(Qs(m_settings.DataPath), Qt::ElideLeft,
            std::max(0, pathWidth - PathLabel->fontMetrics().horizontalAdvance(QStringLiteral("База данных: ")))));
}

void TOpenRshWnd::SetViewStyle(int style)
{
    m_viewStyle = std::clamp(style, 0, 3);
    ViewItems[static_cast<std::size_t>(m_viewStyle)]->setChecked(true);
    HeaderPanel->setVisible(m_viewStyle == 3);
    ListView->setVisible(m_viewStyle == 3);
    IconView->setVisible(m_viewStyle != 3);
    if (m_viewStyle == 0) {
        IconView->setViewMode(QListView::IconMode);
        IconView->setIconSize(QSize(32, 32));
        IconView->setGridSize(QSize(96, 64));
        IconView->setWordWrap(true);
    } else {
        IconView->setViewMode(m_viewStyle == 1 ? QListView::IconMode : QListView::ListMode);
        IconView->setIconSize(QSize(16, 16));
        IconView->setGridSize(m_viewStyle == 1 ? QSize(160, 20) : QSize());
        IconView->setFlow(m_viewStyle == 1 ? QListView::LeftToRight : QListView::TopToBottom);
        IconView->setWrapping(true);
    }
    const int current = CurrentRow();
    if (current >= 0)
        ActiveView()->scrollTo(m_model->index(current, 0));
}

void TOpenRshWnd::ButtonViewClick()
{
    SetViewStyle(m_viewStyle == 3 ? 0 : m_viewStyle + 1);
}

void TOpenRshWnd::refreshSortChecks()
{
    const int key = std::abs(SortOrder);
    if (key >= 1 && key <= 5)
        SortItems[static_cast<std::size_t>(key - 1)]->setChecked(true);
    MenuOrder->setChecked(SortOrder < 0);
    ButtonSort->setIcon(ListIcon(SortOrder < 0 ? IconSortDown : IconSortUp));
}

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
        if (std::find(selected.begin(), selected.end(), path) != selected.end())
            selection.select(m_model->index(row, 0), m_model->index(row, kColumnCount - 1));
        if (!current.empty() && path == current)
            ListView->selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
    }
    ListView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    updateStatus();
}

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

void TOpenRshWnd::ComboSearchChange()
{
    const int row = QuickSearchRow(m_rows, ComboSearch->currentText());
    if (row >= 0)
        SelectRow(row);
}

void TOpenRshWnd::MenuBasePopup()
{
    for (QAction* action : MenuBase->actions()) {
        if (action != MenuDbSetup) {
            MenuBase->removeAction(action);
            action->deleteLater();
        }
    }
    qDeleteAll(MenuBase->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    QStringList history;
    LoadHistoryStrings(history, "DataPath");
    auto* group = new QActionGroup(MenuBase);
    const int width = std::max(PathLabel->width(), 200);
    for (const TDataFolderItem& item : DataFolderItems(history, m_settings.DataPath, FolderExists)) {
        auto* action
            = new QAction(PathLabel->fontMetrics().elidedText(Qs(item.Folder), Qt::ElideLeft, width), MenuBase);
        action->setCheckable(true);
        action->setChecked(item.Checked);
        action->setData(Qs(item.Folder));
        group->addAction(action);
        const std::string folder = item.Folder;
        connect(action, &QAction::triggered, this, [this, folder] { DataFolderClick(folder); });
        MenuBase->insertAction(MenuDbSetup, action);
    }
    MenuBase->insertSeparator(MenuDbSetup);
}

void TOpenRshWnd::setDataFolder(const std::string& folder)
{
    m_settings.DataPath = folder;
    m_store.storeInSection("Preference", [&] { return m_store.writeString("DataPath", folder); });
}

void TOpenRshWnd::DataFolderClick(const std::string& folder)
{
    if (core::EqualsNoCase(folder, m_settings.DataPath))
        return;
    setDataFolder(folder);
    ScanStudies();
}

void TOpenRshWnd::MenuDbSetupClick()
{
    const std::string noted = m_settings.DataPath;
    {
        TDatabaseWnd wnd(m_settings, m_store, this);
        wnd.move(x() + width() / 3, y() + height() / 3);
        ExecDatabaseWnd(wnd);
    }
    if (!core::EqualsNoCase(noted, m_settings.DataPath))
        ScanStudies();
}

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
        const QSignalBlocker blocker(ComboSearch);
        if (known >= 0)
            ComboSearch->removeItem(known);
        ComboSearch->insertItem(0, chosen.Name);
    }
    SaveComboHistory(ComboSearch, "Research");
    done(1);
}

void TOpenRshWnd::deleteStudies()
{
    const std::vector<int> selected = SelectedRows();
    if (selected.empty())
        return;
    std::vector<const TStudyRow*> rows;
    for (const int row : selected)
        rows.push_back(&m_rows[static_cast<std::size_t>(row)]);
    if (ShowMessageWnd(DeleteQuestion(rows), QStringLiteral("Удаление"), 3) == kMrYes) {
        const std::function<void()> closeCurrent
            = OnDeleteCurrent ? std::function<void()>([this] { OnDeleteCurrent(this); }) : std::function<void()>();
        if (!DeleteStudies(rows, CurrentFile, closeCurrent, RemoveFile))
            ShowMessageWnd(QStringLiteral("Ошибка при удалении файлов исследований"), QStringLiteral("Удаление"), 1);
        // The rows leave the list whatever happened on disk; the next scan shows what remains.
        const int before = CurrentRow();
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
            m_model->beginRemove(*it);
            m_rows.erase(m_rows.begin() + *it);
            m_model->endRemove();
        }
        m_hintRow = -1;
        SelectRow(std::min(before, static_cast<int>(m_rows.size()) - 1));
        updateStatus();
        ButtonOpen->setEnabled(!m_rows.empty());
    }
    ActiveView()->setFocus();
}

bool TOpenRshWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListView->viewport() && event->type() == QEvent::MouseMove)
        updateHint(static_cast<QMouseEvent*>(event)->position().toPoint());
    return TFixedDialog::eventFilter(watched, event);
}

void TOpenRshWnd::updateHint(const QPoint& at)
{
    const QModelIndex index = ListView->indexAt(at);
    const int row = index.isValid() && index.column() == kColumnCount - 1 ? index.row() : -1;
    if (row == m_hintRow)
        return;
    m_hintRow = row;
    const QString hint = row >= 0
        ? StudyDetailsHint(m_rows[static_cast<std::size_t>(row)].Path, EmiasLoaded && EmiasLoaded())
        : QString();
    ShowWidgetHint(ListView->viewport(), hint);
}
