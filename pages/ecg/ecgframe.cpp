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
#include "dialogs/setup/userscalewnd.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/datapaths.h"
#include "gui/paint/colormath.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/cursors.h"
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

// The scale window as the page's dialog: the window stores a kept value itself.
class TScaleWindow final : public IUserScaleDialog
{
public:
    TScaleWindow(const TPageContext& context, QWidget* owner)
        : m_context(context)
        , m_owner(owner)
    {
    }

    bool Execute(bool amplitudeMode, int& value) override
    {
        TUserScaleWnd window(m_context.Settings, m_context.Store, m_owner);
        window.AmplitudeMode = amplitudeMode;
        window.Value = value;
        if (m_context.Dialogs.ExecModal(window) != 1)
            return false;
        value = window.Value;
        return true;
    }

private:
    TPageContext m_context;
    QWidget* m_owner;
};

constexpr int kLeadItems = 4;
constexpr int kEdgeStepMs = 20;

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

// The caliper's cursors by TStripTools::CursorAt.
int caliperCursor(int at)
{
    switch (at) {
    case 1:
        return crVMetter;
    case 2:
        return crHMetter;
    case 3:
        return crSMetter;
    default:
        return crMetter;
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
        painter.drawPolygon(m_down ? up : down);
    }

private:
    bool m_down;
};

TEcgFrame::TEcgFrame(const TPageContext& context, QWidget* parent)
    : TRootFrame(parent)
    , m_context(context)
    , m_study(context.Study)
    , m_settings(context.Settings)
    , m_scales(m_settings)
{
    setObjectName(QStringLiteral("EcgFrame"));
    StudyTimeBase = [this] { return m_study.TimeBase(); };
    buildControls();
    buildView();
    buildEditing();
    buildPanels();
    FocusControl = EcgPaint;
    qApp->installEventFilter(this);
}

TEcgFrame::~TEcgFrame()
{
    qApp->removeEventFilter(this);
}

void TEcgFrame::buildControls()
{
    auto* column = new QVBoxLayout(ControlBox->widget());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    ModesPanel = makePanel(ControlBox->widget(), QStringLiteral("Отображение"), 161);
    LeadsCheck = new QListWidget(ModesPanel);
    LeadsCheck->setGeometry(8, 26, 180, 70);
    LeadsCheck->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LeadsCheck->setTextElideMode(Qt::ElideRight);
    for (const char* caption : { "Отведение № 1 (канал X)", "Отведение № 2 (канал Y)", "Отведение № 3 (канал Z)",
             "Канал кардиостимулятора" }) {
        auto* item = new QListWidgetItem(QString::fromUtf8(caption), LeadsCheck);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Checked);
    }
    connect(LeadsCheck, &QListWidget::itemChanged, this, [this] { LeadsCheckClickCheck(); });
    connect(LeadsCheck, &QListWidget::currentRowChanged, this, [this] { LeadsCheckClick(); });
    DisclCheck = new QCheckBox(QStringLiteral("Развернутый вид"), ModesPanel);
    DisclCheck->setGeometry(8, 98, 180, 17);
    DisclCheck->setEnabled(false);
    connect(DisclCheck, &QCheckBox::clicked, this, [this] { DisclCheckClick(); });
    AmplLabel = new QLabel(QStringLiteral("Амплитуда"), ModesPanel);
    AmplLabel->setGeometry(6, 121, 62, 14);
    AmplCombo = new QComboBox(ModesPanel);
    AmplCombo->setGeometry(68, 116, 120, 21);
    connect(AmplCombo, &QComboBox::currentIndexChanged, this, [this] { AmplComboChange(true); });
    SpeedLabel = new QLabel(QStringLiteral("Скорость"), ModesPanel);
    SpeedLabel->setGeometry(6, 141, 62, 14);
    SpeedCombo = new QComboBox(ModesPanel);
    SpeedCombo->setGeometry(68, 138, 120, 21);
    connect(SpeedCombo, &QComboBox::currentIndexChanged, this, [this] { SpeedComboChange(true); });

    CorrectPanel = makePanel(ControlBox->widget(), QStringLiteral("Коррекция"), 164);
    CorrectView = new QFrame(CorrectPanel);
    static_cast<QFrame*>(CorrectView)->setFrameShape(QFrame::Box);
    CorrectView->setGeometry(8, 26, 180, 104);
    ReportPanel = makePanel(ControlBox->widget(), QStringLiteral("Отчет"), 103);

    QFont plain = ViewPanel->font();
    plain.setBold(false);
    QFont bold = plain;
    bold.setBold(true);
    ControlPanel->setFont(plain);
    for (TCollapsePanel* panel : { ModesPanel, CorrectPanel, ReportPanel }) {
        column->addWidget(panel);
        panel->installEventFilter(this);
        panel->setFont(bold);
        for (QWidget* child : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child != panel->Button())
                child->setFont(plain);
    }
    column->addStretch(1);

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
        const QPoint angle = event->angleDelta();
        EcgPaintWheel(angle.y() != 0 ? angle.y() : angle.x());
    };
    EcgPaint = strip;
    EcgScroll = new QScrollBar(Qt::Horizontal, ViewPanel);
    EcgScroll->setSingleStep(kStripSmallStep);
    EcgScroll->setPageStep(15000);
    EcgScroll->setFocusPolicy(Qt::NoFocus);
    EcgScroll->setEnabled(false);
    connect(EcgScroll, &QScrollBar::valueChanged, this, [this](int value) { EcgScrollChange(value); });

    auto* layout = static_cast<QVBoxLayout*>(ViewPanel->layout());
    delete layout->takeAt(1); // the base's stretch: the strip takes the height
    layout->addWidget(EcgPaint, 1);
    layout->addWidget(EcgScroll);

    UpMarker = new TMarkWidget(false, this);
    DnMarker = new TMarkWidget(true, this);
    ViewPanel->installEventFilter(this);
}

