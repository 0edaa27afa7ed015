/*
 * Builds and runs the window that shows a recording's leads as strips under a single scroll bar.
 * The scroll bar holds the position: keys and wheel turns over the strips become slider actions on
 * it, and its value change updates the model, the time text and the picture. Clicks on the lead
 * boxes go to the model, which may refuse them, and the window then shows what the model holds.
 * The strips widget paints from the same model and scale objects as the window, so a change to
 * either needs only a repaint.
 */
#include "outside/splicor/view/ecgviewwnd.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "outside/splicor/ecgviewmodel.h"

namespace splicor {

// The strips of all leads; keys and the wheel move through the recording.
class TStripsWidget : public QWidget
{
public:
    // Keeps references to the model and the scale, not copies: both must outlive the painting, and
    // a later change of scale is picked up by the next paint.
    TStripsWidget(const TEcgViewModel& model, const TStripScale& scale, QWidget* parent)
        : QWidget(parent)
        , m_model(model)
        , m_scale(scale)
    {
        // A plain QWidget takes no focus by click or Tab, and the keys handled below arrive only
        // with the focus.
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    std::function<void(QAbstractSlider::SliderAction)> OnScroll;
    std::function<void()> OnResize;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        PaintLeadStrips(painter, QRectF(rect()), m_model, m_scale);
    }

    void resizeEvent(QResizeEvent*) override
    {
        // Empty until the window sets it, which happens after the widget is constructed.
        if (OnResize)
            OnResize();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const auto action = actionOf(event->key());
        // Keys that do not scroll go to the base class, which ignores them, so that they reach the
        // dialog: Esc cancels and Enter presses the default button.
        if (action == QAbstractSlider::SliderNoAction || !OnScroll)
            return QWidget::keyPressEvent(event);
        OnScroll(action);
    }

    void wheelEvent(QWheelEvent* event) override
    {
        // A wheel notch is 120 units: 240 gives two steps back in the recording, -120 one step
        // forward.
        const int steps = event->angleDelta().y() / 120;
        for (int n = 0; OnScroll && n < std::abs(steps); ++n)
            OnScroll(steps > 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
        // An accepted event stops here; passed on, it would reach the surrounding scroll area and
        // move the rows vertically.
        event->accept();
    }

private:
    static QAbstractSlider::SliderAction actionOf(int key)
    {
        switch (key) {
        case Qt::Key_Left:
            return QAbstractSlider::SliderSingleStepSub;
        case Qt::Key_Right:
            return QAbstractSlider::SliderSingleStepAdd;
        case Qt::Key_PageUp:
            return QAbstractSlider::SliderPageStepSub;
        case Qt::Key_PageDown:
            return QAbstractSlider::SliderPageStepAdd;
        case Qt::Key_Home:
            return QAbstractSlider::SliderToMinimum;
        case Qt::Key_End:
            return QAbstractSlider::SliderToMaximum;
        default:
            return QAbstractSlider::SliderNoAction;
        }
    }

    const TEcgViewModel& m_model;
    const TStripScale& m_scale;
};

namespace {

constexpr int kLeadColumnWidth = 72;

// hh:mm:ss of a count of seconds (hours may pass 24).
QString elapsedText(double seconds)
{
    // 3725.9 seconds become 3725 and then "01:02:05"; the width of 2 is a minimum, so 100 hours
    // show three digits.
    const auto whole = static_cast<long long>(std::floor(seconds));
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600, 2, 10, QLatin1Char('0'))
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

TEcgViewWnd::TEcgViewWnd(TEcgViewModel& model, const QDateTime& start, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_start(start)
{
    setWindowTitle(QString::fromStdString(model.Caption()));
    setModal(true);
    // Millimetres of the screen in the widgets' own pixels, which a high-density screen scales.
    if (const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen())
        m_scale.PixelsPerMm = screen->physicalDotsPerInch() / screen->devicePixelRatio() / 25.4;

    auto* area = new QScrollArea(this);
    // The area scrolls only vertically, through rows that do not fit; moving along the recording
    // belongs to m_scroll.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    m_rows = new QWidget(area);
    auto* rowsLayout = new QHBoxLayout(m_rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    auto* column = new QWidget(m_rows);
    column->setFixedWidth(kLeadColumnWidth);
    buildLeadColumn(column);
    m_strips = new TStripsWidget(model, m_scale, m_rows);
    rowsLayout->addWidget(column);
    rowsLayout->addWidget(m_strips, 1, Qt::AlignTop);
    area->setWidget(m_rows);

    m_scroll = new QScrollBar(Qt::Horizontal, this);
    // QScrollBar counts in int, so a longer range is cut to INT32_MAX before the cast.
    m_scroll->setRange(0, static_cast<int>(std::min<std::int64_t>(model.ScrollMaximum(), INT32_MAX)));
    m_scroll->setSingleStep(model.Rate()); // a second
    // Set before valueChanged is connected, so that the opening position does not return to the
    // model through centreMoved() as if the user had scrolled.
    m_scroll->setValue(static_cast<int>(model.Centre()));
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) { centreMoved(value); });
    // triggerAction() applies the bar's own steps and limits, and at either end of the range the
    // value stays and no valueChanged follows.
    m_strips->OnScroll = [this](QAbstractSlider::SliderAction action) { m_scroll->triggerAction(action); };
    m_strips->OnResize = [this] { stripsResized(); };

    m_time = new QLabel(this);
    auto* paper = new QLabel(QStringLiteral("25 мм/с, 10 мм/мВ"), this);
    m_status = new QLabel(this);
    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    // Both buttons only close the dialog with a result. The choice and the centre are already in
    // the model by then, and reject does not restore them.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_time);
    bottom->addSpacing(16);
    bottom->addWidget(paper);
    bottom->addSpacing(16);
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_ok);
    bottom->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(area, 1);
    layout->addWidget(m_scroll);
    layout->addLayout(bottom);

