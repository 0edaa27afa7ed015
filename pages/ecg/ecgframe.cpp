/*
 * Runs the ECG page: it shows the strip and its header, moves through the recording, and turns
 * mouse and key input into strip tools, beat selection and header drags. The constructor builds
 * the widgets, Initialize creates the strip with its pointer and header-mark objects, and
 * SaveState destroys them, so handlers must cope with a null m_strip. The page's position is the
 * shared state: the scroll bar, keys, wheel and drags go through SetPosition, and PositionChanged
 * copies the position to the strip and the scroll bar. Painting takes the strip's ready images and
 * draws frames and lines over a copy.
 */
#include "pages/ecg/ecgframe.h"

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/paintbox.h"
#include "dialogs/studybase/comparewnd.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/datapaths.h"
#include "gui/paint/colormath.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/cursors.h"
#include "widgets/pagepieces/resizehook.h"
#include "gui/paint/drawutils.h"
#include "pages/ecg/ecgmenus.h"
#include "pages/ecg/ecgstripmoves.h"
#include "pages/ecg/ecgtoolkeys.h"
#include "render/strip/ecgview.h"
#include "render/small/smallview.h"
#include "render/strip/stripstudy.h"
#include "study/recognize/beats/selector.h"
#include "study/research/research.h"

namespace {

// The interval of both timers, at most 50 ticks a second.
constexpr int kEdgeStepMs = 20;

// Keys other than the three modifiers give None, which KeyDown relies on to pass them to editing.
TToolKey toolKeyOf(int key)
{
    switch (key) {
    case Qt::Key_Shift:
        return TToolKey::Shift;
    case Qt::Key_Control:
        return TToolKey::Ctrl;
    case Qt::Key_Alt:
        return TToolKey::Alt;
    default:
        return TToolKey::None;
    }
}

TCollapsePanel* makePanel(QWidget* parent, const QString& caption, int height)
{
    auto* panel = new TCollapsePanel(parent);
    panel->SetCaption(caption);
    panel->SetExpandedHeight(height);
    panel->SetButtonHint(QStringLiteral("Свернуть|Раскрыть"));
    return panel;
}

} // namespace

// The small triangles above and below the strip's middle.
class TEcgFrame::TMarkWidget : public QWidget
{
public:
    TMarkWidget(bool down, QWidget* parent)
        : QWidget(parent)
        , m_down(down)
    {
        setFixedSize(8, 6);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::WindowText));
        const QPolygon down({ QPoint(0, 0), QPoint(7, 0), QPoint(4, 4), QPoint(3, 4) });
        const QPolygon up({ QPoint(3, 1), QPoint(4, 1), QPoint(7, 5), QPoint(0, 5) });
        // The polygons are named for the way they point, m_down for the side of the strip the
        // marker is on, hence the crossed choice: the marker above points down and the one below
        // points up.
        painter.drawPolygon(m_down ? up : down);
    }

private:
    bool m_down;
};

TEcgFrame::TEcgFrame(const TPageContext& context, QWidget* parent)
    : TPageFrame(context, parent)
    , m_settings(context.Settings)
{
    setObjectName(QStringLiteral("EcgFrame"));
    buildView();
    buildEditing();
    buildControls();
    buildPanels();
    FocusControl = EcgPaint;
    // Installed last, because eventFilter reads EcgPaint and HeaderPaint, which buildView has to
    // create first.
    qApp->installEventFilter(this);
}

TEcgFrame::~TEcgFrame()
{
    // The filter sees the events of the whole application, so it comes off before the members it
    // reads are destroyed.
    qApp->removeEventFilter(this);
}

