/*
 * Builds the shared parts of a study list: drawn icons, a table model over callbacks, the tool
 * buttons with their menus, a hand-made header, and two views with a grid-drawing delegate. The
 * model keeps no rows; it asks the caller's functions each time, so the caller must announce
 * changes through reset or the beginRemove and endRemove pair. The table and the icon view share
 * one model and one selection model, so switching the view style keeps the current row. Menu
 * choices go out through the caller's callbacks, and ApplyViewStyle and RefreshSortChecks bring
 * the widgets in line with the resulting state.
 */
#include "dialogs/studybase/studylistparts.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include <QAction>
#include <QItemSelectionModel>
#include <QActionGroup>
#include <QFontMetrics>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QTreeView>

#include "dialogs/studybase/databasewnd.h"
#include "dialogs/studybase/openrshmodel.h"
#include "foundation/appsettings.h"
#include "foundation/settings.h"
#include "widgets/kit/inputhistory.h"
#include "core/codepage.h"
#include "gui/qtext.h"

namespace {

const QColor kGridColor(192, 192, 192);
// Stands in for the palette's highlight on selected rows while the view lacks keyboard focus.
const QColor kUnfocusedSelection(200, 230, 255);

using gui::Qs;

// The pictures of the small (16) and large (32) image lists.
QPixmap DrawIcon(int index, int size)
{
    // A new pixmap has undefined content, so it is cleared first; an index without a case below
    // comes back fully transparent.
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int s = size;
    // A page with a short caption. At size 16 the outline is drawn from x 2 with width 11, and the
    // one-pixel pen makes it 12 pixels wide.
    const auto document = [&](const QString& mark, const QColor& color) {
        p.setPen(QColor(64, 64, 64));
        p.setBrush(Qt::white);
        p.drawRect(s / 8, 0, s * 3 / 4 - 1, s - 1);
        p.setPen(color);
        QFont font(QStringLiteral("Arial"));
        // Captions over two characters take 5/16 of the size, shorter ones 7/16, never under 6
        // pixels. Three letters give 10 at size 32, but at size 16 the computed 5 is raised to 6.
        font.setPixelSize(std::max(6, s * (mark.size() > 2 ? 5 : 7) / 16));
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(s / 8, 0, s * 3 / 4, s), Qt::AlignCenter | Qt::TextWordWrap, mark);
    };
    // An invalid colour draws the empty box without a tick.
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
        // The full caption fits only the large picture, where word wrap can break it at the space;
        // the small one gets two letters.
        document(s >= 32 ? QStringLiteral("ЭКГ АД") : QStringLiteral("ЭА"), QColor(128, 0, 128));
        break;
    case IconViewButton:
        p.setPen(QColor(64, 64, 64));
        // The remainder of i picks the column and the quotient the row: at size 16 the squares
        // start at 1 and 9 on both axes.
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
        // Drawn from the lowest disc to the highest, so that each upper disc covers part of the
        // one below and the stack looks solid.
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
        // The focused variant swaps the colours, a white disc with a blue letter, so that it
        // stands out on a dark selection.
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

bool FolderExists(const std::string& folder)
{
    // The overload with an error code does not throw; a path that cannot be examined simply counts
    // as no folder.
    std::error_code error;
    return std::filesystem::is_directory(folder, error);
}

} // namespace

// Made once, on the first call, and kept for the program's life. The position in the vector equals
// the icon constant, which relies on IconInfoFocused being the last one.
const QVector<QImage>& StudyListImages()
{
    static const QVector<QImage> images = [] {
        QVector<QImage> made;
        for (int i = 0; i <= IconInfoFocused; ++i) {
            // The list's glyphs have an opaque background of their top-left pixel's colour.
            QImage image(16, 16, QImage::Format_ARGB32);
            // The shapes leave the corner pixel uncovered, so it keeps this magenta and identifies
            // the background colour.
            image.fill(QColor(255, 0, 255));
            QPainter p(&image);
            p.drawPixmap(0, 0, DrawIcon(i, 16));
            made.push_back(image);
        }
        return made;
    }();
    return images;
}

