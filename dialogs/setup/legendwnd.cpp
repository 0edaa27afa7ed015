/*
 * Shows the colour legend in one list or two and resizes the window to fit. The page indexes,
 * StudyHasEcg and FullLegend are plain state that BuildLegend reads, on every show and after a
 * toggle or a colour change, to refill both lists. Items carry only a mark and a text; the painter
 * looks the colour up in the shared table while drawing, so a repaint is enough to pick up new
 * colours. The colour editor is opened from here, and its success is passed on through
 * OnApplyColors.
 */
#include "dialogs/setup/legendwnd.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include "dialogs/common/listlinepainter.h"
#include "widgets/controls/bevelbox.h"
#include "dialogs/setup/colorsetupwnd.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/settings.h"
#include "gui/paint/colormath.h"

namespace {

// Lines are appended, so the caller has to clear the list first. The mark travels in Qt::UserRole,
// where PaintLegendLine reads it back.
void FillList(QListWidget* list, const std::vector<TLegendGroupId>& groups)
{
    for (const TLegendLine& line : LegendLines(groups)) {
        auto* item = new QListWidgetItem(QString::fromStdString(line.Text));
        item->setData(Qt::UserRole, line.Mark);
        item->setSizeHint(QSize(TLegendLayout::kListWidth, TLegendLayout::kItemHeight));
        list->addItem(item);
    }
}

// A header line: a raised one-pixel frame filled with the button face and its title centred; an
// entry line: a square of the entry's colour and its name.
void PaintLegendLine(
    QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index, const TColorTable& colors)
{
    const QRect r = option.rect;
    const QPalette& palette = option.palette;
    painter.fillRect(r, palette.color(QPalette::Base));
    const int mark = index.data(Qt::UserRole).toInt();
    const QString text = index.data().toString();
    if (mark == kLegendHeaderMark) {
        // The frame stops one pixel short at the right and the bottom, so a strip of the base
        // colour separates the header from the next line.
        const QRect frame = r.adjusted(0, 0, -1, -1);
        painter.fillRect(frame, palette.color(QPalette::Button));
        painter.setPen(palette.color(QPalette::Light));
        painter.drawLine(frame.topLeft(), frame.topRight());
        painter.drawLine(frame.topLeft(), frame.bottomLeft());
        // The dark edges are drawn after the light ones and so take the two corners they share.
        painter.setPen(palette.color(QPalette::Dark));
        painter.drawLine(frame.bottomLeft(), frame.bottomRight());
        painter.drawLine(frame.topRight(), frame.bottomRight());
        painter.setPen(palette.color(QPalette::Text));
        painter.drawText(frame.adjusted(1, 0, -1, 0), Qt::AlignCenter, text);
        return;
    }
    DrawColorListLine(painter, r, ToQColor(colors.Color(mark)), text, palette.color(QPalette::Text));
}

} // namespace

TLegendWnd::TLegendWnd(TAppSettings& settings, TColorTable& colors, TSettingsStore& store, QWidget* parent)
    : TFixedDialog(settings, QStringLiteral("LegendWnd"), QStringLiteral("Легенда"), QSize(268, 200), parent)
    , ExecModal([](QDialog& dialog) { return dialog.exec(); })
    , m_colors(colors)
    , m_store(store)
{
    BevelBox = new TBevelBox(this);
    // The loop runs over the addresses of the two members, so both lists are created and set up
    // alike. Scroll bars can be off because BuildLegend makes each list as tall as all its lines.
    for (QListWidget** list : { &ChemeOne, &ChemeTwo }) {
        *list = new QListWidget(BevelBox);
        (*list)->setItemDelegate(
            new TListLinePainter([this](QPainter& painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) { PaintLegendLine(painter, option, index, m_colors); },
                TLegendLayout::kItemHeight, *list, TLegendLayout::kListWidth));
        (*list)->setFrameShape(QFrame::NoFrame);
        (*list)->setFocusPolicy(Qt::NoFocus); // the lists are only shown
        (*list)->setSelectionMode(QAbstractItemView::NoSelection);
        (*list)->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        (*list)->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        (*list)->setUniformItemSizes(true);
    }
    ButtonView = new QToolButton(BevelBox);
    ButtonView->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    ButtonEdit = new QToolButton(BevelBox);
    ButtonEdit->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    ButtonEdit->setToolTip(QStringLiteral("Изменить"));
    for (QToolButton* button : { ButtonView, ButtonEdit }) {
        // Without focus on the tool buttons or the lists, the keyboard stays with Ok.
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(ButtonView, &QToolButton::clicked, this, [this] { ButtonViewClick(); });
    connect(ButtonEdit, &QToolButton::clicked, this, [this] { ButtonEditClick(); });
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setDefault(true);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { done(1); });
    restorePlacement();
}

