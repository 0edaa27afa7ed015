/*
 * Builds and runs the dialog in which thumbnails of a study's items are browsed, marked and
 * opened. The constructor creates the controls and wires them, but the items are opened and loaded
 * only at the first show, which lets a subclass or caller set fields in between. The model holds
 * the items, the marks and the current one; the grid changes them and reports back, and labels,
 * buttons and strip are then refreshed from the model. Closing ends in modal result 1 after going
 * to an item, or 2 otherwise.
 */
#include "widgets/pagepieces/reviewform.h"

#include <algorithm>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

#include "widgets/controls/bevelbox.h"
#include "widgets/controls/fontdefence.h"
#include "widgets/controls/simplepanel.h"
#include "widgets/kit/formsetup.h"
#include "widgets/kit/messagewnd.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/datapaths.h"
#include "foundation/settings.h"
#include "widgets/kit/controlutils.h"
#include "widgets/pagepieces/navstripview.h"
#include "widgets/pagepieces/thumbgridview.h"
#include "render/strip/stripstudy.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"

TBusyCursor::TBusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // User input stays queued, so a click or key cannot start a second command from inside this
    // call.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TBusyCursor::~TBusyCursor()
{
    QApplication::restoreOverrideCursor();
}

bool ConfirmDeleteMarked(IDialogHost& dialogs, int marked)
{
    // With 0 or 1 marked the answer is true without a dialog.
    return marked <= 1
        || dialogs.ShowMessage(QStringLiteral("Удалить все выделенные комплексы?"), QStringLiteral("Удаление"), 3)
        == kMrYes;
}

namespace {

QLabel* makeLabel(QWidget* parent, const QString& text, bool highlighted)
{
    auto* label = new QLabel(text, parent);
    if (highlighted) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, label->palette().color(QPalette::Highlight));
        label->setPalette(p);
    }
    return label;
}

} // namespace

TReviewForm::TReviewForm(std::unique_ptr<TReviewModel> model, const QString& countTitle, QWidget* owner,
    const TPageContext& context, const TReviewPlace& place, const TReviewFrame& frame)
    : QDialog(owner)
    , m_model(std::move(model))
    , m_context(context)
    , m_painter(&context.Colors)
    , m_frame(frame)
{
    m_fontDefence = SetUpFixedDialog(*this, QString());
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setMinimumSize(m_frame.MinimumSize);
    // Only read here; FormShow applies it, so it overrides the size and place computed at the end
    // of this constructor.
    m_stored = ReadWindowState(m_context.Store, m_frame.StateName, m_frame.MinimumSize);

    // A setting of 0 gives 3 columns and one of 12 gives 10. The same number feeds the initial
    // window size below.
    const int columns = std::clamp(m_context.Settings.CompCols, 3, 10);
    m_model->Grid.SetColumns(columns);

    BevelBox = new TBevelBox(this);
    TitleCount = makeLabel(BevelBox, countTitle, false);
    LabelCount = makeLabel(BevelBox, QStringLiteral("0"), true);
    TitleSelect = makeLabel(BevelBox, QStringLiteral("Выделено: "), false);
    LabelSelect = makeLabel(BevelBox, QStringLiteral("0"), true);
    SimplePanel = new TSimplePanel(BevelBox);
    SimplePanel->SetBevels(TBevelCut::bvLowered, TBevelCut::bvNone, 1, 0);
    Grid = new TThumbGridView(m_model->Grid, SimplePanel);
    NavPaint = new TNavStripView(m_frame.StripMargin, context.Colors, SimplePanel);
    ButtonOk = new QPushButton(QStringLiteral("Перейти"), this);
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Закрыть"), this);
    PopupMenu = new QMenu(this);
    MenuSelectAll = new QAction(QStringLiteral("Выделить все"), PopupMenu);
    MenuSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    MenuSelectAll->setShortcutContext(Qt::WidgetShortcut); // the window handles the key itself

    m_painter.SetStudy(render::StripStudyOf(m_model->Study()));
    m_painter.SetLabelFront(m_context.Settings.LabelFront);
    m_painter.SetHollowQRS(m_context.Settings.HollowQRS);
    m_painter.SetMarkComplex(true);
    m_painter.SetAllLeads(m_context.Settings.AllLeads);
    m_painter.SetAmplitude(AmplitudeCodeToMm(m_context.Settings.CompAmpl));
    m_painter.SetSpeed(SpeedCodeToTenthMm(m_context.Settings.CompSpeed));

    Grid->Thumb = [this](int index) { return thumb(index); };
    // The painter draws at the cell size the grid has worked out, so every new layout has to reach
    // it before thumbnails are painted.
    Grid->OnLayout = [this](const thumbs::TCellSize& size) { m_painter.SetSize(size.ThumbWidth, size.ThumbHeight); };
    Grid->OnSelected = [this] { selectionChanged(); };
    // A double click obeys the same condition as the button and does nothing while that is
    // disabled.
    Grid->OnDoubleClick = [this](int) {
        if (ButtonOk->isEnabled())
            ButtonOkClick();
    };
    Grid->OnContextMenu = [this](const QPoint& at) {
        PrepareMenu();
        PopupMenu->exec(at);
    };
    NavPaint->OnPick = [this](thumbs::TStripItem item) { Grid->SelectIndex(item.Index); };
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(MenuSelectAll, &QAction::triggered, this, [this] { Grid->SelectAll(); });
    // Without mouse tracking Qt sends move events only while a button is down, and the filter
    // would miss plain hovering.
    for (QWidget* watched : { static_cast<QWidget*>(this), static_cast<QWidget*>(BevelBox), Grid->viewport() }) {
        watched->setMouseTracking(true);
        watched->installEventFilter(this);
    }

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = place.Screen.isValid() ? place.Screen
        : screen != nullptr                         ? screen->geometry().size()
                                                    : QSize();
    const int ownerWidth = place.OwnerWidth >= 0 ? place.OwnerWidth
        : owner != nullptr                       ? owner->window()->width()
                                                 : 1024;
    const TReviewSize size = m_frame.InitialSize(ownerWidth, columns, screenSize.width(), screenSize.height());
    resize(std::max(size.Width, m_frame.MinimumSize.width()), std::max(size.Height, m_frame.MinimumSize.height()));
    // Without a known screen size the window system is left to place the window.
    if (screenSize.isValid())
        move((screenSize.width() - width()) / 2, (screenSize.height() - height()) / 2);
}

