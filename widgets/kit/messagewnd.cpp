/*
 * Builds and runs a modal message box whose five buttons exist from the start and are only shown,
 * hidden and moved. SetMessageText measures the label and sets the client size; SetKind then picks
 * the icon and buttons and centres them in that width, so the text has to come before the kind.
 * Execute lets an installed script answer and otherwise runs the modal loop. ShowMessageWnd goes
 * through these steps in order, and ScopedMessageScript exchanges the one script that all boxes
 * share.
 */
#include "widgets/kit/messagewnd.h"

#include <iterator>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include "widgets/kit/controlutils.h"
#include "widgets/controls/bevelbox.h"
#include "widgets/controls/fontdefence.h"

namespace {

// Empty while no script is installed, which Execute takes as the sign to show the box.
TMessageScript& CurrentScript()
{
    static TMessageScript script;
    return script;
}

constexpr int kButtonHeight = 22;
constexpr int kMinBoxHeight = 49;

// The buttons in the order of tabbing and of the first focus, each a child named by Name.
struct TButtonLook
{
    const char* Caption;
    const char* Name;
    int Result;
    int Width;
};
// m_buttons holds the buttons at the same indices, and button() finds one by looking up its result
// here, so the two must keep the same order.
constexpr TButtonLook kButtons[] = {
    { "Ok", "ButtonOk", kMrOk, 75 },
    { "Да", "ButtonYes", kMrYes, 75 },
    { "Нет", "ButtonNo", kMrNo, 75 },
    { "Отмена", "ButtonCancel", kMrCancel, 75 },
    { "Игнорировать", "ButtonIgnore", kMrIgnore, 83 },
};

} // namespace

TMessageWnd::TMessageWnd(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("MessageWnd"));
    setModal(true);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);

    BevelBox = new TBevelBox(this);
    BevelBox->setGeometry(8, 9, 276, kMinBoxHeight);
    Image = new QLabel(BevelBox);
    Image->setGeometry(9, 8, 32, 32);
    Label = new QLabel(BevelBox);
    Label->setTextFormat(Qt::PlainText);
    Label->setWordWrap(false);
    Label->move(47, 0);

    // Tab order follows creation.
    static_assert(std::size(kButtons) == std::tuple_size_v<decltype(m_buttons)>);
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const TButtonLook& look = kButtons[i];
        auto* button = new QPushButton(QString::fromUtf8(look.Caption), this);
        button->setObjectName(QString::fromLatin1(look.Name));
        button->resize(look.Width, kButtonHeight);
        button->setAutoDefault(true); // Enter presses the focused button, as on the classic box
        button->setDefault(false);
        // done closes the box and makes the button's result the return value of exec.
        connect(button, &QPushButton::clicked, this, [this, result = look.Result] { done(result); });
        m_buttons[i] = button;
    }

    new TFontDefence(this); // a child: it lives as long as the box
    setFixedSize(292, 98);
    // Leaves the new box complete even if neither setter is called again: an empty text and Ok
    // alone.
    SetMessageText(QString());
    SetKind(0);
}

QPushButton* TMessageWnd::button(int result) const
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (kButtons[i].Result == result)
            return m_buttons[i];
    return nullptr;
}

QString TMessageWnd::MessageText() const
{
    return Label->text();
}

void TMessageWnd::SetMessageText(const QString& text)
{
    Label->setText(text);
    Label->adjustSize();
    const int labelHeight = Label->height();
    // A label 200 wide and 13 high gives a box height of max(36, 49) = 49, a client of 272 by 98,
    // the buttons at 67 and the label at 18. A label 52 high gives 75 and a client height of 124.
    const int boxHeight = std::max(labelHeight + 23, kMinBoxHeight);
    const int clientHeight = boxHeight + 49;
    const int clientWidth = Label->width() + 72;
    setFixedSize(clientWidth, clientHeight);
    BevelBox->setGeometry(8, 9, clientWidth - 16, boxHeight);
    // Only the vertical place is settled here, 9 pixels of room below the 22-pixel buttons; the
    // horizontal one is left to SetKind.
    for (QPushButton* button : m_buttons)
        button->move(button->x(), clientHeight - 31);
    Label->move(47, (boxHeight - labelHeight) / 2);
}