void TEcgFrame::buildControls()
{
    auto* column = new QVBoxLayout(ControlBox->widget());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    TCollapsePanel* modes = makePanel(ControlBox->widget(), QStringLiteral("Отображение"), 161);
    TCollapsePanel* correct = makePanel(ControlBox->widget(), QStringLiteral("Коррекция"), 164);
    TCollapsePanel* report = makePanel(ControlBox->widget(), QStringLiteral("Отчет"), 103);

    QFont plain = ViewPanel->font();
    plain.setBold(false);
    QFont bold = plain;
    bold.setBold(true);
    ControlPanel->setFont(plain);
    for (TCollapsePanel* panel : { modes, correct, report }) {
        column->addWidget(panel);
        panel->setFont(bold);
    }
    // The stretch takes the spare height, which keeps the panels together at the top when some are
    // collapsed.
    column->addStretch(1);
    // Each part gives the controls on its panel the plain font (they would take the bold of their
    // panel otherwise).
    m_modes = std::make_unique<TEcgModes>(*this, m_settings, modes);
    m_correction = std::make_unique<TEcgCorrectPanel>(*this, correct);
    m_report = std::make_unique<TEcgReportPanel>(*this, report);
    // The hooks dereference the three parts, so they are attached once all of them exist.
    ArrangeOnResize(modes, [this] { m_modes->Resized(); });
    ArrangeOnResize(correct, [this] { m_correction->Resized(); });
    ArrangeOnResize(report, [this] { m_report->Resized(); });

    // Both timers are children of the frame and stay idle until a mouse handler starts them.
    MouseTimer = new QTimer(this);
    MouseTimer->setInterval(kEdgeStepMs);
    connect(MouseTimer, &QTimer::timeout, this, [this] { MouseTimerTimer(); });
    HeaderTimer = new QTimer(this);
    HeaderTimer->setInterval(kEdgeStepMs);
    connect(HeaderTimer, &QTimer::timeout, this, [this] { HeaderTimerTimer(); });
}

void TEcgFrame::buildView()
{
    HeaderPanel->setFixedHeight(16);
    auto* headerLayout = new QVBoxLayout(HeaderPanel);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    auto* header = new TPaintBox(QStringLiteral("HeaderPaint"), HeaderPanel);
    header->Paint = [this](QPainter& painter) { paintHeader(painter); };
    header->Down = [this](Qt::MouseButton button, int x, int y) { HeaderPaintMouseDown(button, x, y); };
    header->Moved = [this](Qt::MouseButtons buttons, int x, int y) { HeaderPaintMouseMove(buttons, x, y); };
    header->Up = [this](Qt::MouseButton button, int x, int y) { HeaderPaintMouseUp(button, x, y); };
    HeaderPaint = header;
    headerLayout->addWidget(HeaderPaint);

    auto* strip = new TPaintBox(QStringLiteral("EcgPaint"), ViewPanel);
    strip->Paint = [this](QPainter& painter) { paintStrip(painter); };
    strip->Resized = [this] { ViewPanelResize(); };
    strip->DoubleClicked = [this] { EcgPaintDblClick(); };
    strip->Down = [this](Qt::MouseButton button, int x, int y) { EcgPaintMouseDown(button, x, y); };
    strip->Moved = [this](Qt::MouseButtons buttons, int x, int y) { EcgPaintMouseMove(buttons, x, y); };
    strip->Up = [this](Qt::MouseButton button, int x, int y) { EcgPaintMouseUp(button, x, y); };
    // A click gives the strip the keys that move it; the wheel moves it under the pointer.
    strip->setFocusPolicy(Qt::ClickFocus);
    strip->Key = [this](int key) { return EcgPaintKeyDown(key); };
    strip->Wheel = [this](QWheelEvent* event) {
        // A wheel or touchpad that turns sideways reports only x, so x is used when y is zero.
        const QPoint angle = event->angleDelta();
        EcgPaintWheel(angle.y() != 0 ? angle.y() : angle.x());
    };
    EcgPaint = strip;
    EcgScroll = new QScrollBar(Qt::Horizontal, ViewPanel);
    EcgScroll->setSingleStep(kStripSmallStep);
    EcgScroll->setPageStep(15000);
    // Using the scroll bar leaves the keyboard focus where it was, so the strip keeps its movement
    // keys.
    EcgScroll->setFocusPolicy(Qt::NoFocus);
    // Stays disabled until Update finds an ECG and sets the range.
    EcgScroll->setEnabled(false);
    connect(EcgScroll, &QScrollBar::valueChanged, this, [this](int value) { EcgScrollChange(value); });

    // Relies on the base giving ViewPanel a QVBoxLayout with the stretch at index 1. takeAt hands
    // over ownership of the item, so it has to be deleted here.
    auto* layout = static_cast<QVBoxLayout*>(ViewPanel->layout());
    delete layout->takeAt(1); // the base's stretch: the strip takes the height
    layout->addWidget(EcgPaint, 1);
    layout->addWidget(EcgScroll);

    // The markers are children of the frame and not of ViewPanel, because they lie outside its
    // edges and would be clipped by it.
    UpMarker = new TMarkWidget(false, this);
    DnMarker = new TMarkWidget(true, this);
    ArrangeOnResize(ViewPanel, [this] { placeMarkers(); });
}