TReviewForm::~TReviewForm()
{
    // Subclass parts are already destroyed here, which is why their extra value is kept in a field
    // of this base class.
    TWindowStateRecord record = WindowStateOf(*this);
    record.Extra2 = StateExtra2;
    WriteWindowState(m_context.Store, m_frame.StateName, record);
}

// All cells share the painter's one buffer, so the returned image is good only until the next
// call; the grid has to draw it before asking for another index.
const QImage* TReviewForm::thumb(int index)
{
    // The lock is held while both labels change and dropped before SetPosition, so the lock count
    // is back to its former value when the position is set.
    ++m_painter.UpdateLock;
    m_painter.SetLabel(0, QString::fromStdString(m_model->CornerLetter(index)));
    m_painter.SetLabel(2, QString::fromStdString(m_model->TimeLabel(index)));
    --m_painter.UpdateLock;
    m_painter.SetPosition(m_model->PositionAt(index));
    return &m_painter.Buffer;
}

void TReviewForm::showEvent(QShowEvent* event)
{
    // Hiding and showing the window again must not reapply the stored state or reopen the items.
    if (!m_shown)
        FormShow();
    QDialog::showEvent(event);
}

void TReviewForm::FormShow()
{
    m_shown = true;
    if (m_stored)
        ApplyWindowState(*this, *m_stored);
    const TTimeBase timeBase = m_model->Study().TimeBase();
    NavPaint->Strip().SetStudyLength(GetStudyLength(&timeBase));
    // Taken over now and not in the constructor, so the public ShowLead fields can still be set
    // between creating and showing the window. Later changes to them do not reach the painter
    // through this path.
    m_painter.SetShowLead1(ShowLead1);
    m_painter.SetShowLead2(ShowLead2);
    m_painter.SetShowLead3(ShowLead3);
    // The model must have its items before the grid loads them and Refresh reads counts, positions
    // and the current item.
    OpenItems();
    Grid->Reload();
    Refresh();
    Grid->setFocus();
}

