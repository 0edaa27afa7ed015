/*
 * Shows how far a long operation has got and lets the user break it off while the operation runs
 * on the same thread. BeginStep and SetStepProgress feed TProgressShares, showValues copies its
 * numbers to the bars, and pending events are then processed, which is when a click or key gets
 * through. The button, Escape and Finish all lead to closeEvent; a confirmed cancel stays in
 * m_cancelled until the operation asks Cancelled(). Showing and hiding the window also set and
 * restore the busy cursor, kept in pairs by m_cursorSet.
 */
#include "dialogs/common/progresswnd.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "core/termsignal.h"
#include "widgets/kit/controlutils.h"
#include "widgets/controls/bevelbox.h"
#include "widgets/controls/fontdefence.h"
#include "widgets/kit/messagewnd.h"

namespace {

TProgressWnd* g_progressWnd = nullptr;

QLabel* MakePercentLabel(QWidget* parent, int left, int top)
{
    auto* label = new QLabel(parent);
    label->setGeometry(left, top, 29, 13);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QProgressBar* MakeGauge(QWidget* parent)
{
    auto* gauge = new QProgressBar(parent);
    gauge->setRange(0, 100);
    gauge->setTextVisible(false);
    gauge->setValue(0);
    return gauge;
}

} // namespace

void TProgressShares::StartRun()
{
    *this = TProgressShares {};
}

// The old StepShare must be added to DoneShare before it is replaced. Shares 30 and then -1 give
// DoneShare 0 with StepShare 30, then DoneShare 30 with StepShare 70.
void TProgressShares::BeginStep(int32_t share, int32_t divisor)
{
    StepDivisor = divisor;
    StepValue = 0;
    DoneShare += StepShare;
    StepShare = share >= 0 ? share : 100 - DoneShare;
}

void TProgressShares::Progress(int32_t value)
{
    // The division comes first, so value is a percentage of the step from here on: 500 with
    // divisor 10 is 50.
    if (StepDivisor != 0)
        value /= StepDivisor;
    StepValue = value;
    // 64-bit so that a wild value cannot overflow; the result is bounded below.
    int64_t all = int64_t(DoneShare) + int64_t(value) * StepShare / 100;
    // With DoneShare 30, StepShare 70 and value 50 the sum is 30 + 35 = 65. A smaller result than
    // before keeps the old position, so a step that restarts its count does not pull the bar back.
    all = std::max<int64_t>(all, AllValue);
    all = std::min<int64_t>(all, 100);
    AllValue = static_cast<int32_t>(all);
}

TProgressWnd::TProgressWnd(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_rules([] { QCoreApplication::processEvents(); })
{
    setObjectName(QStringLiteral("ProgressWnd"));
    setWindowTitle(QStringLiteral("Анализ ЭКГ"));
    // The running operation pumps events through this window; nothing else may take commands.
    setWindowModality(Qt::ApplicationModal);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);

    BevelBox = new TBevelBox(this);
    BevelBox->setGeometry(8, 9, 307, 80);
    PartLabel = new QLabel(BevelBox);
    PartPercent = MakePercentLabel(BevelBox, 267, 6);
    PartGauge = MakeGauge(BevelBox);
    AllLabel = new QLabel(QStringLiteral("Ход выполнения всех операций"), BevelBox);
    AllPercent = MakePercentLabel(BevelBox, 267, 40);
    AllGauge = MakeGauge(BevelBox);
    Animate = new QLabel(BevelBox);
    Animate->hide();
    Image = new QLabel(BevelBox);
    Image->hide();
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setCursor(Qt::ArrowCursor);
    CancelButton->setAutoDefault(false);
    // Going through close() gives the button the same question and the same m_cancelDisabled check
    // as the title bar's close button.
    connect(CancelButton, &QPushButton::clicked, this, [this] { close(); });

    new TFontDefence(this);
    setFixedWidth(323);
    SetMultiStep(0);
    SetAnimation(0);
}

TProgressWnd::~TProgressWnd()
{
    // A window destroyed while shown no longer reaches this class's hideEvent, so the override
    // cursor is taken off here; otherwise the whole program would keep it.
    if (m_cursorSet)
        QApplication::restoreOverrideCursor();
    if (g_progressWnd == this)
        g_progressWnd = nullptr;
}

void TProgressWnd::Setup(uint8_t mode, int8_t kind)
{
    SetMultiStep(mode);
    SetAnimation(kind);
}

bool TProgressWnd::Report(std::int32_t step, std::int64_t done, std::int64_t total)
{
    // A stage whose window is not up reads no cancel of its own: the request to end is told all
    // the same, unless the work must finish first.
    return m_rules.Report(*this, step, done, total) || core::TerminationStopsWork();
}

void TProgressWnd::Open(const std::string& caption, std::uint8_t mode, std::int8_t animation)
{
    setWindowTitle(QString::fromStdString(caption));
    Setup(mode, animation);
}

void TProgressWnd::BeginStep(const std::string& text, std::int32_t share, std::int32_t divisor)
{
    BeginStep(QString::fromStdString(text), share, divisor);
}

// Sets only the vertical places and the sizes of box and window; the horizontal places of labels
// and bars are kept, because they depend on the picture and belong to layoutPicture.
void TProgressWnd::SetMultiStep(uint8_t mode)
{
    const bool multi = mode == 1;
    AllLabel->setVisible(multi);
    AllPercent->setVisible(multi);
    AllGauge->setVisible(multi);
    const int pictureTop = multi ? 16 : 2;
    Animate->move(7, pictureTop);
    Image->move(7, pictureTop);
    const int labelTop = multi ? 6 : 8;
    PartLabel->move(PartLabel->x(), labelTop);
    PartPercent->move(267, labelTop);
    PartGauge->move(PartGauge->x(), multi ? 21 : 23);
    AllLabel->move(AllLabel->x(), 40);
    AllGauge->move(AllGauge->x(), 55);
    BevelBox->resize(307, multi ? 80 : 52);
    CancelButton->setGeometry(124, multi ? 97 : 69, 75, 22);
    setFixedHeight(multi ? 127 : 99);
}

void TProgressWnd::SetAnimation(int8_t kind)
{
    // The label must let go of the clip before the clip is deleted, and m_movie is cleared because
    // the show and hide events test it.
    if (m_movie != nullptr) {
        m_movie->stop();
        Animate->setMovie(nullptr);
        delete m_movie;
        m_movie = nullptr;
    }
    Animate->hide();
    Image->hide();

    if (kind >= 1 && kind <= 4) {
        const QFileInfo program(QCoreApplication::applicationFilePath());
        // For a program file named prog.exe and kind 2 this gives prog.a02 in the program's own
        // folder.
        const QString clip = program.absolutePath() + QLatin1Char('/') + program.completeBaseName()
            + QStringLiteral(".a0") + QString::number(kind);
        if (QFileInfo::exists(clip)) {
            auto* movie = new QMovie(clip, QByteArray(), this);
            if (movie->isValid()) {
                m_movie = movie;
                m_movie->setScaledSize(QSize(48, 48));
                Animate->setMovie(m_movie);
                Animate->show();
                m_movie->start();
            } else {
                delete movie;
            }
        }
    } else if (kind == 5) {
        Image->show();
    }
    // Comes last because the layout depends on which picture has just been shown or hidden.
    layoutPicture();
}

void TProgressWnd::layoutPicture()
{
    Animate->resize(48, 48);
    Image->resize(48, 48);
    // isHidden() tells whether the label itself was hidden; isVisible() would be false for both
    // labels whenever the window is not up, as it is in the constructor.
    const bool picture = !Animate->isHidden() || !Image->isHidden();
    // Both layouts end the bars at the same x: 62 + 234 and 10 + 286 are 296. The labels stop at
    // 267, where the percent labels begin.
    const int left = picture ? 62 : 10;
    const int width = picture ? 234 : 286;
    PartGauge->setGeometry(left, PartGauge->y(), width, 15);
    AllGauge->setGeometry(left, AllGauge->y(), width, 15);
    PartLabel->setGeometry(left, PartLabel->y(), 267 - left, 13);
    AllLabel->setGeometry(left, AllLabel->y(), 267 - left, 13);
}

// Ignores case for the letters a to z only; Cyrillic texts that differ in case count as different
// steps.
bool TProgressWnd::SameStepText(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - u'a' + u'A');
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - u'a' + u'A');
        if (x != y)
            return false;
    }
    return true;
}