bool TEcgFrame::hasEcg() const
{
    return m_study.TimeBase().HasEcg();
}

void TEcgFrame::Initialize()
{
    m_modes->Initialize();
    // The empty screen description serves only until ApplyColors, called at the end, supplies the
    // real one.
    m_strip = std::make_unique<render::TEcgView>(render::TScreenInfo {}, &m_context.Colors);
    m_strip->SetStudy(render::StripStudyOf(m_study));
    m_strip->SetHeaderHeight(HeaderPaint->height());
    // The same numbers as the defaults of TFragmentStrip: 10 mm/mV, and 250 tenths of a mm/s, that
    // is 25 mm/s.
    m_strip->SetAmplitude(10);
    m_strip->SetSpeed(250);
    // The header image belongs to the strip as well, so both widgets are scheduled for painting.
    m_strip->OnRepaint = [this](render::TEcgView&) {
        EcgPaint->update();
        HeaderPaint->update();
    };
    // Both objects work on *m_strip and need it created first; SaveState takes them down in the
    // opposite order.
    m_pointer = std::make_unique<TEcgPointer>(m_study, *m_strip);
    m_header = std::make_unique<TEcgHeaderMarks>(m_study, *m_strip);
    m_correction->Initialize();
    // Stays on until RestoreLayout has arranged the parts and switches it off.
    for (TCollapsePanel* panel : CollapsiblePanels())
        panel->SetQuickCollapse(true);
    CurrentIndex = -1;
    MenuShown = DoubleClicked = false;
    ViewPanelResize();
    // Has to follow the creation of the strip: without one ApplyColors stops after the menus, and
    // the scale, grid and tool settings would not arrive.
    ApplyColors(nullptr);
}

void TEcgFrame::RestoreLayout()
{
    m_modes->Resized();
    m_correction->Resized();
    m_report->Resized();
    for (TCollapsePanel* panel : CollapsiblePanels())
        panel->SetQuickCollapse(false);
}

void TEcgFrame::SaveState()
{
    // The ticks work on the objects released below, so the timers stop first.
    MouseTimer->stop();
    HeaderTimer->stop();
    // The pointer and header objects refer to the strip, so they go before it. From here until the
    // next Initialize, the null m_strip makes the handlers return early.
    m_pointer.reset();
    m_header.reset();
    m_strip.reset();
    m_correction->Release();
}

QList<TCollapsePanel*> TEcgFrame::CollapsiblePanels() const
{
    return { m_modes->ModesPanel, m_correction->CorrectPanel, m_report->ReportPanel };
}