bool TEcgFrame::hasEcg() const
{
    return m_study.TimeBase().HasEcg();
}

void TEcgFrame::Initialize()
{
    FillAmplitudeCombo();
    FillSpeedCombo();
    {
        const QSignalBlocker silentAmplitude(AmplCombo);
        const QSignalBlocker silentSpeed(SpeedCombo);
        AmplCombo->setCurrentIndex(m_scales.ItemOf(true, 10));
        SpeedCombo->setCurrentIndex(m_scales.ItemOf(false, 250));
    }
    m_strip = std::make_unique<render::TEcgView>(render::TScreenInfo {}, &m_context.Colors);
    m_strip->SetStudy(render::StripStudyOf(m_study));
    m_strip->SetHeaderHeight(HeaderPaint->height());
    m_strip->SetAmplitude(10);
    m_strip->SetSpeed(250);
    m_strip->OnRepaint = [this](render::TEcgView&) {
        EcgPaint->update();
        HeaderPaint->update();
    };
    m_pointer = std::make_unique<TEcgPointer>(m_study, *m_strip);
    m_header = std::make_unique<TEcgHeaderMarks>(m_study, *m_strip);
    m_correct = std::make_unique<render::TSmallView>(&m_context.Colors);
    m_correct->SetStudy(render::StripStudyOf(m_study));
    m_correct->SetLabelFront(m_settings.LabelFront);
    m_correct->SetAllLeads(true);
    m_correct->SetSize(std::max(CorrectView->width() - 8, 0), std::max(CorrectView->height() - 8, 0));
    for (TCollapsePanel* panel : { ModesPanel, CorrectPanel, ReportPanel })
        panel->SetQuickCollapse(true);
    CurrentIndex = -1;
    MenuShown = DoubleClicked = false;
    ViewPanelResize();
    ApplyColors(nullptr);
}

void TEcgFrame::RestoreLayout()
{
    for (TCollapsePanel* panel : { ModesPanel, CorrectPanel, ReportPanel })
        panelResized(panel);
    for (TCollapsePanel* panel : { ModesPanel, CorrectPanel, ReportPanel })
        panel->SetQuickCollapse(false);
}

void TEcgFrame::SaveState()
{
    MouseTimer->stop();
    HeaderTimer->stop();
    m_pointer.reset();
    m_header.reset();
    m_strip.reset();
    m_correct.reset();
}

QList<TCollapsePanel*> TEcgFrame::CollapsiblePanels() const
{
    return { ModesPanel, CorrectPanel, ReportPanel };
}

void TEcgFrame::ApplyColors(TTabSheet*)
{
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
    m_strip->Refresh();
}

