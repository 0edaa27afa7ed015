/*
 * Puts two panels of the ECG page on top of their models: one for correcting the current or
 * selected complexes, one for the list of fragments kept for the report. The widgets hold no rules
 * of their own; a handler gives the model what it needs from the page, runs one model command and
 * then shows the resulting state. The correction panel also owns the small painter, which exists
 * from Initialize to Release, and lends it to its model. The report panel rebuilds its list from
 * the model after a command and has to restore the selection itself, because the rebuild clears
 * it.
 */
#include "pages/ecg/ecgpanels.h"

#include <algorithm>

#include <QAction>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "gui/paint/colormath.h"
#include "pages/ecg/ecgframe.h"
#include "pages/ecg/ecgmodes.h"
#include "render/small/smallview.h"
#include "render/strip/ecgview.h"
#include "render/strip/stripstudy.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/paintbox.h"
#include "widgets/pagepieces/menuitem.h"

namespace {

// The resting value of the scroll bar, halfway along its range of 0 to 100.
constexpr int kUpDownMiddle = 50;

QToolButton* panelButton(QWidget* parent, const QString& text, const QString& hint, int x, int y)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    // The hint has the form "tooltip|status tip", so "Нормальные|" gives that tooltip and an empty
    // status tip. Without a bar indexOf returns -1, and both calls then yield the whole text.
    button->setToolTip(hint.left(hint.indexOf(QLatin1Char('|'))));
    button->setStatusTip(hint.mid(hint.indexOf(QLatin1Char('|')) + 1));
    button->setGeometry(x, y, 23, 23);
    button->setAutoRaise(true);
    return button;
}

// A printer drawn in the button's own text colour: the desktop's icon theme is not always there,
// and a letter in its place reads as a class button.
QIcon printerIcon(const QColor& ink)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(ink);
    painter.setBrush(Qt::white);
    painter.drawRect(4, 1, 7, 5); // the sheet going in
    painter.setBrush(ink.lighter(250));
    painter.drawRect(1, 5, 13, 6); // the body
    painter.setBrush(Qt::white);
    painter.drawRect(4, 9, 7, 5); // the printed sheet
    painter.drawLine(6, 11, 9, 11);
    // Painting has to end before the image is turned into a pixmap.
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

// The panels' captions are bold, their controls not.
void setPlainFont(TEcgFrame& page, std::initializer_list<QWidget*> controls)
{
    const QFont plain = page.ControlPanel->font();
    for (QWidget* control : controls)
        control->setFont(plain);
}

} // namespace

// ---- Correction panel -------------------------------------------------------------------------------

