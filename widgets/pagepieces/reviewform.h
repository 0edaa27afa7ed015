#pragma once

#include <memory>
#include <cstdint>
#include <optional>
#include <string_view>

#include <QDialog>
#include <QSize>

#include "widgets/kit/placement.h"
#include "widgets/pagepieces/pagecontext.h"
#include "widgets/pagepieces/reviewmodel.h"
#include "render/small/smallview.h"

class QLabel;
class QMenu;
class QAction;
class QPushButton;
class TBevelBox;
class TFontDefence;
class TNavStripView;
class TSimplePanel;
class TThumbGridView;

// Where a review window places itself: the owner's width and the screen it centres on; -1 and
// empty mean the owner's window width (1024 without an owner) and the primary screen.
struct TReviewPlace
{
    int OwnerWidth = -1;
    QSize Screen;
};

// What differs between the frames of the review windows: the stored state's name, the minimum
// size (a stored state below it is ignored), the position strip's margin and the initial size.
struct TReviewFrame
{
    std::string_view StateName = "ViewExState";
    QSize MinimumSize { 320, 240 };
    int StripMargin = 4;
    TReviewSize (*InitialSize)(int ownerWidth, int columns, int screenWidth, int screenHeight) = ReviewWindowSize;
};

// The hourglass while a command runs: an override cursor, and the events but user input processed
// once so that the cursor shows.
class TBusyCursor
{
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// Runs a command of the review windows under the hourglass; its answer is whether it changed the
// study.
template <class Command> bool RunBusy(Command&& command)
{
    TBusyCursor busy;
    return command();
}

// The review windows ask before deleting only when more than one item is marked.
bool ConfirmDeleteMarked(IDialogHost& dialogs, int marked);

// The form the complex and event review windows share: a sizeable modal window with the item
// count and marked count, the thumbnail grid over the model, the position strip, "Перейти" and
// "Закрыть", the context menu's "Выделить все", the keys Alt and Ctrl+A, and the stored state
// "ViewExState" of section "Desktop" (read when created, taken when shown, written when
// destroyed). One TSmallView paints every thumbnail. Subclasses add their buttons and menu entries.
class TReviewForm : public QDialog
{
public:
    static constexpr std::string_view StateName = "ViewExState";
    static constexpr QSize MinimumSize { 320, 240 };

    ~TReviewForm() override;

    bool ShowLead1 = true;
    bool ShowLead2 = true;
    bool ShowLead3 = true;

    TBevelBox* BevelBox = nullptr;
    TSimplePanel* SimplePanel = nullptr;
    TThumbGridView* Grid = nullptr;
    TNavStripView* NavPaint = nullptr;
    QLabel* TitleCount = nullptr;
    QLabel* LabelCount = nullptr;
    QLabel* TitleSelect = nullptr;
    QLabel* LabelSelect = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* MenuSelectAll = nullptr;

    TReviewModel& BaseModel() { return *m_model; }
    render::TSmallView& Painter() { return m_painter; }
    // The stored state read at creation, when it was valid.
    const std::optional<TWindowStateRecord>& StoredState() const { return m_stored; }

    // Showing: the stored state, the item to open at, the leads, the grid, labels and buttons.
    // Runs once, when the window is first shown.
    void FormShow();
    // "Перейти": the model's Go, then modal result 1.
    void ButtonOkClick();
    // The context menu's entries take their state (subclasses add theirs).
    virtual void PrepareMenu();

public slots:
    void reject() override; // Escape and the title bar: "Закрыть", modal result 2

protected:
    TReviewForm(std::unique_ptr<TReviewModel> model, const QString& countTitle, QWidget* owner,
        const TPageContext& context, const TReviewPlace& place, const TReviewFrame& frame = {});

    const TAppSettings& Settings() const { return m_context.Settings; }
    const TPageContext& Context() const { return m_context; }
    // Where the subclass's buttons go: the right end of the row above the grid.
    int ButtonRowRight() const;
    int ButtonRowTop() const { return 6; }
    // After a change of the items or marks: labels, buttons, grid and strip.
    void Refresh();
    virtual void RefreshButtons();
    virtual void ArrangeButtons() { }
    // Keys after Alt and Ctrl+A; true when taken.
    virtual bool HotKey(QKeyEvent* event);
    // Showing: the model chooses the item to open at.
    virtual void OpenItems() { m_model->Open(); }
    // Where the grid's panel starts in BevelBox.
    virtual int GridTop() const { return ButtonRowTop() + 28; }
    // Written into the stored state's second extra value when the window is destroyed.
    std::int32_t StateExtra2 = 0;

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A mouse move over the window, BevelBox or the grid forgets the strip's hovered item.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrangeLabels();
    void selectionChanged();
    const QImage* thumb(int index);

    std::unique_ptr<TReviewModel> m_model;
    TPageContext m_context;
    render::TSmallView m_painter;
    std::optional<TWindowStateRecord> m_stored;
    TReviewFrame m_frame;
    TFontDefence* m_fontDefence = nullptr;
    bool m_shown = false;
};