void TEcgFrame::Update()
{
    const bool ecg = hasEcg();
    if (ecg) {
        const QSignalBlocker silent(EcgScroll);
        DisclCheck->setChecked(false);
        DisclCheck->setEnabled(true);
        AmplCombo->setEnabled(true);
        SpeedCombo->setEnabled(true);
        EcgScroll->setValue(0);
        EcgScroll->setMaximum(std::max(PositionLimit(m_study.TimeBase()), 0));
        EcgScroll->setValue(Position());
        EcgScroll->setEnabled(true);
    } else {
        {
            const QSignalBlocker silent(LeadsCheck);
            for (int i = 0; i < kLeadItems; ++i)
                LeadsCheck->item(i)->setCheckState(Qt::Checked);
        }
        LeadsCheck->setEnabled(false);
        DisclCheck->setChecked(false);
        DisclCheck->setEnabled(false);
        AmplCombo->setEnabled(false);
        SpeedCombo->setEnabled(false);
        EcgScroll->setEnabled(false);
    }
    if (!m_strip)
        return;
    if (!KeepSelection) {
        m_study.Selection->Clear();
        setStripCursor(0);
        m_strip->Tools().ResetZoom();
    }
    m_pointer->ClearHighlight();
    m_header->Leave();
    m_header->Dragging = false;
    passLeadChecks();
    m_strip->SetDisclosure(DisclCheck->isChecked());
    m_strip->SetActiveLead(std::max(LeadsCheck->currentRow(), 0));
    AmplComboChange(false);
    SpeedComboChange(false);
    m_strip->SetPosition(Position());
    UpdateCorrectPanel();
    FillReportList();
    ViewPanelResize();
}

void TEcgFrame::Rebuild()
{
    if (!m_strip)
        return;
    m_strip->Rebuild();
    EcgPaint->update();
    UpdateCorrectPanel();
}

void TEcgFrame::Repaint()
{
    if (!m_strip)
        return;
    m_strip->Refresh();
    EcgPaint->update();
    UpdateCorrectPanel();
}

void TEcgFrame::PositionChanged()
{
    if (!m_strip)
        return;
    m_strip->SetPosition(Position());
    if (EcgScroll->isEnabled()) {
        const QSignalBlocker silent(EcgScroll);
        EcgScroll->setValue(Position());
    }
    EcgPaint->update();
}

void TEcgFrame::EcgScrollChange(int value)
{
    SetPosition(value);
}

std::int32_t TEcgFrame::screenSamples() const
{
    const render::TEcgView& strip = *m_strip;
    const std::int32_t row = strip.XToSample(strip.Width) - strip.XToSample(0);
    // The disclosure view folds the screen into rows: the samples it painted.
    return strip.Disclosure ? std::max(row, strip.LastVisible - strip.FirstVisible + 1) : row;
}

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
    const bool ecg = hasEcg();
    const render::TSignalFrames signal(m_study.Signal.get());
    const int leads = ecg ? signal.Leads : 0;
    const bool pacer = ecg && signal.PacerChannel >= 0;
    {
        const QSignalBlocker silent(LeadsCheck);
        LeadsCheck->setEnabled(ecg);
        for (int i = 0; i < kLeadItems; ++i) {
            QListWidgetItem* item = LeadsCheck->item(i);
            const bool enabled = i < 3 ? leads >= i + 1 : pacer;
            item->setFlags(enabled ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
            item->setCheckState(enabled ? Qt::Checked : Qt::Unchecked);
        }
        LeadsCheck->setCurrentRow(ecg ? 0 : -1);
    }
    m_leadTag = 0;
    LeadsCheck->viewport()->update();
}

void TEcgFrame::passLeadChecks()
{
    if (!m_strip)
        return;
    const auto checked = [this](int i) { return LeadsCheck->item(i)->checkState() == Qt::Checked; };
    m_strip->SetShowLead1(checked(0));
    m_strip->SetShowLead2(checked(1));
    m_strip->SetShowLead3(checked(2));
    m_strip->SetShowPacer(checked(3));
    if (m_correct) {
        ++m_correct->UpdateLock;
        m_correct->SetShowLead1(checked(0));
        m_correct->SetShowLead2(checked(1));
        m_correct->SetShowLead3(checked(2));
        m_correct->UpdateLock = std::max(m_correct->UpdateLock - 1, 0);
    }
}

void TEcgFrame::LeadsCheckClickCheck()
{
    bool any = false;
    for (int i = 0; i < kLeadItems; ++i)
        any = any || LeadsCheck->item(i)->checkState() == Qt::Checked;
    if (!any) {
        // The user may not hide every lead: the selected one comes back at once.
        const QSignalBlocker silent(LeadsCheck);
        if (QListWidgetItem* item = LeadsCheck->item(std::max(LeadsCheck->currentRow(), 0)))
            item->setCheckState(Qt::Checked);
    }
    passLeadChecks();
    EcgPaint->update();
    CorrectView->update();
}