QIcon StudyListIcon(int index)
{
    QIcon icon;
    icon.addPixmap(DrawIcon(index, 16));
    // Only the study kinds, numbered up to IconEcgBp, get a large picture, as they are the ones
    // shown in the large-icon view.
    if (index <= IconEcgBp)
        icon.addPixmap(DrawIcon(index, 32));
    return icon;
}

// The functions are stored and called on every query, so whatever they refer to must outlive the
// model.
TStudyListModel::TStudyListModel(int columns, std::function<int()> rows,
    std::function<QString(int row, int column)> text, std::function<int(int row)> kindIcon, QObject* parent)
    : QAbstractTableModel(parent)
    , m_columns(columns)
    , m_rows(std::move(rows))
    , m_text(std::move(text))
    , m_kindIcon(std::move(kindIcon))
{
    // Prepared once so that data() does not redraw a picture for each request; the position equals
    // the kind number.
    for (int i = 0; i <= IconEcgBp; ++i)
        m_kindIcons.push_back(StudyListIcon(i));
}

int TStudyListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row of this flat list and has no children; otherwise the tree view would
    // see rows nested under each row.
    return parent.isValid() ? 0 : m_rows();
}

int TStudyListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant TStudyListModel::data(const QModelIndex& index, int role) const
{
    // The row source may already be shorter than the view believes, so the row is checked against
    // the current count before the callbacks see it.
    if (!index.isValid() || index.row() >= m_rows())
        return {};
    if (role == Qt::DisplayRole)
        return m_text(index.row(), index.column());
    if (role == Qt::DecorationRole && index.column() == 0) {
        const int icon = m_kindIcon(index.row());
        // A kind outside the prepared icons, such as -1, shows the text without a picture.
        if (icon >= 0 && icon < static_cast<int>(m_kindIcons.size()))
            return m_kindIcons[static_cast<std::size_t>(icon)];
    }
    return {};
}

// Call after the row source has been refilled. The views read everything anew, and the selection
// and current row are lost, so the caller must restore them if needed.
void TStudyListModel::reset()
{
    beginResetModel();
    endResetModel();
}

// Call before erasing the row from the source, and endRemove right after it. The count must drop
// by exactly one in between, because the views adjust their rows and selection by it.
void TStudyListModel::beginRemove(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
}

void TStudyListModel::endRemove()
{
    endRemoveRows();
}