void TReviewForm::Refresh()
{
    LabelCount->setText(QString::number(m_model->Count()));
    LabelSelect->setText(QString::number(m_model->Grid.MarkedCount()));
    arrangeLabels();
    RefreshButtons();
    // The strip gets the new positions before the current index, which refers to them.
    NavPaint->Strip().SetPositions(m_model->Positions());
    NavPaint->Redraw();
    NavPaint->SetCurrent(thumbs::TStripItem { 0, m_model->Grid.Current() });
    Grid->viewport()->update();
}

// The short form of Refresh for when only marks or the current item changed: the item count and
// the strip's positions stay as they are.
void TReviewForm::selectionChanged()
{
    LabelSelect->setText(QString::number(m_model->Grid.MarkedCount()));
    arrangeLabels();
    RefreshButtons();
    NavPaint->SetCurrent(thumbs::TStripItem { 0, m_model->Grid.Current() });
}

void TReviewForm::RefreshButtons()
{
    ButtonOk->setEnabled(m_model->GoEnabled());
}

void TReviewForm::reject()
{
    // Replaces QDialog's own reject, which would end with result 0, so callers must test for 2.
    done(2);
}

void TReviewForm::PrepareMenu()
{
    MenuSelectAll->setEnabled(m_model->Count() > 0);
}

void TReviewForm::ButtonOkClick()
{
    // Go runs while the dialog is still open and the model's current item stands; only then is the
    // result set.
    m_model->Go();
    done(1);
}

int TReviewForm::ButtonRowRight() const
{
    return BevelBox->width() - 8;
}

void TReviewForm::arrangeLabels()
{
    // Each label is placed from the width of the one before it, so all must fit their texts first.
    // A count growing from 9 to 10 moves the labels to its right.
    for (QLabel* label : { TitleCount, LabelCount, TitleSelect, LabelSelect })
        label->adjustSize();
    const int y = ButtonRowTop() + 4;
    TitleCount->move(8, y);
    LabelCount->move(TitleCount->x() + TitleCount->width(), y);
    TitleSelect->move(LabelCount->x() + LabelCount->width() + 16, y);
    LabelSelect->move(TitleSelect->x() + TitleSelect->width(), y);
}

void TReviewForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int w = width();
    const int h = height();
    // Order matters, as each size is read from the one set before. With a 600 x 400 window and
    // GridTop 34, BevelBox is 584 x 350, SimplePanel 568 x 308, the strip starts at 286 and the
    // grid, 284 high from 2, ends exactly there. The max calls keep tiny windows from giving
    // negative sizes.
    BevelBox->setGeometry(8, 9, std::max(w - 16, 0), std::max(h - 50, 0));
    const int top = GridTop();
    SimplePanel->setGeometry(8, top, std::max(BevelBox->width() - 16, 0), std::max(BevelBox->height() - top - 8, 0));
    const int inner = 2;
    NavPaint->setGeometry(inner, SimplePanel->height() - inner - 20, std::max(SimplePanel->width() - 2 * inner, 0), 20);
    Grid->setGeometry(inner, inner, std::max(SimplePanel->width() - 2 * inner, 0),
        std::max(SimplePanel->height() - 2 * inner - 20, 0));
    // The pair sits on either side of the window's middle with 8 pixels between them.
    ButtonOk->move(w / 2 - ButtonOk->width() - 4, h - 32);
    ButtonCancel->move(w / 2 + 4, h - 32);
    arrangeLabels();
    // Comes last, because a subclass places its buttons from BevelBox's new width
    // (ButtonRowRight).
    ArrangeButtons();
}

void TReviewForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt) {
        RepaintButtonControls(this);
        return;
    }
    // The menu entry's shortcut has widget context, so this is where the key takes effect.
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier) != 0) {
        Grid->SelectAll();
        return;
    }
    // Asked before QDialog, so a subclass can also claim keys the dialog would use, such as Escape
    // or Enter.
    if (HotKey(event))
        return;
    QDialog::keyPressEvent(event);
}

bool TReviewForm::eventFilter(QObject* watched, QEvent* event)
{
    // The strip is not among the filtered widgets, so moves over it keep its hovered item. The
    // event is passed on, since the grid still needs it.
    if (event->type() == QEvent::MouseMove)
        NavPaint->ClearHover();
    return QDialog::eventFilter(watched, event);
}

bool TReviewForm::HotKey(QKeyEvent*)
{
    return false;
}
