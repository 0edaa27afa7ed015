#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractTableModel>
#include <QIcon>
#include <QImage>
#include <QRect>
#include <QStyledItemDelegate>
#include <QString>
#include <QStringList>
#include <QVector>

class QAbstractItemModel;
class QAbstractItemView;
class QAction;
class QFontMetrics;
class QListView;
class QMenu;
class QPainter;
class QStyleOptionViewItem;
class QToolButton;
class QTreeView;
class QWidget;
class TDatabaseWnd;
class TSettingsStore;
struct TAppSettings;

// The parts that the windows listing the data folder's studies share (the study list and the
// patient's studies window): the image lists, the tool bar with its view, sort and data-folder
// menus, the two views, the table view's cell frame and the data-folder changes.

// A picture of the image lists (TStudyListIcon) at 16 and, for the kinds, 32 pixels.
QIcon StudyListIcon(int index);
// The small image list as the table view draws it (16 x 16, backgrounds opaque).
const QVector<QImage>& StudyListImages();

// The rows of a study list as Qt's item views take them: the texts of the window's closure and
// the kind icon (StudyListIcon 0..2) on column 0.
class TStudyListModel : public QAbstractTableModel
{
public:
    TStudyListModel(int columns, std::function<int()> rows, std::function<QString(int row, int column)> text,
        std::function<int(int row)> kindIcon, QObject* parent);

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void reset();
    void beginRemove(int row);
    void endRemove();

private:
    int m_columns;
    std::function<int()> m_rows;
    std::function<QString(int row, int column)> m_text;
    std::function<int(int row)> m_kindIcon;
    std::vector<QIcon> m_kindIcons;
};

// What the tool bar's buttons and items do; the window fills them.
struct TStudyListActions
{
    std::function<void(int style)> SetViewStyle;
    std::function<void(int key)> SetSortKey;
    std::function<void()> ButtonViewClick;
    std::function<void()> MenuOrderClick;
    std::function<void()> MenuBasePopup;
    std::function<void()> MenuDbSetupClick;
};
// The actions running the window's commands of the same names.
template <class Window> TStudyListActions StudyListActionsOf(Window& window)
{
    TStudyListActions actions;
    actions.SetViewStyle = [&window](int style) { window.SetViewStyle(style); };
    actions.SetSortKey = [&window](int key) { window.SetSortKey(key); };
    actions.ButtonViewClick = [&window] { window.ButtonViewClick(); };
    actions.MenuOrderClick = [&window] { window.MenuOrderClick(); };
    actions.MenuBasePopup = [&window] { window.MenuBasePopup(); };
    actions.MenuDbSetupClick = [&window] { window.MenuDbSetupClick(); };
    return actions;
}

// The three drop-down buttons (view, sort, data folders) and their menus: the view items with
// tags 0..3, the sort items with the given tags and titles, "В обратном порядке", and
// "Настройка базы данных..." at the end of the data-folder menu.
struct TStudyListTools
{
    QToolButton* ButtonView = nullptr;
    QToolButton* ButtonSort = nullptr;
    QToolButton* ButtonBase = nullptr;
    QMenu* MenuSort = nullptr;
    QMenu* MenuBase = nullptr;
    QAction* MenuOrder = nullptr;
    QAction* MenuDbSetup = nullptr;
    std::vector<QAction*> ViewItems; // tags 0..3
    std::vector<QAction*> SortItems; // in the order given
    std::vector<int> SortTags;

    // The view item of the style checked, the views shown for it (the header panel and the table
    // for style 3, the icon view otherwise) and the icon view set up for it.
    void ApplyViewStyle(int style, QWidget* headerPanel, QTreeView* table, QListView* icons) const;
    // The sort item of the key, the reverse item and the sort button's picture.
    void RefreshSortChecks(int sortOrder) const;
    // The data-folder menu anew: the folders of the input history "DataPath" (DataFolderItems),
    // each shortened to `width`, then a separator and the set-up item.
    void FillDataFolderMenu(const std::string& dataPath, const QFontMetrics& metrics, int width,
        const std::function<void(const std::string& folder)>& choose) const;
};
// The buttons at `left`, 38 pixels apart from the top of the tool bar.
TStudyListTools MakeStudyListTools(
    QWidget* owner, int left, const std::vector<std::pair<int, QString>>& sortItems, const TStudyListActions& actions);

// The raised header labels of the table view over the columns' widths.
QWidget* MakeStudyListHeader(
    QWidget* parent, const QRect& rect, const QStringList& titles, const std::vector<int>& widths);

// The table view (no header, rows of one height, whole rows, the columns' widths) over `rect`
// and the icon view over the same rows (also over the header's place), sharing one selection;
// neither edits, and a double click runs `open`.
struct TStudyListViews
{
    QTreeView* Table = nullptr;
    QListView* Icons = nullptr;

    // The view a view style shows: the table for style 3, else the icon view.
    QAbstractItemView* Active(int viewStyle) const;
    // The row of the current item; -1 without one.
    int CurrentRow() const;
    // The selected rows in ascending order.
    std::vector<int> SelectedRows() const;
};
TStudyListViews MakeStudyListViews(QWidget* parent, QAbstractItemModel* model, const QRect& rect,
    const std::vector<int>& widths, const std::function<void()>& open);

// The cells of the table view, 17 pixels high: PaintStudyListCell, then `content` draws into the
// cell's inside (`focusedSelection`: the row is selected in the focused view) with the painter's
// state saved around it.
class TStudyListPainter : public QStyledItemDelegate
{
public:
    using TContent = std::function<void(
        QPainter& painter, const QRect& inner, int row, int column, const QString& text, bool focusedSelection)>;
    TStudyListPainter(std::function<int()> rows, TContent content, QTreeView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    std::function<int()> m_rows;
    TContent m_content;
    QTreeView* m_view;
};

// The cell of the table view: grid lines, the background of the row's state (the highlight when
// selected in the focused view, pale blue when selected in an unfocused one) and the pen of its
// text. Returns the cell's inside.
QRect PaintStudyListCell(QPainter& painter, const QStyleOptionViewItem& option, bool focused);

// A data folder chosen from the menu: unless it is the folder `shown` (letter case aside), it
// becomes the setting "DataPath" of section "Preference"; true when it did.
bool ChooseDataFolder(
    TAppSettings& settings, TSettingsStore& store, const std::string& shown, const std::string& folder);
// The data folders dialog, placed at a third of the owner; true when the data folder changed.
bool RunDatabaseSetup(
    QWidget* owner, TAppSettings& settings, TSettingsStore& store, const std::function<int(TDatabaseWnd& wnd)>& exec);