TEcgCorrectPanel::TEcgCorrectPanel(TEcgFrame& page, TCollapsePanel* panel)
    : QObject(nullptr)
    , CorrectPanel(panel)
    , m_page(page)
{
    auto* frame = new QFrame(CorrectPanel);
    frame->setFrameShape(QFrame::Box);
    CorrectView = frame;

    m_model = std::make_unique<TEcgCorrectModel>(page.m_study, page.m_context.Dialogs, page.CurrentIndex);
    // Taken from page.Edit() during construction, so the page must have its editing part ready,
    // with these two set, before it builds this panel.
    m_model->ComplexesChanged = page.Edit().ComplexesChanged;
    m_model->Repaint = [&page] { page.Repaint(); };
    m_model->MoveTo = [&page](std::int32_t sample) { page.SetPosition(sample); };
    m_model->RunBusy = page.Edit().RunBusy;

    static const char* const hints[]
        = { "Нормальные|", "Желудочковые|", "Стимулированные|", "Артефакты|", "Неопределенные|" };
    // The buttons stand side by side, 23 pixels apart: item 0 at x = 8 and item 4 at x = 100. The
    // delete button follows at 8 + 115 + 4 = 127, with a gap of 4.
    for (std::size_t item = 0; item < CmplButtons.size(); ++item) {
        QToolButton* button = panelButton(CorrectPanel, QString(QLatin1Char(kEcgClassLetters[item])),
            QString::fromUtf8(hints[item]), 8 + static_cast<int>(item) * 23, 24);
        button->setObjectName(QStringLiteral("CmplButton") + QLatin1Char(kEcgClassLetters[item]));
        button->setCheckable(true);
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
        // The item number is captured by value, so each button keeps its own class after the loop
        // ends.
        connect(button, &QToolButton::clicked, this, [this, item] { CmplButtonsClick(static_cast<int>(item)); });
        CmplButtons[item] = button;
    }
    CmplButtons[0]->setChecked(true);
    NoCmplButton
        = panelButton(CorrectPanel, QStringLiteral("✕"), QStringLiteral("Удалить комплексы|"), 8 + 5 * 23 + 4, 24);
    NoCmplButton->setObjectName(QStringLiteral("NoCmplButton"));
    connect(NoCmplButton, &QToolButton::clicked, this, [this] { NoCmplButtonClick(); });
    CorrectView->setGeometry(8, 50, 180, 92);
    auto* viewLayout = new QVBoxLayout(CorrectView);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    auto* paint = new TPaintBox(QStringLiteral("CorrectPaint"), CorrectView);
    paint->setMouseTracking(true);
    paint->Paint = [this](QPainter& painter) { paintCorrect(painter); };
    paint->Down = [this](Qt::MouseButton button, int x, int y) { CorrectPaintMouseDown(button, x, y); };
    paint->Moved = [this](Qt::MouseButtons, int x, int) { CorrectPaintMouseMove(x); };
    paint->Up = [this](Qt::MouseButton button, int, int) { CorrectPaintMouseUp(button); };
    paint->DoubleClicked = [this] { CorrectPaintDblClick(); };
    // The painter is sized before UpdateCorrectPanel runs, so that the model works with the new
    // size. Before Initialize and after Release there is no painter, and only the panel state is
    // refreshed.
    paint->Resized = [this] {
        if (m_view)
            m_view->SetSize(std::max(CorrectView->width() - 8, 0), std::max(CorrectView->height() - 8, 0));
        UpdateCorrectPanel();
    };
    CorrectPaint = paint;
    viewLayout->addWidget(CorrectPaint);
    CorrectUpDn = new QScrollBar(Qt::Horizontal, CorrectPanel);
    CorrectUpDn->setObjectName(QStringLiteral("CorrectUpDn"));
    CorrectUpDn->setGeometry(8, 145, 30, 15);
    // The bar serves as a pair of step buttons: it rests in the middle so that it can move either
    // way. The value is set before the signal is connected, so this does not count as a step.
    CorrectUpDn->setRange(0, 2 * kUpDownMiddle);
    CorrectUpDn->setValue(kUpDownMiddle);
    CorrectUpDn->setFocusPolicy(Qt::NoFocus);
    connect(CorrectUpDn, &QScrollBar::valueChanged, this, [this](int value) {
        {
            // The control never reaches its ends: it snaps back at once.
            const QSignalBlocker detached(CorrectUpDn);
            CorrectUpDn->setValue(kUpDownMiddle);
        }
        // Only the side of the middle matters, not the distance: 51 and 100 both give 1, and 49
        // gives -1. Without the blocker above, returning to 50 would call this handler again with
        // direction 0.
        CorrectUpDnChangingEx(value > kUpDownMiddle ? 1 : value < kUpDownMiddle ? -1 : 0);
    });
    // Needs CorrectPaint to exist, as it attaches the context menu to it.
    buildMenu();
    // The class buttons are left out because they keep the bold font set above.
    setPlainFont(page, { CorrectView, NoCmplButton });
}

TEcgCorrectPanel::~TEcgCorrectPanel() = default;