void TLegendWnd::showEvent(QShowEvent* event)
{
    // Building here and not in the constructor lets the owner set the page indexes and FullLegend
    // after creating the window. The size of 268 by 200 given to the base class is thus only
    // provisional.
    TFixedDialog::showEvent(event);
    BuildLegend();
}

void TLegendWnd::BuildLegend()
{
    ChemeOne->clear();
    ChemeTwo->clear();
    // A negative count tells LegendLayout that there is no second list; 0 would mean an empty one
    // and still make the box wide enough for two.
    int secondLines = -1;
    if (FullLegend) {
        FillList(ChemeOne, FullLegendGroups(false));
        FillList(ChemeTwo, FullLegendGroups(true));
        secondLines = ChemeTwo->count();
        setWindowTitle(QStringLiteral("Полная легенда"));
        ButtonView->setToolTip(QStringLiteral("Сокращенная легенда"));
    } else {
        const TLegendView view { UpperPageIndex, UpperSubPage, LowerPageIndex, StudyHasEcg };
        FillList(ChemeOne, ShortLegendGroups(view));
        setWindowTitle(QStringLiteral("Легенда"));
        ButtonView->setToolTip(QStringLiteral("Полная легенда"));
    }
    ChemeTwo->setVisible(FullLegend);
    // The lines are laid out at once, so that the window shows them as soon as it is painted.
    ChemeOne->doItemsLayout();
    ChemeTwo->doItemsLayout();

    // The counts are taken after filling, because the whole geometry below derives from them.
    const TLegendLayout layout = LegendLayout(ChemeOne->count(), secondLines);
    constexpr int kButton = 23;
    BevelBox->setGeometry(8, 8, layout.BoxWidth, layout.BoxHeight);
    ChemeOne->setGeometry(9, 9, TLegendLayout::kListWidth, layout.FirstHeight);
    // The second list starts at 9 + 234 + 8 = 251 and ends at 485, nine pixels before the box's
    // edge at 494. These offsets have to agree with the margins that LegendLayout adds.
    ChemeTwo->setGeometry(9 + TLegendLayout::kListWidth + 8, 9, TLegendLayout::kListWidth, layout.SecondHeight);
    // The lists and the tool buttons are children of BevelBox and use its coordinates, while Ok is
    // placed in the window's own.
    ButtonEdit->setGeometry(layout.BoxWidth - 4 - kButton, layout.BoxHeight - 4 - kButton, kButton, kButton);
    ButtonView->setGeometry(ButtonEdit->x() - kButton, ButtonEdit->y(), kButton, kButton);
    // The new size has to be set before the move below, which centres the window using width() and
    // height().
    setFixedSize(layout.ClientWidth, layout.ClientHeight);
    ButtonOk->setGeometry((layout.ClientWidth - 75) / 2, layout.ButtonTop, 75, 25);
    // When places are saved, the position is left alone. Otherwise the window is centred again on
    // each build, since its size changes with the legend.
    if (!m_settings.SavePlace) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
}

void TLegendWnd::rebuildHidden()
{
    const bool visible = isVisible();
    // Updates are held back while the lists are emptied, refilled and moved, so the half-built
    // states are not painted.
    setUpdatesEnabled(false);
    BuildLegend();
    setUpdatesEnabled(true);
    if (visible)
        update();
}

void TLegendWnd::ButtonViewClick()
{
    FullLegend = !FullLegend;
    rebuildHidden();
}

void TLegendWnd::ButtonEditClick()
{
    // The editor gets the legend's parent as its own parent, and the same table object, so its Ok
    // changes the colours this window paints with.
    TColorSetupWnd setup(m_settings, m_colors, m_store, parentWidget());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setup.move(screen->geometry().center());
    // Any answer but 1 means the scheme was not applied, so there is nothing to redraw or report.
    if (ExecModal(setup) != 1)
        return;
    rebuildHidden();
    // Pending paint events are handled now, so the legend shows the new colours before
    // OnApplyColors runs, however long that takes. The callback may be unset.
    QApplication::processEvents();
    if (OnApplyColors)
        OnApplyColors();
}

void TLegendWnd::keyPressEvent(QKeyEvent* event)
{
    // QDialog would answer Escape with a rejection. Going through Ok's click makes the window end
    // with 1, as the button does.
    if (event->key() == Qt::Key_Escape) {
        ButtonOk->click();
        return;
    }
    TFixedDialog::keyPressEvent(event);
}