    // Puts the measured scale through the range check and fixes the row heights. It needs the lead
    // cells, the strips and m_scroll to exist already.
    SetPixelsPerMm(m_scale.PixelsPerMm);
    showChoice();
    showTime();
    const QScreen* screen = this->screen();
    const QSize room = screen != nullptr ? screen->availableGeometry().size() * 0.9 : QSize(1200, 900);
    // minimumHeight() is the fixed height SetPixelsPerMm() gave the rows, so this has to follow
    // that call.
    resize(std::min(room.width(), 1200), std::min(room.height(), m_rows->minimumHeight() + 110));
    // Lets the arrow and page keys move through the recording at once.
    m_strips->setFocus();
}

TEcgViewWnd::~TEcgViewWnd() = default;

// Adds one cell per lead, in lead order; SetPixelsPerMm() gives the cells their height later.
// m_checks grows only for offered leads yet is indexed by lead number elsewhere, so the offered
// leads must come first, without a gap.
void TEcgViewWnd::buildLeadColumn(QWidget* column)
{
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(6, 0, 0, 0);
    layout->setSpacing(0);
    for (int lead = 0; lead < m_model.LeadCount(); ++lead) {
        auto* cell = new QWidget(column);
        auto* cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        const QString name = QString::fromStdString(m_model.LeadName(lead));
        if (m_model.IsOffered(lead)) {
            auto* check = new QCheckBox(name, cell);
            check->setChecked(m_model.IsChosen(lead));
            check->setToolTip(QStringLiteral("Выбрать отведение для анализа"));
            // clicked is emitted for the user's action and not for setChecked(), so setting a box
            // from code does not come back to leadClicked().
            connect(check, &QCheckBox::clicked, this, [this, lead](bool on) { leadClicked(lead, on); });
            cellLayout->addWidget(check);
            m_checks.push_back(check);
        } else {
            auto* label = new QLabel(name, cell);
            QFont font = label->font();
            font.setBold(true);
            label->setFont(font);
            cellLayout->addWidget(label);
        }
        layout->addWidget(cell);
        m_rowCells.push_back(cell);
    }
    layout->addStretch(1);
}

// May be called again at any time after construction. A NaN fails both comparisons and so also
// takes the fallback, about 3.78 pixels per mm.
void TEcgViewWnd::SetPixelsPerMm(double pixelsPerMm)
{
    // A screen that reports no or an absurd size is taken for one of 96 pixels an inch.
    m_scale.PixelsPerMm = pixelsPerMm >= 1.5 && pixelsPerMm <= 30 ? pixelsPerMm : 96 / 25.4;
    // Rounded once per row and then multiplied, so that the column and the strips stay equally
    // high: a row of 75.6 pixels becomes 76, and 12 leads take 912, not 907.
    const int row = static_cast<int>(std::lround(m_scale.RowPixels()));
    for (QWidget* cell : m_rowCells)
        cell->setFixedHeight(row);
    const int height = row * m_model.LeadCount();
    m_strips->setFixedHeight(height);
    m_rows->setFixedHeight(height);
    // Called directly because a new scale can leave the widget's size as it was, and then no
    // resize event would refresh the page step.
    stripsResized();
    m_strips->update();
}

// Null for a lead that is shown with a plain label instead of a box.
QCheckBox* TEcgViewWnd::LeadCheck(int lead) const
{
    return m_model.IsOffered(lead) && static_cast<std::size_t>(lead) < m_checks.size()
        ? m_checks[static_cast<std::size_t>(lead)]
        : nullptr;
}

QWidget* TEcgViewWnd::Strips() const
{
    return m_strips;
}

QString TEcgViewWnd::StatusText() const
{
    return m_status->text();
}

QString TEcgViewWnd::TimeText() const
{
    return m_time->text();
}

void TEcgViewWnd::leadClicked(int lead, bool on)
{
    // Qt has already toggled the box when this runs, so after a refusal it is set back to the
    // model's state.
    if (m_model.SetChosen(lead, on) != TEcgViewModel::TCheck::Done) {
        QCheckBox* check = m_checks[static_cast<std::size_t>(lead)];
        const QSignalBlocker quiet(check);
        check->setChecked(m_model.IsChosen(lead));
    }
    showChoice();
}

void TEcgViewWnd::centreMoved(int value)
{
    m_model.SetCentre(value);
    showTime();
    m_strips->update();
}

void TEcgViewWnd::stripsResized()
{
    // A page is the number of frames visible at the present width, at least 1, so that the page
    // keys move by one view.
    const std::int64_t page = m_scale.VisibleFrames(m_strips->width(), m_model.Rate());
    m_scroll->setPageStep(static_cast<int>(std::clamp<std::int64_t>(page, 1, INT32_MAX)));
}

// Has to follow each change of the choice, as it also decides whether Ok can be pressed.
void TEcgViewWnd::showChoice()
{
    m_status->setText(QString::fromStdString(m_model.ChoiceText()));
    m_ok->setEnabled(m_model.CanConfirm());
}

void TEcgViewWnd::showTime()
{
    const double seconds = m_model.CentreSeconds();
    // With a valid start the position is a clock time that carries the date over midnight:
    // 23:59:50 plus 15 s shows 00:00:05 of the next day. Otherwise it is the time elapsed from the
    // beginning.
    const QString at = m_start.isValid() ? m_start.addMSecs(static_cast<qint64>(std::floor(seconds * 1000)))
                                               .toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
                                         : elapsedText(seconds) + QStringLiteral(" от начала записи");
    m_time->setText(QStringLiteral("Позиция: ") + at);
}

} // namespace splicor