// All widgets, menus and groups are children of the owner or of its buttons; the returned
// structure only points to them and must not be used after the owner is gone.
TStudyListTools MakeStudyListTools(
    QWidget* owner, int left, const std::vector<std::pair<int, QString>>& sortItems, const TStudyListActions& actions)
{
    TStudyListTools tools;
    const auto toolButton = [owner](const QString& hint, int icon, int x) {
        auto* button = new QToolButton(owner);
        button->setToolTip(hint);
        button->setIcon(StudyListIcon(icon));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(x, 5, 36, 24);
        // setMenu does not take ownership, so the button is made the menu's parent.
        button->setMenu(new QMenu(button));
        return button;
    };
    tools.ButtonView = toolButton(QStringLiteral("Вид"), IconViewButton, left);
    // The button's body sends clicked, while the arrow beside it opens the menu.
    tools.ButtonView->setPopupMode(QToolButton::MenuButtonPopup);
    tools.ButtonSort = toolButton(QStringLiteral("Сортировка"), IconSortUp, left + 38);
    tools.ButtonSort->setPopupMode(QToolButton::MenuButtonPopup);
    tools.ButtonBase = toolButton(QStringLiteral("База данных"), IconBase, left + 76);
    // The whole button opens the menu, so no click handler is connected for it below.
    tools.ButtonBase->setPopupMode(QToolButton::InstantPopup);
    tools.MenuSort = tools.ButtonSort->menu();
    tools.MenuBase = tools.ButtonBase->menu();

    // An action group is exclusive by default: checking one style unchecks the previous one.
    auto* viewGroup = new QActionGroup(owner);
    const QString viewTitles[] = { QStringLiteral("Крупные значки"), QStringLiteral("Мелкие значки"),
        QStringLiteral("Список"), QStringLiteral("Таблица") };
    for (int tag = 0; tag < 4; ++tag) {
        QAction* item = tools.ButtonView->menu()->addAction(viewTitles[tag]);
        item->setCheckable(true);
        viewGroup->addAction(item);
        // The callback and the tag are copied, since the loop and the actions argument end long
        // before the click. Checking an item from code does not send triggered, so ApplyViewStyle
        // causes no call back.
        QObject::connect(item, &QAction::triggered, owner, [set = actions.SetViewStyle, tag] { set(tag); });
        tools.ViewItems.push_back(item);
    }
    auto* sortGroup = new QActionGroup(owner);
    for (const auto& [tag, title] : sortItems) {
        QAction* item = tools.MenuSort->addAction(title);
        item->setCheckable(true);
        sortGroup->addAction(item);
        QObject::connect(item, &QAction::triggered, owner, [set = actions.SetSortKey, tag = tag] { set(tag); });
        tools.SortItems.push_back(item);
        // Kept in step with SortItems: RefreshSortChecks finds the position here and uses it
        // there.
        tools.SortTags.push_back(tag);
    }
    tools.MenuSort->addSeparator();
    // Left out of the sort group, so the direction can be switched without unchecking the sort
    // key.
    tools.MenuOrder = tools.MenuSort->addAction(QStringLiteral("В обратном порядке"));
    tools.MenuOrder->setCheckable(true);
    tools.MenuDbSetup = tools.MenuBase->addAction(QStringLiteral("Настройка базы данных..."));
    QObject::connect(tools.ButtonView, &QToolButton::clicked, owner, actions.ButtonViewClick);
    // Clicking the sort button's body has the same effect as the menu's reverse-order line.
    QObject::connect(tools.ButtonSort, &QToolButton::clicked, owner, actions.MenuOrderClick);
    QObject::connect(tools.MenuOrder, &QAction::triggered, owner, actions.MenuOrderClick);
    QObject::connect(tools.MenuBase, &QMenu::aboutToShow, owner, actions.MenuBasePopup);
    QObject::connect(tools.MenuDbSetup, &QAction::triggered, owner, actions.MenuDbSetupClick);
    return tools;
}

// The style must be 0 to 3, as it indexes ViewItems directly: 0 large icons, 1 small icons, 2
// list, 3 table. Only the table shows the header panel.
void TStudyListTools::ApplyViewStyle(int style, QWidget* headerPanel, QTreeView* table, QListView* icons) const
{
    ViewItems[static_cast<std::size_t>(style)]->setChecked(true);
    headerPanel->setVisible(style == 3);
    table->setVisible(style == 3);
    icons->setVisible(style != 3);
    if (style == 0) {
        icons->setViewMode(QListView::IconMode);
        icons->setIconSize(QSize(32, 32));
        icons->setGridSize(QSize(96, 64));
        icons->setWordWrap(true);
    } else {
        icons->setViewMode(style == 1 ? QListView::IconMode : QListView::ListMode);
        icons->setIconSize(QSize(16, 16));
        // Small icons run along rows in cells of 160 by 20; the list runs down in columns, and the
        // empty size removes the fixed grid.
        icons->setGridSize(style == 1 ? QSize(160, 20) : QSize());
        icons->setFlow(style == 1 ? QListView::LeftToRight : QListView::TopToBottom);
        icons->setWrapping(true);
    }
}

// The order's magnitude is the sort key's tag and its sign the direction: -3 checks the item with
// tag 3, checks the reverse line and shows the reversed icon. An unknown tag leaves the item
// checks as they were.
void TStudyListTools::RefreshSortChecks(int sortOrder) const
{
    const auto found = std::find(SortTags.begin(), SortTags.end(), std::abs(sortOrder));
    if (found != SortTags.end())
        SortItems[static_cast<std::size_t>(found - SortTags.begin())]->setChecked(true);
    MenuOrder->setChecked(sortOrder < 0);
    ButtonSort->setIcon(StudyListIcon(sortOrder < 0 ? IconSortDown : IconSortUp));
}