void TProgressWnd::BeginStep(const QString& caption, int32_t share, int32_t divisor)
{
    // The dots are added before the comparison below, since PartLabel holds the text with them.
    const QString stepText = caption + QStringLiteral("...");
    if (m_cancelled && !m_cancelRead) {
        // The operation has not seen its cancellation yet: it must not be revived.
        QCoreApplication::processEvents();
        return;
    }
    // Repeating the current step's text is harmless: the share is not counted twice and the step
    // bar does not drop to zero.
    if (isVisible() && SameStepText(stepText, PartLabel->text()))
        return;
    // A hidden window means a new run, so the shares are reset before this step's share is
    // entered; the step after a cancel that was read also starts from zero.
    if (!isVisible()) {
        m_shares.StartRun();
        showValues();
        show();
        raise();
        activateWindow();
    }
    m_shares.BeginStep(share, divisor);
    PartLabel->setText(stepText);
    showValues();
    // Finish leaves this false, so each new step turns the question on again.
    m_confirmClose = true;
    m_cancelled = false;
    m_cancelRead = false;
    // Must follow the flag changes: a cancel confirmed during this call would otherwise be wiped
    // out at once.
    QCoreApplication::processEvents();
}

void TProgressWnd::SetStepProgress(int32_t value)
{
    m_shares.Progress(value);
    showValues();
    QCoreApplication::processEvents();
}

