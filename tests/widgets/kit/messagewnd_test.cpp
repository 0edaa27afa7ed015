/*
 * Tests the message box: the buttons of its kinds, its size around the text, its place on the
 * screen and its result. Some tests fill a TMessageWnd directly; those that call Execute queue a
 * timer first, because the call blocks until the box closes. The others call ShowMessageWnd under
 * a ScopedMessageScript, which receives the filled box and returns the answer in place of a user.
 */
#include "widgets/kit/messagewnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "support/widgetevents.h"
#include "widgets/controls/bevelbox.h"

namespace {

struct KindCase
{
    int kind;
    std::vector<QString> buttons; // visible, left to right
};

std::vector<QString> VisibleButtons(const TMessageWnd& box)
{
    std::vector<QPushButton*> shown;
    // isHidden() is asked because the box itself is not shown here: isVisible() would be false for
    // its children whatever the kind.
    for (const char* name : { "ButtonOk", "ButtonYes", "ButtonNo", "ButtonCancel", "ButtonIgnore" })
        if (QPushButton* b = testsupport::Child<QPushButton>(box, name); !b->isHidden())
            shown.push_back(b);
    // Sorted by x, so the result is the order on screen and not the order of the names above.
    std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    std::vector<QString> texts;
    for (auto* b : shown)
        texts.push_back(b->text());
    return texts;
}

TEST(MessageWnd, KindsShowTheirButtonsInOrderAndUnknownKindsAreInformation)
{
    // Kinds 7 and 8 show the same pair as 3. The values 9, 200 and -1 fall back to the single Ok
    // instead of leaving a box without buttons.
    const std::vector<KindCase> cases = {
        { 0, { "Ok" } },
        { 1, { "Ok" } },
        { 2, { "Ok" } },
        { 3, { "Да", "Нет" } },
        { 4, { "Да", "Нет", "Отмена" } },
        { 5, { "Ok", "Отмена" } },
        { 6, { "Ok", "Игнорировать" } },
        { 7, { "Да", "Нет" } },
        { 8, { "Да", "Нет" } },
        { 9, { "Ok" } },
        { 200, { "Ok" } },
        { -1, { "Ok" } },
    };
    for (const auto& c : cases) {
        TMessageWnd box;
        box.SetMessageText(QStringLiteral("Текст сообщения"));
        box.SetKind(c.kind);
        EXPECT_EQ(VisibleButtons(box), c.buttons) << "kind " << c.kind;
    }
}

TEST(MessageWnd, SizesItselfToItsText)
{
    TMessageWnd box;
    // An empty text gives the smallest box: 49 for the bevel and 49 below it make 98. One line
    // still fits into that.
    box.SetMessageText(QString());
    EXPECT_EQ(box.BevelBox->height(), 49);
    EXPECT_EQ(box.height(), 98);

    box.SetMessageText(QStringLiteral("Одна строка"));
    const int oneLineHeight = box.height();
    EXPECT_EQ(oneLineHeight, 98);
    // Widths are compared with the label and not with fixed numbers, because the text's width
    // depends on the font.
    EXPECT_EQ(box.width(), box.Label->width() + 72);
    const int shortWidth = box.width();

    box.SetMessageText(QStringLiteral("Первая строка\nвторая строка\nтретья строка\nчетвёртая"));
    // Four lines outgrow the smallest height, so the box now follows the label: a label 60 high
    // gives a bevel of 83 and a window of 132, with the button at 101.
    EXPECT_EQ(box.BevelBox->height(), box.Label->height() + 23);
    EXPECT_EQ(box.height(), box.BevelBox->height() + 49);
    EXPECT_EQ(testsupport::Child<QPushButton>(box, "ButtonOk")->y(), box.height() - 31);
    EXPECT_EQ(box.Label->y(), (box.BevelBox->height() - box.Label->height()) / 2);

    box.SetMessageText(QStringLiteral("Очень длинная строка сообщения, которая делает окно заметно шире прежнего"));
    EXPECT_GT(box.width(), shortWidth);
    EXPECT_EQ(box.width(), box.Label->width() + 72);
}

TEST(MessageWnd, ButtonsAreCentredAboutTheMiddle)
{
    TMessageWnd box;
    box.SetMessageText(QStringLiteral("Текущее исследование не сохранено. Сохранить исследование?"));
    box.SetKind(4);
    const auto x = [&box](const char* name) { return testsupport::Child<QPushButton>(box, name)->x(); };
    const int w = box.width();
    // With three buttons the middle one is centred and the others stand 75 + 6 to its sides. A box
    // 400 wide has No at 162, Yes at 81 and Cancel at 243.
    EXPECT_EQ(x("ButtonNo"), (w - 75) / 2);
    EXPECT_EQ(x("ButtonYes"), x("ButtonNo") - 75 - 6);
    EXPECT_EQ(x("ButtonCancel"), x("ButtonNo") + 75 + 6);
    box.SetKind(6);
    // With two buttons the gap of 6 is centred instead: at a width of 400, Ok starts at 122 and
    // ends at 197, and Ignore starts at 203.
    EXPECT_EQ(x("ButtonOk"), w / 2 - 75 - 3);
    EXPECT_EQ(x("ButtonIgnore"), w / 2 + 3);
}

TEST(MessageWnd, TitleBarCloseAnswersCancelAndEscapeDoesNotClose)
{
    TMessageWnd box;
    box.SetMessageText(QStringLiteral("Вопрос"));
    box.SetKind(4);
    // -1 means the timer never ran, 0 that the box survived Escape, 1 that Escape closed it.
    int escapeResult = -1;
    // The zero timer fires once the event loop inside Execute runs, when the box is on screen.
    // Escape has to come before close(), which ends the loop and lets Execute return.
    QTimer::singleShot(0, &box, [&] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&box, &escape);
        escapeResult = box.isVisible() ? 0 : 1;
        box.close();
    });
    EXPECT_EQ(box.Execute(), kMrCancel);
    EXPECT_EQ(escapeResult, 0);
}

