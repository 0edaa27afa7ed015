/*
 * Shows a tooltip-like top-level window cut to the shape of a speech balloon. A request to show it
 * measures both texts, passes the sizes to LayoutBalloon and turns the returned geometry into
 * label positions, a window mask and a border image that later repaints reuse. The timer and a
 * mouse click both end in HideBalloon, which clears the shown flag. TBalloonControl reads that
 * flag before it passes on its stored settings, so its requests do nothing until the current
 * balloon has gone.
 */
#include "widgets/controls/balloon.h"

#include <algorithm>
#include <climits>

#include <QBitmap>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "widgets/controls/controltimer.h"
#include "widgets/controls/fontdefence.h"
#include "widgets/controls/glyphs.h"

namespace {

BalloonIconKind iconKind(TBalloonType type)
{
    switch (type) {
    case TBalloonType::blnError:
        return BalloonIconKind::Error;
    case TBalloonType::blnWarning:
        return BalloonIconKind::Warning;
    case TBalloonType::blnInfo:
    default:
        return BalloonIconKind::Info;
    }
}

// The size of a label that sizes itself to its text; an empty text still takes one line.
QSize labelSize(const QFont& font, const QString& text)
{
    const QFontMetrics metrics(font);
    const QString measured = text.isEmpty() ? QStringLiteral(" ") : text;
    // The flags have to match how the labels draw, left and top aligned with tabs expanded. Line
    // breaks count because single-line mode is not set, so a text of several lines gets its full
    // height.
    return metrics.boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs, measured).size();
}

// The window's shape: the rounded body and the pointer, as a one-bit mask.
QImage regionMask(const BalloonGeometry& g)
{
    QImage mask(g.window.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const QRectF body(g.bodyLeft, g.bodyTop, g.bodyRight - g.bodyLeft, g.bodyBottom - g.bodyTop);
    // kBalloonCorner is the full width of the corner ellipse, while Qt takes radii, hence 7 / 2 =
    // 3.5.
    p.drawRoundedRect(body, kBalloonCorner / 2.0, kBalloonCorner / 2.0);
    p.drawPolygon(g.pointer, Qt::WindingFill);
    return mask;
}

// Coordinates beyond the image count as outside. That lets outlineOf ask for neighbours without
// range checks and makes shape pixels on the image's edge part of the border.
bool inside(const QImage& mask, int x, int y)
{
    return x >= 0 && y >= 0 && x < mask.width() && y < mask.height() && qAlpha(mask.pixel(x, y)) != 0;
}

// The region's border pixels: inside, with a 4-neighbour outside.
QImage outlineOf(const QImage& mask)
{
    QImage outline(mask.size(), QImage::Format_ARGB32_Premultiplied);
    outline.fill(Qt::transparent);
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (inside(mask, x, y)
                && (!inside(mask, x - 1, y) || !inside(mask, x + 1, y) || !inside(mask, x, y - 1)
                    || !inside(mask, x, y + 1)))
                outline.setPixel(x, y, qRgb(0, 0, 0));
    return outline;
}

} // namespace