void TEcgFrame::ApplyColors(TTabSheet*)
{
    // The menus do not depend on the strip, so they get their keys and colours even before
    // Initialize.
    m_menus->SetHotKeys(m_settings.EcgHotKeys);
    m_menus->ApplyColors(m_context.Colors);
    if (!m_strip)
        return;
    // Paper scale on the screen the page is shown on.
    if (const QScreen* screen = this->screen())
        m_strip->SetScreen(
            render::TScreenInfo { screen->size().width(), screen->size().height(), m_settings.StrictAspect });
    m_strip->SetScreenSize(ScreenSizeCm(m_settings.ScreenSize));
    m_strip->SetGridType(static_cast<std::uint8_t>(m_settings.GridType));
    m_strip->SetGridStep(m_settings.GridStep);
    m_strip->RRAsHrate = m_settings.RRAsHrate;
    m_strip->SetHollowQRS(m_settings.HollowQRS);
    m_strip->SetShowPQRST(m_settings.ShowPQRST);
    m_strip->Tools().FixMetter = m_settings.FixMetter;
    // One refresh after all the setters brings the new settings into the strip's picture together.
    m_strip->Refresh();
}

void TEcgFrame::Update()
{
    const bool ecg = hasEcg();
    m_modes->Enable(ecg);
    if (ecg) {
        // Without the blocker, going through 0 would emit valueChanged, and EcgScrollChange would
        // move the page to the start of the recording.
        const QSignalBlocker silent(EcgScroll);
        EcgScroll->setValue(0);
        // A negative limit becomes 0, which leaves the bar with the single value 0.
        EcgScroll->setMaximum(std::max(PositionLimit(m_study.TimeBase()), 0));
        EcgScroll->setValue(Position());
        EcgScroll->setEnabled(true);
    } else {
        EcgScroll->setEnabled(false);
    }
    if (!m_strip)
        return;
    // With KeepSelection set, the beat selection, the cursor and the zoom survive the update.
    if (!KeepSelection) {
        m_study.Selection->Clear();
        setStripCursor(0);
        m_strip->Tools().ResetZoom();
    }
    // The highlight and the header focus may refer to beats that are no longer there, so they are
    // dropped even when the selection is kept. A header drag under way is abandoned, not applied.
    m_pointer->ClearHighlight();
    m_header->Leave();
    m_header->Dragging = false;
    m_modes->ApplyToStrip();
    m_strip->SetPosition(Position());
    m_correction->UpdateCorrectPanel();
    m_report->FillReportList();
    ViewPanelResize();
}

void TEcgFrame::Rebuild()
{
    if (!m_strip)
        return;
    m_strip->Rebuild();
    EcgPaint->update();
    m_correction->UpdateCorrectPanel();
}

// Differs from Rebuild only in asking the strip for Refresh in place of Rebuild.
void TEcgFrame::Repaint()
{
    if (!m_strip)
        return;
    m_strip->Refresh();
    EcgPaint->update();
    m_correction->UpdateCorrectPanel();
}

void TEcgFrame::PositionChanged()
{
    if (!m_strip)
        return;
    m_strip->SetPosition(Position());
    if (EcgScroll->isEnabled()) {
        // The bar follows the page here; its signal would send the same position back through
        // SetPosition.
        const QSignalBlocker silent(EcgScroll);
        EcgScroll->setValue(Position());
    }
    EcgPaint->update();
}

void TEcgFrame::EcgScrollChange(int value)
{
    SetPosition(value);
}

// The number of samples on the screen, from which the key steps are worked out. Needs a strip,
// which the caller checks. If a row spans 1000 samples and the disclosure view painted samples
// 1000 to 8999, the result is 8999 - 1000 + 1 = 8000.
std::int32_t TEcgFrame::screenSamples() const
{
    const render::TEcgView& strip = *m_strip;
    const std::int32_t row = strip.XToSample(strip.Width) - strip.XToSample(0);
    // The disclosure view folds the screen into rows: the samples it painted.
    return strip.Disclosure ? std::max(row, strip.LastVisible - strip.FirstVisible + 1) : row;
}

// Returns true only for a key that moved the strip. With a tool active or the left button held,
// keys are refused, so the strip does not shift under a tool's work.
bool TEcgFrame::EcgPaintKeyDown(int key)
{
    const bool leftButton = (QApplication::mouseButtons() & Qt::LeftButton) != 0;
    if (!m_strip || !hasEcg() || m_strip->Tools().ToolMode != 0 || leftButton)
        return false;
    const std::int32_t step = StripKeyStep(key, screenSamples());
    if (step == 0)
        return false;
    SetPosition(Position() + step);
    return true;
}