void TEcgCorrectPanel::buildMenu()
{
    CorrectMenu = new QMenu(&m_page);
    CorrectMenuShowAll = AddMenuItem(
        CorrectMenu, QStringLiteral("Показать все выделенные..."), QStringLiteral("Показать все выделенные комплексы"));
    // The default item does the same as a double click on the picture; both run
    // CorrectPaintDblClick.
    CorrectMenu->setDefaultAction(CorrectMenuShowAll);
    CorrectMenu->addSeparator();
    CorrectMenuSims = AddMenuItem(CorrectMenu, QStringLiteral("Выделить другие похожие"),
        QStringLiteral("Выделить все комплексы QRS, похожие на текущий комплекс"));
    CorrectMenuClearSel = AddMenuItem(
        CorrectMenu, QStringLiteral("Снять выделение"), QStringLiteral("Снять выделение с текущего комплекса"));
    CorrectMenuClearAll = AddMenuItem(CorrectMenu, QStringLiteral("Снять выделение со всех"),
        QStringLiteral("Снять выделение со всех выделенных комплексов"));
    connect(CorrectMenuShowAll, &QAction::triggered, this, [this] { CorrectPaintDblClick(); });
    connect(CorrectMenuSims, &QAction::triggered, this, [this] { m_page.Sims().CorrectMenuSimsClick(); });
    connect(CorrectMenuClearSel, &QAction::triggered, this, [this] { CorrectMenuClearSelClick(); });
    connect(CorrectMenuClearAll, &QAction::triggered, this, [this] { m_page.Edit().ClearSelection(); });
    CorrectPaint->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(CorrectPaint, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The items are enabled or disabled just before the menu appears, as the rules depend on
        // the model's state at that moment.
        CorrectMenuPopup();
        CorrectMenu->popup(CorrectPaint->mapToGlobal(at));
    });
}

// Creates the painter and sizes it to the frame less 8 pixels in each direction, the same
// allowance as in the Resized closure. UpdateCorrectPanel then hands it to the model.
void TEcgCorrectPanel::Initialize()
{
    m_view = std::make_unique<render::TSmallView>(&m_page.m_context.Colors);
    m_view->SetStudy(render::StripStudyOf(m_page.m_study));
    m_view->SetLabelFront(m_page.m_settings.LabelFront);
    m_view->SetAllLeads(true);
    m_view->SetSize(std::max(CorrectView->width() - 8, 0), std::max(CorrectView->height() - 8, 0));
}

void TEcgCorrectPanel::Release()
{
    m_view.reset();
}

void TEcgCorrectPanel::Resized()
{
    CorrectView->resize(std::max(CorrectPanel->width() - 16, 0), CorrectView->height());
}

// Brings the model up to date with the painter and the width, lets it compute the state and shows
// that on the controls. Anything that changes the current complex, the painter or the size has to
// end here.
void TEcgCorrectPanel::UpdateCorrectPanel()
{
    // The model holds a plain pointer, given anew on each update because Initialize and Release
    // replace the painter. It is null when there is none.
    m_model->View = m_view.get();
    m_model->PaintWidth = CorrectPaint->width();
    const TCorrectPanelState state = m_model->UpdateCorrectPanel();
    for (std::size_t item = 0; item < CmplButtons.size(); ++item) {
        CmplButtons[item]->setEnabled(state.ButtonsEnabled);
        // A click toggles a checkable button by itself; this puts the group back so that only the
        // class the model reports is down. With ClassButton 2 only P is checked, and a value
        // outside 0-4 checks none.
        CmplButtons[item]->setChecked(static_cast<int>(item) == state.ClassButton);
    }
    NoCmplButton->setEnabled(state.ButtonsEnabled);
    CorrectUpDn->setEnabled(state.UpDownEnabled);
    CorrectPaint->update();
}