void TStudyListTools::FillDataFolderMenu(const std::string& dataPath, const QFontMetrics& metrics, int width,
    const std::function<void(const std::string& folder)>& choose) const
{
    // Everything but the setup line goes, separators included, so that repeated openings do not
    // pile up entries. actions() returns a list of its own, which removal does not disturb.
    for (QAction* action : MenuBase->actions()) {
        if (action != MenuDbSetup) {
            MenuBase->removeAction(action);
            action->deleteLater();
        }
    }
    // The group of the previous filling is a direct child of the menu and would otherwise stay
    // behind each time.
    qDeleteAll(MenuBase->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    QStringList history;
    LoadHistoryStrings(history, "DataPath");
    auto* group = new QActionGroup(MenuBase);
    for (const TDataFolderItem& item : DataFolderItems(history, dataPath, FolderExists)) {
        // Shortened on the left because the end of a path tells folders apart; the full path is
        // kept in the action's data and in the handler.
        auto* action = new QAction(metrics.elidedText(Qs(item.Folder), Qt::ElideLeft, width), MenuBase);
        action->setCheckable(true);
        action->setChecked(item.Checked);
        action->setData(Qs(item.Folder));
        group->addAction(action);
        const std::string folder = item.Folder;
        QObject::connect(action, &QAction::triggered, MenuBase, [choose, folder] { choose(folder); });
        // Inserting before the setup line keeps the folders in their order and the setup line
        // last.
        MenuBase->insertAction(MenuDbSetup, action);
    }
    MenuBase->insertSeparator(MenuDbSetup);
}

// There must be at least as many widths as titles.
QWidget* MakeStudyListHeader(
    QWidget* parent, const QRect& rect, const QStringList& titles, const std::vector<int>& widths)
{
    auto* panel = new QWidget(parent);
    panel->setGeometry(rect);
    int left = 0;
    for (int column = 0; column < titles.size(); ++column) {
        const int width = widths[static_cast<std::size_t>(column)];
        auto* label = new QLabel(titles[column], panel);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Raised);
        label->setAlignment(Qt::AlignCenter);
        // One pixel wider than its column, so neighbouring frames overlap: widths 100 and 50 give
        // labels covering 0 to 100 and 100 to 150. PaintStudyListCell widens its cells in the same
        // way.
        label->setGeometry(left, 0, width + 1, rect.height());
        left += width;
    }
    return panel;
}

QAbstractItemView* TStudyListViews::Active(int viewStyle) const
{
    return viewStyle == 3 ? static_cast<QAbstractItemView*>(Table) : static_cast<QAbstractItemView*>(Icons);
}

// Reading the table's selection model is enough for either view, since both share it; -1 means no
// current row.
int TStudyListViews::CurrentRow() const
{
    const QModelIndex current = Table->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

std::vector<int> TStudyListViews::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : Table->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model promises no order; callers get ascending row numbers.
    std::sort(rows.begin(), rows.end());
    return rows;
}

TStudyListViews MakeStudyListViews(QWidget* parent, QAbstractItemModel* model, const QRect& rect,
    const std::vector<int>& widths, const std::function<void()>& open)
{
    TStudyListViews views;
    views.Table = new QTreeView(parent);
    views.Table->setModel(model);
    views.Table->setHeaderHidden(true);
    views.Table->setRootIsDecorated(false);
    views.Table->setUniformRowHeights(true);
    views.Table->setAllColumnsShowFocus(true);
    views.Table->setGeometry(rect);
    for (std::size_t column = 0; column < widths.size(); ++column)
        views.Table->setColumnWidth(static_cast<int>(column), widths[column]);
    views.Icons = new QListView(parent);
    views.Icons->setModel(model);
    // Must follow setModel, which gives the view a selection model of its own and would undo the
    // sharing.
    views.Icons->setSelectionModel(views.Table->selectionModel());
    // Starts 18 pixels above the table, since ApplyViewStyle hides the header panel whenever this
    // view is shown.
    views.Icons->setGeometry(rect.adjusted(0, -18, 0, 0));
    views.Icons->setResizeMode(QListView::Adjust);
    views.Icons->setUniformItemSizes(true);
    for (QAbstractItemView* view :
        { static_cast<QAbstractItemView*>(views.Table), static_cast<QAbstractItemView*>(views.Icons) }) {
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QObject::connect(view, &QAbstractItemView::doubleClicked, parent, open);
    }
    return views;
}