void TEcgFrame::LeadsCheckClick()
{
    int row = LeadsCheck->currentRow();
    if (row < 0)
        return;
    if ((LeadsCheck->item(row)->flags() & Qt::ItemIsEnabled) == 0) {
        const QSignalBlocker silent(LeadsCheck);
        LeadsCheck->setCurrentRow(m_leadTag);
        row = m_leadTag;
    }
    m_leadTag = row;
    if (!m_strip)
        return;
    m_strip->SetActiveLead(row);
    if (m_strip->Disclosure)
        EcgPaint->update();
}

void TEcgFrame::DisclCheckClick()
{
    setHeaderCursor(0);
    if (!m_strip)
        return;
    m_pointer->ClearHighlight();
    m_strip->SetDisclosure(DisclCheck->isChecked());
    EcgPaint->update();
}

void TEcgFrame::FillAmplitudeCombo()
{
    fillScaleCombo(true);
}

void TEcgFrame::FillSpeedCombo()
{
    fillScaleCombo(false);
}

void TEcgFrame::fillScaleCombo(bool amplitude)
{
    QComboBox* combo = amplitude ? AmplCombo : SpeedCombo;
    const QSignalBlocker silent(combo);
    combo->clear();
    for (const TScaleItem& item : m_scales.Items(amplitude))
        combo->addItem(QString::fromStdString(item.Text), item.Data);
}

int TEcgFrame::LowerAmplitude(int value) const
{
    return LowerScale(m_settings.Amplitudes, value);
}

int TEcgFrame::LowerSpeed(int value) const
{
    return LowerScale(m_settings.Speeds, value);
}

void TEcgFrame::AmplComboChange(bool byUser)
{
    scaleComboChange(true, byUser);
}

void TEcgFrame::SpeedComboChange(bool byUser)
{
    scaleComboChange(false, byUser);
}

void TEcgFrame::scaleComboChange(bool amplitude, bool byUser)
{
    if (!m_strip)
        return;
    QComboBox* combo = amplitude ? AmplCombo : SpeedCombo;
    const int current = amplitude ? m_strip->Amplitude : m_strip->Speed;
    const TScaleChange change = m_scales.Chosen(amplitude, combo->currentIndex(), current, byUser);
    if (change.Refill)
        fillScaleCombo(amplitude);
    if (change.Apply) {
        if (amplitude)
            m_strip->SetAmplitude(change.Value);
        else
            m_strip->SetSpeed(change.Value);
        EcgPaint->update();
    }
    if (change.Select >= 0) {
        const QSignalBlocker silent(combo);
        combo->setCurrentIndex(change.Select);
    }
}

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
    const int left = panel.left() + (panel.width() - UpMarker->width()) / 2 + 1;
    UpMarker->move(left, std::max(panel.top() - UpMarker->height(), 0));
    DnMarker->move(left, panel.bottom() + 2);
}

void TEcgFrame::panelResized(TCollapsePanel* panel)
{
    const int width = panel->width();
    if (panel == ModesPanel) {
        LeadsCheck->resize(std::max(width - 16, 0), LeadsCheck->height());
        AmplCombo->resize(std::max(width - 76, 0), AmplCombo->height());
        SpeedCombo->resize(std::max(width - 76, 0), SpeedCombo->height());
    } else if (panel == CorrectPanel) {
        CorrectView->resize(std::max(width - 16, 0), CorrectView->height());
    } else if (panel == ReportPanel) {
        ReportList->resize(std::max(width - 16, 0), ReportList->height());
    }
}

void TEcgFrame::paintStrip(QPainter& painter)
{
    if (!m_strip || m_strip->Buffer.isNull()) {
        painter.fillRect(EcgPaint->rect(), palette().color(QPalette::Button));
        return;
    }
    m_canvas = m_strip->Buffer;
    if (m_pointer->Highlighted)
        XorFocusRect(m_canvas, m_pointer->HighlightRect);
    else if (!m_menuFrame.isNull())
        XorFocusRect(m_canvas, m_menuFrame);
    if (m_header->Dragging && !m_strip->Disclosure)
        NotXorVerticalLine(
            m_canvas, m_strip->SampleToX(m_header->Sample), ToQColor(m_context.Colors.Color(color::Marks)));
    painter.drawImage(0, 0, m_canvas);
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
    QImage header = m_strip->Header;
    XorFocusRect(header, m_header->FocusRect);
    painter.drawImage(0, 0, header);
}