void TProgressWnd::showValues()
{
    // Only the bar is limited; the label shows the number as it came, so 130 gives a full bar
    // beside "130%".
    PartGauge->setValue(std::clamp(m_shares.StepValue, 0, 100));
    PartPercent->setText(QString::number(m_shares.StepValue) + QLatin1Char('%'));
    AllGauge->setValue(m_shares.AllValue);
    AllPercent->setText(QString::number(m_shares.AllValue) + QLatin1Char('%'));
}

void TProgressWnd::Finish()
{
    if (!isVisible())
        return;
    // Without this, close() would ask the cancel question, or be refused while cancelling is
    // disabled.
    m_confirmClose = false;
    close();
}

// The setting also makes closeEvent refuse the title bar and Escape. BeginStep and Finish do not
// reset it, so it lasts until it is called with false.
void TProgressWnd::SetCancelDisabled(bool disabled)
{
    m_cancelDisabled = disabled;
    CancelButton->setEnabled(!disabled);
}

bool TProgressWnd::Cancelled()
{
    if (m_cancelled)
        m_cancelRead = true;
    // The program is asked to end (logout, shutdown, kill): whatever runs stops as if cancelled,
    // but for a save, a split or an export, which would lose the user's work.
    return m_cancelled || core::TerminationStopsWork();
}

QString TProgressWnd::CancelQuestion() const
{
    // Position 9 lies between the space and the question mark. The caption "Анализ ЭКГ" gives
    // "Прервать анализ ЭКГ?"; only its first letter is lowered.
    QString question = QStringLiteral("Прервать ?");
    if (GenericQuestion) {
        question.insert(9, QStringLiteral("текущую операцию"));
    } else {
        const QString caption = windowTitle();
        question.insert(9, caption);
        if (!caption.isEmpty())
            question[9] = question[9].toLower();
    }
    return question;
}

void TProgressWnd::closeEvent(QCloseEvent* event)
{
    // Tested before m_cancelDisabled, so that Finish can close a window whose cancelling is
    // disabled.
    if (!m_confirmClose) {
        event->accept();
        return;
    }
    if (m_cancelDisabled) {
        event->ignore();
        return;
    }
    // Replaces the busy cursor in place instead of adding a second one, so the single restore in
    // hideEvent still matches.
    if (m_cursorSet)
        QApplication::changeOverrideCursor(Qt::ArrowCursor);

    TMessageWnd box(this);
    box.setWindowTitle(QStringLiteral("Отмена"));
    box.SetMessageText(CancelQuestion());
    box.SetKind(3);
    if (const QScreen* screen = box.screen()) {
        const QRect area = screen->geometry();
        box.move((area.width() - box.frameGeometry().width()) / 2, area.height() / 2);
    }
    const bool yes = box.Execute() == kMrYes;
    if (yes) {
        m_cancelled = true;
        // Marks this cancel as not yet seen, which makes BeginStep hold back until Cancelled() is
        // called.
        m_cancelRead = false;
        event->accept();
        return;
    }
    if (m_cursorSet)
        QApplication::changeOverrideCursor(Qt::BusyCursor);
    event->ignore();
}

void TProgressWnd::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_movie != nullptr && !Animate->isHidden())
        m_movie->start();
    // A show event can come again without a hide event that restored the cursor, so the flag
    // prevents a second override.
    if (!m_cursorSet) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_cursorSet = true;
    }
}

void TProgressWnd::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (m_movie != nullptr)
        m_movie->stop();
    PartLabel->clear();
    if (m_cursorSet) {
        QApplication::restoreOverrideCursor();
        m_cursorSet = false;
    }
}

void TProgressWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt)
        RepaintButtonControls(this);
    // QDialog answers Escape by rejecting the dialog, which would hide it without closeEvent and
    // leave m_cancelled unset.
    if (event->key() == Qt::Key_Escape) {
        // Escape asks like every other way of closing the window.
        event->accept();
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

TProgressWnd* ProgressWnd()
{
    return g_progressWnd;
}

// Only stores the pointer and frees nothing; the window's destructor clears it if it is still the
// registered one.
void SetProgressWnd(TProgressWnd* window)
{
    g_progressWnd = window;
}
