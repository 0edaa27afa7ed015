#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class TBevelBox;

// The program's own modal message box: an icon, a one-label text and the buttons of a kind. The
// box sizes itself to its text (client width = text width + 72, no minimum; the framed box at
// least 49 high, the client 49 more) and lays its buttons out across that width.
//
// Kinds (any value outside 1-8 is kind 0):
//   0 information, Ok          1 error, Ok              2 warning, Ok
//   3 question, Да Нет         4 question, Да Нет Отмена
//   5 warning, Ok Отмена       6 warning, Ok Игнорировать
//   7 error, Да Нет            8 warning, Да Нет
// The result is the pressed button's modal result: kMrOk 1, kMrCancel 2, kMrIgnore 5, kMrYes 6,
// kMrNo 7; closing the box by its title bar gives 2. Escape does not close it (no button is the
// cancel button); the focus starts on the first visible button in the order Ok, Да, Нет, Отмена,
// Игнорировать, so Enter presses it.
//
// A direct user sets the caption, then SetMessageText, then SetKind (which uses the width the text
// has set), optionally the position, and calls Execute. User-interface thread only.

inline constexpr int kMrOk = 1;
inline constexpr int kMrCancel = 2;
inline constexpr int kMrIgnore = 5;
inline constexpr int kMrYes = 6;
inline constexpr int kMrNo = 7;

class TMessageWnd : public QDialog
{
    Q_OBJECT

public:
    explicit TMessageWnd(QWidget* owner = nullptr);

    void SetMessageText(const QString& text);
    void SetKind(int kind); // stored as a signed 8-bit number: 200 is -56, which shows as kind 0
    int8_t Kind() const { return m_kind; }
    QString MessageText() const;

    // Shows the box modally and returns the modal result; a message script (below) answers in
    // place of the user when one is installed.
    int Execute();

    TBevelBox* BevelBox = nullptr;
    QLabel* Image = nullptr;
    QLabel* Label = nullptr;

public slots:
    void reject() override; // the title bar's close button: Отмена

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The button that answers `result`.
    QPushButton* button(int result) const;

    // Ok, Да, Нет, Отмена, Игнорировать: the order of tabbing and of the first focus. Each is a
    // child named Button<Ok|Yes|No|Cancel|Ignore>.
    std::array<QPushButton*, 5> m_buttons {};
    int8_t m_kind = 0;
};

// Creates a box owned by the active window, shows it modally, frees it and returns its result.
// A top of 0 or more places the box at that top, centred across the screen; a negative top (callers
// pass -1) leaves it at the centre of the screen.
int ShowMessageWnd(const QString& text, const QString& caption, int kind, int top = -1);

// Keeps a parentless modal window above the window active now, as its owner would. A window shown
// from anywhere has no parent widget: the active window may be closed and deleted while it waits
// (the logo window's timer does so), and would delete a child window that lives on the stack.
// The window system's link lets go of a window that goes.
void StayAboveActiveWindow(QWidget& window);

// Answers message boxes without showing them, for headless runs of the windows that ask: the
// script gets each box after it was filled (text, caption, kind) and returns the modal result.
using TMessageScript = std::function<int(const TMessageWnd& box)>;

// Installs a script for its lifetime and puts the previous one back afterwards.
class ScopedMessageScript
{
public:
    explicit ScopedMessageScript(TMessageScript script);
    ~ScopedMessageScript();
    ScopedMessageScript(const ScopedMessageScript&) = delete;
    ScopedMessageScript& operator=(const ScopedMessageScript&) = delete;

private:
    TMessageScript m_previous;
};