void TEcgFrame::EcgPaintWheel(int angleDelta)
{
    // A wheel turned during a drag would move the strip under the selection being dragged.
    if (!m_strip || !hasEcg() || (QApplication::mouseButtons() & Qt::LeftButton) != 0)
        return;
    if (const std::int32_t step = m_wheel.Turn(angleDelta, QApplication::wheelScrollLines()); step != 0)
        SetPosition(Position() + step);
}

// CurrentIndex is a place within the selection, not a beat number. With beats 4, 9 and 15 selected
// and beat 9 at the position, it becomes 1. It stays -1 when no beat is found there or the beat is
// not selected.
void TEcgFrame::SelectionChanged()
{
    CurrentIndex = -1;
    const std::int32_t index = m_study.Results->FindComplexIndex(Position());
    const std::vector<std::int32_t>& selected = m_study.Selection->Complexes;
    if (const auto at = std::find(selected.begin(), selected.end(), index); index >= 0 && at != selected.end())
        CurrentIndex = static_cast<int>(at - selected.begin());
    Repaint();
}

void TEcgFrame::ResetLeadChecks()
{
    m_modes->ResetLeadChecks();
}

// False as well while there is no pointer object, before Initialize and after SaveState.
bool TEcgFrame::SelectionInView() const
{
    return m_pointer && m_pointer->SelectionInView();
}

void TEcgFrame::ViewPanelResize()
{
    if (m_strip) {
        m_strip->SetHeaderHeight(HeaderPaint->height());
        m_strip->SetSize(EcgPaint->width(), EcgPaint->height());
        EcgPaint->update();
        HeaderPaint->update();
    }
    placeMarkers();
}

void TEcgFrame::placeMarkers()
{
    const QRect panel = ViewPanel->geometry();
    // Centres the marker over the panel: for a panel at 0 with a width of 400 and a marker 8 wide,
    // 0 + 392 / 2 + 1 = 197.
    const int left = panel.left() + (panel.width() - UpMarker->width()) / 2 + 1;
    // Kept at 0 or below the frame's top edge, so the upper marker stays visible when the panel
    // has no room above it.
    UpMarker->move(left, std::max(panel.top() - UpMarker->height(), 0));
    // QRect::bottom() is the panel's last row, so adding 2 leaves one free pixel between panel and
    // marker.
    DnMarker->move(left, panel.bottom() + 2);
}

void TEcgFrame::paintStrip(QPainter& painter)
{
    if (!m_strip || m_strip->Buffer.isNull()) {
        painter.fillRect(EcgPaint->rect(), palette().color(QPalette::Button));
        return;
    }
    // QImage shares its data until it is written to, so the frames drawn below go into a copy and
    // the strip's buffer stays as it was. A frame therefore never has to be erased, only left out
    // of the next paint.
    m_canvas = m_strip->Buffer;
    // The frame under the pointer wins over the one set from a menu.
    if (m_pointer->Highlighted)
        XorFocusRect(m_canvas, m_pointer->HighlightRect);
    else if (!m_menuFrame.isNull())
        XorFocusRect(m_canvas, m_menuFrame);
    // The line follows the dragged header mark. It is left out in the disclosure view, where the
    // header does not react to the mouse either.
    if (m_header->Dragging && !m_strip->Disclosure)
        NotXorVerticalLine(
            m_canvas, m_strip->SampleToX(m_header->Sample), ToQColor(m_context.Colors.Color(color::Marks)));
    painter.drawImage(0, 0, m_canvas);
    // Keeps the header in step with each paint of the strip. There is no loop, since paintHeader
    // does not update the strip.
    HeaderPaint->update();
}