void TEcgCorrectPanel::paintCorrect(QPainter& painter)
{
    const QPalette& colors = CorrectPaint->palette();
    painter.fillRect(CorrectPaint->rect(), colors.color(QPalette::Base));
    // Without a painter, or before it has drawn anything, only the background is shown.
    if (!m_view || m_view->Buffer.isNull())
        return;
    // The picture is shifted by 2 pixels, and the marker lines below add the same 2 to stay
    // aligned with it. Changing one without the other would show the markers beside their true
    // places.
    painter.drawImage(2, 2, m_view->Buffer);
    // Without a current complex there are no markers to draw.
    if (m_page.CurrentIndex < 0)
        return;
    const QColor marks = ToQColor(m_page.m_context.Colors.Color(2));
    for (int m = 0; m < 4; ++m) {
        // The marker under the pointer or being dragged takes the text colour, the other three the
        // marker colour.
        painter.setPen(m == m_model->DragMarker ? colors.color(QPalette::Text) : marks);
        const int x = m_model->MarkerX[static_cast<std::size_t>(m)] + 2;
        painter.drawLine(x, 0, x, CorrectPaint->height() - 1);
    }
}

void TEcgCorrectPanel::CorrectPaintMouseDown(Qt::MouseButton button, int x, int)
{
    if (button == Qt::LeftButton)
        m_model->MouseDown(x);
}

// The width is refreshed before the model looks at x. A false answer means that nothing visible
// changed, so the cursor, the hint and the picture are left alone.
void TEcgCorrectPanel::CorrectPaintMouseMove(int x)
{
    m_model->PaintWidth = CorrectPaint->width();
    if (!m_model->MouseMove(x))
        return;
    // During a drag the cursor and the hint stay as they were when the marker was grabbed.
    // Otherwise they follow the marker under the pointer, and a negative number means none.
    if (!m_model->MarkerDragging) {
        const int marker = m_model->DragMarker;
        if (marker >= 0)
            CorrectPaint->setCursor(Qt::SplitHCursor);
        else
            CorrectPaint->unsetCursor();
        m_page.showHint(CorrectPaint, TEcgCorrectModel::MarkerHint(marker), false);
    }
    CorrectPaint->update();
}

void TEcgCorrectPanel::CorrectPaintMouseUp(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        m_model->MouseUp();
}

void TEcgCorrectPanel::CorrectPaintDblClick()
{
    // The model keeps its own copy of the page's position, so it is refreshed just before the
    // command that uses it.
    m_model->Position = m_page.Position();
    m_model->ShowAll();
}

void TEcgCorrectPanel::CorrectUpDnChangingEx(int direction)
{
    m_model->Step(direction);
}

void TEcgCorrectPanel::CmplButtonsClick(int item)
{
    // The number is checked against the class letters before it is used as an index; one out of
    // range does nothing.
    if (item >= 0 && item < static_cast<int>(kEcgClassLetters.size()))
        m_model->Retype(kEcgClassLetters[static_cast<std::size_t>(item)]);
}

void TEcgCorrectPanel::NoCmplButtonClick()
{
    m_model->Delete();
}

void TEcgCorrectPanel::CorrectMenuPopup()
{
    const TCorrectMenuState state = m_model->MenuRules();
    CorrectMenuShowAll->setEnabled(state.ShowAll);
    CorrectMenuSims->setEnabled(state.Sims);
    CorrectMenuClearSel->setEnabled(state.ClearSel);
    CorrectMenuClearAll->setEnabled(state.ClearAll);
}

void TEcgCorrectPanel::CorrectMenuClearSelClick()
{
    m_model->ClearShown();
}

// ---- Report fragments -------------------------------------------------------------------------------