void TMessageWnd::SetKind(int kind)
{
    // Only the low eight bits survive: 257 becomes 1 and shows the error icon.
    m_kind = static_cast<int8_t>(kind);
    // Hiding all of them first lets the kind be changed later without buttons of the former kind
    // staying behind.
    for (QPushButton* button : m_buttons)
        button->hide();

    // By kind: the icon and the pair of buttons side by side (none: Ok alone, or for kind 4 Yes,
    // No and Cancel); a kind outside 1..8 shows the information icon and Ok.
    struct TKindLook
    {
        QStyle::StandardPixmap Icon;
        int Left; // the results of the pair's buttons; 0: no pair
        int Right;
    };
    // The row number is the kind, so the order is fixed. Row 4 names no pair because its three
    // buttons are placed separately below.
    static constexpr TKindLook kLooks[] = {
        { QStyle::SP_MessageBoxInformation, 0, 0 },
        { QStyle::SP_MessageBoxCritical, 0, 0 },
        { QStyle::SP_MessageBoxWarning, 0, 0 },
        { QStyle::SP_MessageBoxQuestion, kMrYes, kMrNo },
        { QStyle::SP_MessageBoxQuestion, 0, 0 },
        { QStyle::SP_MessageBoxWarning, kMrOk, kMrCancel },
        { QStyle::SP_MessageBoxWarning, kMrOk, kMrIgnore },
        { QStyle::SP_MessageBoxCritical, kMrYes, kMrNo },
        { QStyle::SP_MessageBoxWarning, kMrYes, kMrNo },
    };
    const TKindLook& look = kLooks[m_kind >= 1 && m_kind <= 8 ? m_kind : 0];
    Image->setPixmap(style()->standardIcon(look.Icon, nullptr, this).pixmap(32, 32));

    const int w = width();
    if (m_kind == 4) {
        QPushButton* const yes = button(kMrYes);
        QPushButton* const no = button(kMrNo);
        QPushButton* const cancel = button(kMrCancel);
        // No stands in the middle and the others are set from it: at width 292 No is at 108, Yes
        // at 27 and Cancel at 189.
        no->move((w - no->width()) / 2, no->y());
        yes->move(no->x() - yes->width() - 6, yes->y());
        cancel->move(no->x() + no->width() + 6, cancel->y());
        yes->show();
        no->show();
        cancel->show();
    } else if (look.Left != 0) {
        QPushButton* const left = button(look.Left);
        QPushButton* const right = button(look.Right);
        // Each button keeps 3 pixels from the middle, so the gap stays centred even when the
        // widths differ, as 75 and 83 do for kind 6. At width 292 the left one of 75 is at 68 and
        // the right one at 149.
        left->move(w / 2 - left->width() - 3, left->y());
        right->move(w / 2 + 3, right->y());
        left->show();
        right->show();
    } else {
        QPushButton* const ok = button(kMrOk);
        ok->move((w - ok->width()) / 2, ok->y());
        ok->show();
    }
}

void TMessageWnd::reject()
{
    // QDialog's own reject would give 0, which is no button's result; closing by the title bar
    // arrives here.
    done(kMrCancel);
}

void TMessageWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepted and not passed on, because QDialog would turn Escape into reject.
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Alt)
        RepaintButtonControls(this);
    QDialog::keyPressEvent(event);
}

void TMessageWnd::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    for (QPushButton* button : m_buttons) {
        // isHidden tells whether SetKind hid the button itself, whatever the state of the box
        // around it.
        if (!button->isHidden()) {
            button->setFocus();
            break;
        }
    }
}

int TMessageWnd::Execute()
{
    if (const TMessageScript& script = CurrentScript())
        return script(*this);
    return exec();
}

int ShowMessageWnd(const QString& text, const QString& caption, int kind, int top)
{
    TMessageWnd box;
    StayAboveActiveWindow(box);
    box.setWindowTitle(caption);
    box.SetMessageText(text);
    box.SetKind(kind);
    const QScreen* screen = box.screen() != nullptr ? box.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->geometry() : QRect();
    // Measured after the text is set, because the text decides the size that is centred.
    const QSize frame = box.frameGeometry().size();
    if (top >= 0)
        box.move((area.width() - frame.width()) / 2, top);
    else
        box.move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
    return box.Execute();
}

void StayAboveActiveWindow(QWidget& window)
{
    QWidget* active = QApplication::activeWindow();
    // There is nothing to link to without another active window that has a window-system handle.
    if (active == nullptr || active == &window || active->windowHandle() == nullptr)
        return;
    window.winId(); // makes the window-system window that takes the link
    if (QWindow* handle = window.windowHandle())
        handle->setTransientParent(active->windowHandle());
}

// The current script is moved out before the new one takes its place. Nested scopes must end in
// reverse order, as local objects do, so that each puts back the script it found.
ScopedMessageScript::ScopedMessageScript(TMessageScript script)
    : m_previous(std::move(CurrentScript()))
{
    CurrentScript() = std::move(script);
}

ScopedMessageScript::~ScopedMessageScript()
{
    CurrentScript() = std::move(m_previous);
}