void TEcgFrame::paintHeader(QPainter& painter)
{
    if (!m_strip || m_strip->Header.isNull()) {
        painter.fillRect(HeaderPaint->rect(), palette().color(QPalette::Button));
        return;
    }
    if (!m_header->Focused) {
        painter.drawImage(0, 0, m_strip->Header);
        return;
    }
    // A copy again, so the focus frame does not stay in the strip's own header image.
    QImage header = m_strip->Header;
    XorFocusRect(header, m_header->FocusRect);
    painter.drawImage(0, 0, header);
}

void TEcgFrame::setStripCursor(int cursor)
{
    if (cursor == m_stripCursor)
        return;
    m_stripCursor = cursor;
    // 0 stands for no cursor of its own; the widget then shows its parent's.
    if (cursor == 0)
        EcgPaint->unsetCursor();
    else
        EcgPaint->setCursor(ScreenCursor(cursor));
}

void TEcgFrame::setHeaderCursor(int cursor)
{
    if (cursor == m_headerCursor)
        return;
    m_headerCursor = cursor;
    if (cursor == 0)
        HeaderPaint->unsetCursor();
    else
        HeaderPaint->setCursor(ScreenCursor(cursor));
    // Done here for each change of the header's cursor, whereas setStripCursor leaves the call to
    // its callers.
    NudgeCursor();
}

// A hint holds the tool tip and the status text split by the first '|'; without a bar, one text
// serves as both. "|text" therefore gives an empty tip, shows no popup and puts "text" in the
// status bar.
void TEcgFrame::showHint(QWidget* widget, const QString& hint, bool popUp)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    const QString tip = bar < 0 ? hint : hint.left(bar);
    const QString status = bar < 0 ? hint : hint.mid(bar + 1);
    widget->setToolTip(tip);
    if (popUp && !tip.isEmpty())
        QToolTip::showText(widget->mapToGlobal(m_lastPointer), tip, widget);
    else
        QToolTip::hideText();
    // Mouse moves call this over and over, so the status event goes out only when the text
    // changes.
    if (widget->statusTip() != status) {
        // Must be set before the event is sent: eventFilter compares the event's text with this
        // property to tell the strip's and header's own hints from those of other controls.
        widget->setStatusTip(status);
        QStatusTipEvent event(status);
        QCoreApplication::sendEvent(widget, &event);
    }
}

// Only leaves a mark; EcgPaintMouseDown clears it and does the work.
void TEcgFrame::EcgPaintDblClick()
{
    DoubleClicked = true;
}

void TEcgFrame::EcgPaintMouseDown(Qt::MouseButton button, int x, int y)
{
    if (!m_strip)
        return;
    if (DoubleClicked) {
        DoubleClicked = false;
        const TComplex* complex = m_study.Results->FindComplex(m_pointer->HoverSample);
        if (m_pointer->Highlighted && !m_pointer->Candidate && complex != nullptr) {
            CurrentIndex = -1;
            TSelector& selection = *m_study.Selection;
            // The selection holds indexes into Results->Complexes, so the beat's index is looked
            // up in it after adding. If it is not there, CurrentIndex stays -1.
            selection.AddComplex(complex);
            const std::int32_t index = m_study.Results->Complexes.IndexOf(complex);
            const auto at = std::find(selection.Complexes.begin(), selection.Complexes.end(), index);
            if (at != selection.Complexes.end())
                CurrentIndex = static_cast<int>(at - selection.Complexes.begin());
            Repaint();
        }
        // The press of a double click ends here, whether or not it hit a beat, so it does not
        // start a tool.
        return;
    }
    if (button == Qt::LeftButton && hasEcg()) {
        m_strip->Tools().MouseDown(x, y);
        EcgPaint->update();
    }
}