TEcgReportPanel::TEcgReportPanel(TEcgFrame& page, TCollapsePanel* panel)
    : QObject(nullptr)
    , ReportPanel(panel)
    , m_page(page)
{
    m_model = std::make_unique<TEcgFragmentsModel>(page.m_study, page.m_context.Dialogs);
    // These closures ask the page for its modes only when they are called, so the modes need not
    // exist while this panel is being built.
    m_model->LowerAmplitude = [&page](int value) { return page.Modes().LowerAmplitude(value); };
    m_model->LowerSpeed = [&page](int value) { return page.Modes().LowerSpeed(value); };
    m_model->Modified = [&page] {
        // Tested at each call, as the page's closure may be set after this panel was built, or not
        // at all.
        if (page.Closures.OnModified)
            page.Closures.OnModified(&page);
    };

    ReportList = new QListWidget(ReportPanel);
    ReportList->setObjectName(QStringLiteral("ReportList"));
    ReportList->setGeometry(8, 24, 180, 48);
    ReportList->setFocusPolicy(Qt::NoFocus);
    ReportList->setTextElideMode(Qt::ElideRight);
    ReportList->setMouseTracking(true);
    // A click moves the page to the fragment, while the row signal below only records the
    // selection. Using itemClicked lets a second click on the row already selected bring the page
    // back to it.
    connect(ReportList, &QListWidget::itemClicked, this, [this] { ReportListClick(); });
    connect(ReportList, &QListWidget::currentRowChanged, this, [this](int row) {
        m_model->Selected = row;
        // The button is created further down; until then the list is empty, so no row change can
        // arrive and reach it too early.
        DelFrgButton->setEnabled(row >= 0);
    });
    connect(ReportList, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) {
        // The whole text as the hint only where the list cuts it short.
        const bool cut = ReportList->fontMetrics().horizontalAdvance(item->text()) > ReportList->viewport()->width();
        ReportList->setToolTip(cut ? item->text() : QString());
    });
    PrintButton = panelButton(ReportPanel, QString(), QStringLiteral("Печать фрагмента|"), 8, 76);
    // The ink is read from the button's palette at construction, so the drawn icon keeps that
    // colour.
    PrintButton->setIcon(printerIcon(PrintButton->palette().color(QPalette::ButtonText)));
    AddFrgButton = panelButton(ReportPanel, QStringLiteral("+"), QStringLiteral("Добавить фрагмент в отчет|"), 33, 76);
    DelFrgButton = panelButton(ReportPanel, QStringLiteral("−"), QStringLiteral("Удалить фрагмент из отчета|"), 58, 76);
    DelFrgButton->setEnabled(false);
    connect(PrintButton, &QToolButton::clicked, this, [this] { PrintButtonClick(); });
    connect(AddFrgButton, &QToolButton::clicked, this, [this] { AddFrgButtonClick(); });
    connect(DelFrgButton, &QToolButton::clicked, this, [this] { DelFrgButtonClick(); });
    // Needs ReportList to exist, as it attaches the context menu to it.
    buildMenu();
    setPlainFont(page, { ReportList, PrintButton, AddFrgButton, DelFrgButton });
}

TEcgReportPanel::~TEcgReportPanel() = default;

void TEcgReportPanel::buildMenu()
{
    ReportMenu = new QMenu(&m_page);
    ReportMenuSetup = AddMenuItem(
        ReportMenu, QStringLiteral("Изменить..."), QStringLiteral("Изменить параметры выделенного элемента отчета"));
    ReportMenu->addSeparator();
    ReportMenuDelete
        = AddMenuItem(ReportMenu, QStringLiteral("Удалить"), QStringLiteral("Удалить выделенный элемент из отчета"));
    ReportMenuDelAll
        = AddMenuItem(ReportMenu, QStringLiteral("Удалить все"), QStringLiteral("Удалить все элементы из отчета"));
    connect(ReportMenuSetup, &QAction::triggered, this, [this] { ReportMenuSetupClick(); });
    connect(ReportMenuDelete, &QAction::triggered, this, [this] { DelFrgButtonClick(); });
    connect(ReportMenuDelAll, &QAction::triggered, this, [this] { ReportMenuDelAllClick(); });
    ReportList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ReportList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        ReportMenuPopup();
        ReportMenu->popup(ReportList->mapToGlobal(at));
    });
}

void TEcgReportPanel::Resized()
{
    ReportList->resize(std::max(ReportPanel->width() - 16, 0), ReportList->height());
}

// Rebuilds the list from the model's texts and leaves nothing selected. The blocker silences the
// row signal, so Selected and the delete button, which that signal would set, are set by hand at
// the end.
void TEcgReportPanel::FillReportList()
{
    const QSignalBlocker silent(ReportList);
    ReportList->clear();
    for (const QString& text : m_model->ListTexts())
        ReportList->addItem(text);
    ReportList->setCurrentRow(-1);
    m_model->Selected = -1;
    DelFrgButton->setEnabled(false);
}