void TEcgFrame::setStripCursor(int cursor)
{
    if (cursor == m_stripCursor)
        return;
    m_stripCursor = cursor;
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
    NudgeCursor();
}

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
    if (widget->statusTip() != status) {
        widget->setStatusTip(status);
        QStatusTipEvent event(status);
        QCoreApplication::sendEvent(widget, &event);
    }
}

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
            selection.AddComplex(complex);
            const std::int32_t index = m_study.Results->Complexes.IndexOf(complex);
            const auto at = std::find(selection.Complexes.begin(), selection.Complexes.end(), index);
            if (at != selection.Complexes.end())
                CurrentIndex = static_cast<int>(at - selection.Complexes.begin());
            Repaint();
        }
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
    MouseTimer->stop();
    MenuShown = false;
    m_menuFrame = QRect();
    m_lastPointer = QPoint(x, y);
    const bool blocked = QApplication::activeModalWidget() != nullptr;
    if (m_pointer->TrackPointer(x, y, m_settings.Tooltips, blocked))
        EcgPaint->update();
    showHint(EcgPaint, m_pointer->Hint, m_pointer->HintShown);
    if (m_strip->Tools().ToolMode == 3) {
        const int cursor = caliperCursor(m_strip->Tools().CursorAt(x, y));
        if (cursor != m_stripCursor) {
            setStripCursor(cursor);
            NudgeCursor();
        }
    }
    if ((buttons & Qt::LeftButton) != 0) {
        m_strip->Tools().MouseMove(x, y);
        followPainterPosition();
        if (!m_strip->Disclosure && (x < 3 || x > m_strip->Width - 3))
            MouseTimer->start();
    }
}

void TEcgFrame::followPainterPosition()
{
    if (m_strip->Position != Position())
        SetPosition(m_strip->Position);
    else
        EcgPaint->update();
}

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
            setStripCursor(m_strip->Zoomed ? crUnzoom : crZoom);
            NudgeCursor();
        }
    }
    UpdateCorrectPanel();
}

void TEcgFrame::HeaderPaintMouseMove(Qt::MouseButtons buttons, int x, int)
{
    if (!m_strip || m_strip->Disclosure)
        return;
    if (m_header->Dragging) {
        if ((buttons & Qt::LeftButton) != 0 && m_header->DragTo(x))
            EcgPaint->update();
        return;
    }
    m_header->Hover(x, HeaderPaint->height());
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
    if (moved)
        RerunAfterBeatEdit(false);
}

void TEcgFrame::HeaderTimerTimer()
{
    if (HeaderPaint->rect().contains(HeaderPaint->mapFromGlobal(QCursor::pos())) || !m_header)
        return;
    HeaderTimer->stop();
    m_header->Leave();
    HeaderPaint->update();
}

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

void TEcgFrame::KeyDown(int& key, Qt::KeyboardModifiers)
{
    if (!m_strip)
        return;
    const bool leftButton = (QApplication::mouseButtons() & Qt::LeftButton) != 0;
    const TToolKeyAction action = ToolKeyDown(toolKeyOf(key), m_strip->Tools().ToolMode, leftButton, m_strip->Zoomed);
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
    switch (event->type()) {
    case QEvent::StatusTip:
        // Each control's hint on its way up; the strip's and header's own keep the highlight.
        if (const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
            tip != EcgPaint->statusTip() && tip != HeaderPaint->statusTip())
            ApplicationEventsHint(tip);
        break;
    case QEvent::Resize:
        if (watched == ViewPanel)
            placeMarkers();
        else if (watched == ModesPanel || watched == CorrectPanel || watched == ReportPanel)
            panelResized(static_cast<TCollapsePanel*>(watched));
        break;
    default:
        break;
    }
    return TRootFrame::eventFilter(watched, event);
}

void TEcgFrame::UseScaleWindow()
{
    m_scaleWindow = std::make_unique<TScaleWindow>(m_context, this);
    SetScaleDialog(m_scaleWindow.get());
}

void TEcgFrame::UseCompareWindow()
{
    m_compareWindow = std::make_unique<TCompareWindowOpener>(m_context, this);
    SetCompareWindow(m_compareWindow.get());
}