TBalloon::TBalloon(std::unique_ptr<ControlTimer> timer)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_timer(timer ? std::move(timer) : MakeControlTimer())
{
    InstallComponentFontSubstitutes();
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    setPalette(pal);
    setFont(QFont(QStringLiteral("Tahoma")));

    m_icon = new QLabel(this);
    m_title = new QLabel(this);
    QFont bold = font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_text = new QLabel(this);
    for (QLabel* label : { m_icon, m_title, m_text }) {
        // The labels cover much of the balloon; without this they would be the first to receive
        // the click that TBalloon::mousePressEvent waits for.
        label->setAttribute(Qt::WA_TransparentForMouseEvents); // a click anywhere hides
        label->setTextFormat(Qt::PlainText);
        label->setContentsMargins(0, 0, 0, 0);
        label->setMargin(0);
        label->setIndent(0);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    m_timer->SetHandler([this] { HideBalloon(); });
}

TBalloon::~TBalloon()
{
    // The handler captures `this`, so it is stopped and cleared before the members go.
    m_timer->Stop();
    m_timer->SetHandler({});
}

void TBalloon::ShowBalloon(
    int x, int y, const QString& title, const QString& text, TBalloonType type, int duration, TBalloonPosition position)
{
    m_title->setText(title);
    m_text->setText(text);
    // Each text is measured with its own label's font, since the bold title is wider than the same
    // words in the plain font. The geometry must be known before the labels, mask and outline
    // below are made from it.
    m_geometry = LayoutBalloon(x, y, labelSize(m_title->font(), title), labelSize(m_text->font(), text), position);
    m_icon->setPixmap(QPixmap::fromImage(BalloonIcon(iconKind(type))));
    m_icon->setGeometry(QRect(m_geometry.icon, QSize(16, 16)));
    m_title->setGeometry(m_geometry.title);
    m_text->setGeometry(m_geometry.text);

    const QImage mask = regionMask(m_geometry);
    m_outline = outlineOf(mask);
    setGeometry(m_geometry.window);
    // The mask has the window's size and starts at its top-left corner, so it must be replaced
    // with every new layout. Pixels outside it are neither painted nor clickable.
    setMask(QBitmap::fromImage(mask.createAlphaMask()));
    update();

    show();
    raise();
    m_shown = true;

    // A countdown left from an earlier call would hide the new balloon too soon. The product is
    // formed in 64 bits and capped: 3,000,000 seconds would be 3,000,000,000 ms, above INT_MAX,
    // and becomes 2,147,483,647.
    m_timer->Stop();
    if (duration > 0)
        m_timer->Start(static_cast<int>(std::min<long long>(static_cast<long long>(duration) * 1000, INT_MAX)));
}

void TBalloon::ShowControlBalloon(QWidget* control, TBalloonHoriz horizontal, TBalloonVert vertical,
    const QString& title, const QString& text, TBalloonType type, int duration)
{
    if (!control)
        return;
    // A window is taken with its title bar and frame, a child control by its own area moved to
    // screen coordinates.
    const QRect r
        = control->isWindow() ? control->frameGeometry() : QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
    // QRect::right() is the last pixel inside, but BalloonAnchor expects exclusive edges: left 100
    // and width 50 give 150 here, not 149.
    const QPoint at
        = BalloonAnchor(r.left(), r.top(), r.left() + r.width(), r.top() + r.height(), horizontal, vertical);
    ShowBalloon(at.x(), at.y(), title, text, type, duration, BalloonPlacementFor(horizontal, vertical));
}

// May be called again while already hidden; stopping the timer keeps an old countdown from
// reaching a later balloon.
void TBalloon::HideBalloon()
{
    m_timer->Stop();
    m_shown = false;
    hide();
}

void TBalloon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // The outline is as large as the window and is drawn unshifted, so it lies exactly on the
    // border of the mask.
    painter.drawImage(0, 0, m_outline);
}

void TBalloon::mousePressEvent(QMouseEvent*)
{
    HideBalloon();
}

// The check of m_shown leaves a hidden balloon's window state alone.
void TBalloon::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A balloon is never minimised: it comes back as it was.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && m_shown)
        setWindowState(windowState() & ~Qt::WindowMinimized);
}

TBalloonControl::TBalloonControl(QObject* parent, std::unique_ptr<ControlTimer> timer)
    : QObject(parent)
    , m_balloon(std::make_unique<TBalloon>(std::move(timer)))
{
}

TBalloonControl::~TBalloonControl() = default;

QString TBalloonControl::joinedText() const
{
    QString joined;
    for (const QString& line : Text)
        joined += line + QLatin1Char('\n');
    // Trimming drops the line break added after the last line, and blank lines at either end too:
    // "A", "B" becomes "A\nB". Blank lines in between stay.
    return joined.trimmed();
}

// Control is a QPointer and turns null when its widget is destroyed; the balloon then ignores the
// request. Position plays no part here, as the placement follows from Horizontal and Vertical.
void TBalloonControl::ShowControlBalloon()
{
    if (GetVisible())
        return;
    m_balloon->ShowControlBalloon(Control, Horizontal, Vertical, Title, joinedText(), BalloonType, Duration);
}

// Uses the stored Position and screen point as they are; Control, Horizontal and Vertical are not
// consulted.
void TBalloonControl::ShowPixelBalloon()
{
    if (GetVisible())
        return;
    m_balloon->ShowBalloon(PixelCoordinateX, PixelCoordinateY, Title, joinedText(), BalloonType, Duration, Position);
}

bool TBalloonControl::GetVisible() const
{
    return m_balloon->IsShown();
}