void TEcgFrame::EcgPaintMouseMove(Qt::MouseButtons buttons, int x, int y)
{
    if (!m_strip)
        return;
    // Each move stops the edge scrolling; the end of this method starts it again if the pointer is
    // still at the edge.
    MouseTimer->stop();
    // Moving over the strip ends the menu's claim on the highlight, together with the frame drawn
    // for it.
    MenuShown = false;
    m_menuFrame = QRect();
    m_lastPointer = QPoint(x, y);
    const bool blocked = QApplication::activeModalWidget() != nullptr;
    if (m_pointer->TrackPointer(x, y, m_settings.Tooltips, blocked))
        EcgPaint->update();
    showHint(EcgPaint, m_pointer->Hint, m_pointer->HintShown);
    // In this mode the cursor depends on what lies under the pointer, so it is worked out at each
    // move but set and nudged only on a change.
    if (m_strip->Tools().ToolMode == 3) {
        const int cursor = CaliperCursor(m_strip->Tools().CursorAt(x, y));
        if (cursor != m_stripCursor) {
            setStripCursor(cursor);
            NudgeCursor();
        }
    }
    if ((buttons & Qt::LeftButton) != 0) {
        m_strip->Tools().MouseMove(x, y);
        followPainterPosition();
        // On a strip 800 wide, x below 3 or above 797 counts as the edge. The disclosure view does
        // not scroll this way.
        if (!m_strip->Disclosure && (x < 3 || x > m_strip->Width - 3))
            MouseTimer->start();
    }
}

// A tool can move the strip's own position while dragging. The page's position then has to catch
// up, or the scroll bar and later steps would start from the old place.
void TEcgFrame::followPainterPosition()
{
    if (m_strip->Position != Position())
        SetPosition(m_strip->Position);
    else
        EcgPaint->update();
}

// Replays the last move as if the left button were still held. EcgPaintMouseMove restarts the
// timer only at the edge, so the scrolling ends by itself away from it; EcgPaintMouseUp stops it
// at once.
void TEcgFrame::MouseTimerTimer()
{
    // A selection dragged to the edge keeps scrolling while the mouse rests there.
    EcgPaintMouseMove(Qt::LeftButton, m_lastPointer.x(), m_lastPointer.y());
}

void TEcgFrame::EcgPaintMouseUp(Qt::MouseButton button, int, int)
{
    MouseTimer->stop();
    if (!m_strip)
        return;
    if (button == Qt::LeftButton) {
        m_strip->Tools().MouseUp();
        EcgPaint->update();
        if (m_strip->Tools().ToolMode == 4) {
            // Chosen after the tool has handled the release, as that may have changed Zoomed.
            setStripCursor(m_strip->Zoomed ? crUnzoom : crZoom);
            NudgeCursor();
        }
    }
    m_correction->UpdateCorrectPanel();
}

void TEcgFrame::HeaderPaintMouseMove(Qt::MouseButtons buttons, int x, int)
{
    if (!m_strip || m_strip->Disclosure)
        return;
    // During a drag the hover state, cursor and hint stay frozen; only the dragged mark moves.
    if (m_header->Dragging) {
        if ((buttons & Qt::LeftButton) != 0 && m_header->DragTo(x))
            EcgPaint->update();
        return;
    }
    m_header->Hover(x, HeaderPaint->height());
    // No leave callback is set on the header box, so the timer checks whether the pointer has left
    // it.
    if (m_header->Focused)
        HeaderTimer->start();
    setHeaderCursor(m_header->Focused ? crShift : 0);
    HeaderPaint->update();
    const QString hint = m_header->Focused ? QStringLiteral("|Позиция комплекса: ")
            + HintDateTime(m_study, m_header->Sample) + QStringLiteral("     <Пробел> - быстрое меню")
                                           : QString();
    showHint(HeaderPaint, hint, false);
}

void TEcgFrame::HeaderPaintMouseDown(Qt::MouseButton button, int, int)
{
    if (!m_strip || button != Qt::LeftButton)
        return;
    if (m_header->Press())
        EcgPaint->update();
}

void TEcgFrame::HeaderPaintMouseUp(Qt::MouseButton button, int, int)
{
    if (!m_strip || button != Qt::LeftButton || !m_header->Dragging)
        return;
    const bool moved = m_header->Release();
    EcgPaint->update();
    // A press and release that moved nothing does not start the rerun.
    if (moved)
        RerunAfterBeatEdit(false);
}