// Refills the list and selects one row again. FillReportList resets the model's Selected to -1,
// which is why the index arrives by value and survives the refill.
void TEcgReportPanel::selectReportItem(int index)
{
    FillReportList();
    const QSignalBlocker silent(ReportList);
    ReportList->setCurrentRow(index);
    // Read back from the list rather than taken from index, so that a row that does not exist
    // becomes -1: with three items, index 3 leaves nothing selected and the button disabled.
    m_model->Selected = ReportList->currentRow();
    DelFrgButton->setEnabled(m_model->Selected >= 0);
}

// Copies what the strip shows at this moment into the model, which prints and adds fragments from
// that copy. It therefore has to run before each of these commands.
void TEcgReportPanel::syncFragmentStrip()
{
    TFragmentStrip& strip = m_model->Strip;
    const TEcgModes& modes = m_page.Modes();
    for (int i = 0; i < 4; ++i)
        strip.Shown[static_cast<std::size_t>(i)] = modes.LeadShown(i);
    strip.ActiveLead = std::max(modes.LeadsCheck->currentRow(), 0);
    const render::TEcgView* painter = m_page.StripPainter();
    // Without a strip painter the values are those that TEcgModes::Initialize selects, 10 mm/mV
    // and 25 mm/s.
    strip.Amplitude = painter != nullptr ? painter->Amplitude : 10;
    strip.Speed = painter != nullptr ? painter->Speed : 250;
    strip.Position = m_page.Position();
}

void TEcgReportPanel::PrintButtonClick()
{
    syncFragmentStrip();
    m_model->PrintButtonClick();
}

void TEcgReportPanel::AddFrgButtonClick()
{
    syncFragmentStrip();
    // The count tells whether the command added anything. If it is unchanged and nothing is
    // selected, the list is left as it is.
    const std::size_t before = m_page.m_study.Report->Ecg.Items().size();
    m_model->AddFrgButtonClick();
    if (m_page.m_study.Report->Ecg.Items().size() != before || m_model->Selected >= 0)
        selectReportItem(m_model->Selected);
}

void TEcgReportPanel::ReportMenuSetupClick()
{
    // Kept so that the changed fragment is selected again, whatever the command does to Selected.
    const int index = m_model->Selected;
    m_model->ReportMenuSetupClick();
    selectReportItem(index);
}

void TEcgReportPanel::DelFrgButtonClick()
{
    m_model->DelFrgButtonClick();
    // After a deletion nothing is selected, so a second press of the button cannot remove the next
    // fragment.
    FillReportList();
}

void TEcgReportPanel::ReportMenuDelAllClick()
{
    m_model->ReportMenuDelAllClick();
    FillReportList();
}

// Asks the model which items apply; it runs before each popup of the menu.
void TEcgReportPanel::ReportMenuPopup()
{
    const TReportMenuState state = m_model->MenuRules();
    ReportMenuSetup->setEnabled(state.Setup);
    ReportMenuDelete->setEnabled(state.Delete);
    ReportMenuDelAll->setEnabled(state.DelAll);
}

void TEcgReportPanel::ReportListClick()
{
    const int index = ReportList->currentRow();
    const std::vector<TEcgFragment>& items = m_page.m_study.Report->Ecg.Items();
    // The row is checked against the study's fragments and not only against the list, because it
    // indexes that vector next.
    if (index < 0 || index >= static_cast<int>(items.size()))
        return;
    {
        // While the page moves, row changes in the list stay silent and do not alter the model's
        // selection. Selecting the item afterwards restores the row, even if the move has refilled
        // the list.
        const QSignalBlocker silent(ReportList);
        m_page.SetPosition(items[static_cast<std::size_t>(index)].Position);
    }
    selectReportItem(index);
}
