#include "widgets/kit/messagewnd.h"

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

TMessageScript& CurrentScript()
{
    static TMessageScript script;
    return script;
}

constexpr int kButtonHeight = 22;
constexpr int kMinBoxHeight = 49;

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

    // Tab order follows creation: Ok, Да, Нет, Отмена, Игнорировать.
    ButtonOk = makeButton(QStringLiteral("Ok"), kMrOk, 75);
    ButtonYes = makeButton(QStringLiteral("Да"), kMrYes, 75);
    ButtonNo = makeButton(QStringLiteral("Нет"), kMrNo, 75);
    ButtonCancel = makeButton(QStringLiteral("Отмена"), kMrCancel, 75);
    ButtonIgnore = makeButton(QStringLiteral("Игнорировать"), kMrIgnore, 83);

    m_fontDefence = new TFontDefence(this);
    setFixedSize(292, 98);
    SetMessageText(QString());
    SetKind(0);
}

QPushButton* TMessageWnd::makeButton(const QString& caption, int result, int width)
{
    auto* button = new QPushButton(caption, this);
    button->resize(width, kButtonHeight);
    button->setAutoDefault(true); // Enter presses the focused button, as on the classic box
    button->setDefault(false);
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    return button;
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
    const int boxHeight = std::max(labelHeight + 23, kMinBoxHeight);
    const int clientHeight = boxHeight + 49;
    const int clientWidth = Label->width() + 72;
    setFixedSize(clientWidth, clientHeight);
    BevelBox->setGeometry(8, 9, clientWidth - 16, boxHeight);
    for (QPushButton* button : { ButtonOk, ButtonYes, ButtonNo, ButtonCancel, ButtonIgnore })
        button->move(button->x(), clientHeight - 31);
    Label->move(47, (boxHeight - labelHeight) / 2);
}

void TMessageWnd::SetKind(int kind)
{
    m_kind = static_cast<int8_t>(kind);
    for (QPushButton* button : { ButtonOk, ButtonYes, ButtonNo, ButtonCancel, ButtonIgnore })
        button->hide();

    // By kind: the icon and the pair of buttons side by side (none: Ok alone, or for kind 4 Yes,
    // No and Cancel); a kind outside 1..8 shows the information icon and Ok.
    struct TKindLook
    {
        QStyle::StandardPixmap Icon;
        QPushButton* TMessageWnd::*Left;
        QPushButton* TMessageWnd::*Right;
    };
    static constexpr TKindLook kLooks[] = {
        { QStyle::SP_MessageBoxInformation, nullptr, nullptr },
        { QStyle::SP_MessageBoxCritical, nullptr, nullptr },
        { QStyle::SP_MessageBoxWarning, nullptr, nullptr },
        { QStyle::SP_MessageBoxQuestion, &TMessageWnd::ButtonYes, &TMessageWnd::ButtonNo },
        { QStyle::SP_MessageBoxQuestion, nullptr, nullptr },
        { QStyle::SP_MessageBoxWarning, &TMessageWnd::ButtonOk, &TMessageWnd::ButtonCancel },
        { QStyle::SP_MessageBoxWarning, &TMessageWnd::ButtonOk, &TMessageWnd::ButtonIgnore },
        { QStyle::SP_MessageBoxCritical, &TMessageWnd::ButtonYes, &TMessageWnd::ButtonNo },
        { QStyle::SP_MessageBoxWarning, &TMessageWnd::ButtonYes, &TMessageWnd::ButtonNo },
    };
    const TKindLook& look = kLooks[m_kind >= 1 && m_kind <= 8 ? m_kind : 0];
    const QStyle::StandardPixmap icon = look.Icon;
    QPushButton* left = look.Left != nullptr ? this->*look.Left : nullptr;
    QPushButton* right = look.Right != nullptr ? this->*look.Right : nullptr;
    Image->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(32, 32));

    const int w = width();
    if (m_kind == 4) {
        ButtonNo->move((w - ButtonNo->width()) / 2, ButtonNo->y());
        ButtonYes->move(ButtonNo->x() - ButtonYes->width() - 6, ButtonYes->y());
        ButtonCancel->move(ButtonNo->x() + ButtonNo->width() + 6, ButtonCancel->y());
        ButtonYes->show();
        ButtonNo->show();
        ButtonCancel->show();
    } else if (left != nullptr) {
        left->move(w / 2 - left->width() - 3, left->y());
        right->move(w / 2 + 3, right->y());
        left->show();
        right->show();
    } else {
        ButtonOk->move((w - ButtonOk->width()) / 2, ButtonOk->y());
        ButtonOk->show();
    }
}

void TMessageWnd::reject()
{
    done(kMrCancel);
}

void TMessageWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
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
    for (QPushButton* button : { ButtonOk, ButtonYes, ButtonNo, ButtonCancel, ButtonIgnore }) {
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
    if (active == nullptr || active == &window || active->windowHandle() == nullptr)
        return;
    window.winId(); // makes the window-system window that takes the link
    if (QWindow* handle = window.windowHandle())
        handle->setTransientParent(active->windowHandle());
}

ScopedMessageScript::ScopedMessageScript(TMessageScript script)
    : m_previous(std::move(CurrentScript()))
{
    CurrentScript() = std::move(script);
}

ScopedMessageScript::~ScopedMessageScript()
{
    CurrentScript() = std::move(m_previous);
}