void TEcgFrame::HeaderTimerTimer()
{
    // While the pointer is inside, the timer keeps running; the first tick outside stops it and
    // clears the focus.
    if (HeaderPaint->rect().contains(HeaderPaint->mapFromGlobal(QCursor::pos())) || !m_header)
        return;
    HeaderTimer->stop();
    m_header->Leave();
    HeaderPaint->update();
}

// Takes the hints of other controls. A beat highlighted under the pointer loses its frame, since
// the pointer has gone elsewhere; with a menu shown and nothing highlighted, the frame is set from
// the hint instead. Hints that mention <Ctrl> change nothing.
void TEcgFrame::ApplicationEventsHint(const QString& hint)
{
    if (!m_pointer || hint.contains(QStringLiteral("<Ctrl>")))
        return;
    if (m_pointer->Highlighted && !MenuShown) {
        m_pointer->ClearHighlight();
        EcgPaint->update();
    } else if (MenuShown && !m_pointer->Highlighted) {
        frameMenuComplex(hint);
        EcgPaint->update();
    }
}

// `key` works both ways: setting it to 0 tells MainKeyDown that the key is used up.
void TEcgFrame::KeyDown(int& key, Qt::KeyboardModifiers)
{
    if (!m_strip)
        return;
    const bool leftButton = (QApplication::mouseButtons() & Qt::LeftButton) != 0;
    const TToolKeyAction action = ToolKeyDown(toolKeyOf(key), m_strip->Tools().ToolMode, leftButton, m_strip->Zoomed);
    // A key without a tool action goes on to editing only if it is no modifier, no tool is active
    // and the left button is up.
    if (!action.Act) {
        if (toolKeyOf(key) == TToolKey::None && m_strip->Tools().ToolMode == 0 && !leftButton)
            editKeyDown(key);
        return;
    }
    setStripCursor(action.Cursor);
    m_strip->Tools().CancelTracking(action.Mode);
    if (m_pointer->ClearHighlight())
        EcgPaint->update();
    NudgeCursor();
    if (action.Consume)
        key = 0;
}

void TEcgFrame::KeyUp(int& key, Qt::KeyboardModifiers)
{
    if (!m_strip)
        return;
    const TToolKeyAction action = ToolKeyUp(toolKeyOf(key), m_strip->Tools().ToolMode);
    // SetMode and Act are separate answers: the first returns the strip to mode 0 with the default
    // cursor, the second only asks for the nudge.
    if (action.SetMode) {
        setStripCursor(0);
        m_strip->Tools().CancelTracking(0);
        EcgPaint->update();
    }
    if (action.Act)
        NudgeCursor();
}

void TEcgFrame::MainKeyDown(QKeyEvent* event)
{
    int key = event->key();
    KeyDown(key, event->modifiers());
    // A key that is not used up leaves the event unaccepted here, so others can still handle it.
    if (key == 0)
        event->accept();
}

void TEcgFrame::MainKeyUp(QKeyEvent* event)
{
    int key = event->key();
    KeyUp(key, event->modifiers());
}

bool TEcgFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Each control's hint on its way up; the strip's and header's own keep the highlight.
    if (event->type() == QEvent::StatusTip) {
        if (const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
            tip != EcgPaint->statusTip() && tip != HeaderPaint->statusTip())
            ApplicationEventsHint(tip);
    }
    // The hint is only observed; the base decides whether the event goes on, so status tips still
    // reach their widgets.
    return TPageFrame::eventFilter(watched, event);
}

void TEcgFrame::UseScaleWindow()
{
    m_modes->UseScaleWindow();
}

void TEcgFrame::UseCompareWindow()
{
    // The frame owns the opener, and SetCompareWindow gets a bare pointer, so m_compareWindow has
    // to live as long as that pointer is in use.
    m_compareWindow = std::make_unique<TCompareWindowOpener>(m_context, this);
    SetCompareWindow(m_compareWindow.get());
}