// The view is also the delegate's parent and so deletes it.
TStudyListPainter::TStudyListPainter(std::function<int()> rows, TContent content, QTreeView* view)
    : QStyledItemDelegate(view)
    , m_rows(std::move(rows))
    , m_content(std::move(content))
    , m_view(view)
{
}

void TStudyListPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.row() >= m_rows())
        return;
    // Asked of the view itself, because the option's focus state marks only the current item,
    // while the whole selection changes colour with the focus.
    const bool focused = m_view->hasFocus();
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    painter->save();
    const QRect inner = PaintStudyListCell(*painter, option, focused);
    // The content function draws inside the grid lines with the pen and brush already set; the
    // last argument tells it to use colours that suit the highlight.
    m_content(*painter, inner, index.row(), index.column(), index.data().toString(), selected && focused);
    painter->restore();
}

QSize TStudyListPainter::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The width follows the content, but the height is fixed at 17 pixels for every row.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 17);
}

QRect PaintStudyListCell(QPainter& painter, const QStyleOptionViewItem& option, bool focused)
{
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QPalette& palette = option.palette;
    const QColor brush = !selected ? palette.color(QPalette::Base)
        : focused                  ? palette.color(QPalette::Highlight)
                                   : kUnfocusedSelection;
    const QColor text = selected && focused ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
    // The extra pixel puts the right grid line onto the next cell's left edge, so the two share
    // one line. A cell 100 wide and 17 high at the origin is framed over x 0 to 100 and y 0 to 16.
    const QRect cell(option.rect.left(), option.rect.top(), option.rect.width() + 1, option.rect.height());
    painter.setPen(kGridColor);
    painter.setBrush(brush);
    painter.drawRect(cell.adjusted(0, 0, -1, -1));
    painter.setPen(brush);
    // Paints over the top grid line between the side lines, leaving just the bottom line to
    // separate rows; in the example that is x 1 to 99.
    painter.drawLine(cell.left() + 1, cell.top(), cell.right() - 1, cell.top());
    painter.setPen(text);
    painter.setBrush(brush);
    return cell.adjusted(1, 1, -1, -1);
}

// Compares with the folder on display, ignoring case, and returns true when the choice differs and
// was taken over, so the caller knows to reload the list.
bool ChooseDataFolder(
    TAppSettings& settings, TSettingsStore& store, const std::string& shown, const std::string& folder)
{
    if (core::EqualsNoCase(folder, shown))
        return false;
    settings.DataPath = folder;
    store.storeInSection("Preference", [&] { return store.writeString("DataPath", folder); });
    return true;
}

bool RunDatabaseSetup(
    QWidget* owner, TAppSettings& settings, TSettingsStore& store, const std::function<int(TDatabaseWnd& wnd)>& exec)
{
    // A copy, because the window works on these same settings and may change the path.
    const std::string noted = settings.DataPath;
    {
        // The inner block destroys the window before the paths are compared.
        TDatabaseWnd wnd(settings, store, owner);
        wnd.move(owner->x() + owner->width() / 3, owner->y() + owner->height() / 3);
        exec(wnd);
    }
    // The path itself decides, not the window's result: true means the folder now differs by more
    // than letter case.
    return !core::EqualsNoCase(noted, settings.DataPath);
}