TEST(MessageWnd, PressedButtonIsTheResult)
{
    // Pairs of a kind and the result wanted from it; the button pressed is one that the kind
    // shows.
    const std::vector<std::pair<int, int>> cases = { { 0, kMrOk }, { 3, kMrYes }, { 4, kMrNo }, { 6, kMrIgnore } };
    for (const auto& [kind, wanted] : cases) {
        TMessageWnd box;
        box.SetMessageText(QStringLiteral("Вопрос"));
        box.SetKind(kind);
        const char* const name = wanted == kMrOk ? "ButtonOk"
            : wanted == kMrYes                   ? "ButtonYes"
            : wanted == kMrNo                    ? "ButtonNo"
                                                 : "ButtonIgnore";
        QPushButton* press = testsupport::Child<QPushButton>(box, name);
        // The click has to come from inside the loop, since nothing after Execute runs until the
        // box is answered.
        QTimer::singleShot(0, &box, [press] { press->click(); });
        EXPECT_EQ(box.Execute(), wanted) << "kind " << kind;
    }
}

TEST(MessageWnd, ScriptAnswersShowMessageWndWithTheFilledBox)
{
    QString seenText, seenCaption;
    // -100 is no kind used here, so a script that never ran would fail the check below.
    int seenKind = -100;
    ScopedMessageScript script([&](const TMessageWnd& box) {
        seenText = box.MessageText();
        seenCaption = box.windowTitle();
        seenKind = box.Kind();
        return kMrNo;
    });
    EXPECT_EQ(ShowMessageWnd(QStringLiteral("Текст"), QStringLiteral("Заголовок"), 3), kMrNo);
    EXPECT_EQ(seenText, QStringLiteral("Текст"));
    EXPECT_EQ(seenCaption, QStringLiteral("Заголовок"));
    EXPECT_EQ(seenKind, 3);
}

// The window active when the box opens can be closed and deleted while the box waits (the logo
// window's timer does so at start-up): the box must not go with it.
TEST(MessageWnd, TheBoxOutlivesTheWindowThatWasActive)
{
    // On the heap, because the script deletes it while the box is still waiting.
    auto* active = new QWidget;
    active->show();
    QApplication::setActiveWindow(active);
    ASSERT_EQ(QApplication::activeWindow(), active);
    bool seen = false;
    ScopedMessageScript script([&](const TMessageWnd& box) {
        seen = true;
        // Qt deletes children together with their parent, so the box has none. It is tied to the
        // active window only through the transient parent of its window handle, which becomes null
        // when that window goes.
        EXPECT_EQ(box.parentWidget(), nullptr);
        QWindow* handle = box.windowHandle();
        EXPECT_TRUE(handle != nullptr && handle->transientParent() == active->windowHandle());
        delete active;
        EXPECT_TRUE(handle != nullptr && handle->transientParent() == nullptr);
        return kMrOk;
    });
    EXPECT_EQ(ShowMessageWnd(QStringLiteral("Ошибка"), QStringLiteral("Заголовок"), 0), kMrOk);
    // The expectations inside the script count only if it ran.
    EXPECT_TRUE(seen);
}

TEST(MessageWnd, TopPlacesTheBoxCentredAcrossTheScreen)
{
    QPoint placed(-1, -1);
    int width = 0;
    ScopedMessageScript script([&](const TMessageWnd& box) {
        // Read inside the script, because the box is out of reach once ShowMessageWnd has
        // returned.
        placed = box.pos();
        width = box.frameGeometry().width();
        return kMrOk;
    });
    // The last argument is the top edge. Across the screen the box is centred by its frame: 300
    // wide on a screen of 1920, it stands at 810.
    ShowMessageWnd(QStringLiteral("Текст"), QStringLiteral("Заголовок"), 0, 0);
    EXPECT_EQ(placed.y(), 0);
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    EXPECT_EQ(placed.x(), (screenWidth - width) / 2);
}

} // namespace
