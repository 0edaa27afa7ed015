#pragma once

#include <cstdint>
#include <string>

#include <QDialog>
#include <QString>

#include "foundation/progress.h"
#include "foundation/progressrules.h"

class QLabel;
class QMovie;
class QProgressBar;
class QPushButton;
class TBevelBox;

// The bookkeeping of the two bars, apart from the window: which share of the whole run the
// finished steps and the current step cover, and where the all-steps bar stands. The all-steps
// bar never moves back during a run and never passes 100.
struct TProgressShares
{
    int32_t DoneShare = 0; // percent of the run finished by the earlier steps
    int32_t StepShare = 0; // percent of the run that the current step covers
    int32_t StepDivisor = 1; // divides the values given to Progress (0: values taken as they are)
    int32_t StepValue = 0; // the step bar's value, unclamped
    int32_t AllValue = 0; // the all-steps bar's position, 0..100

    void StartRun(); // all zero, divisor 1
    // A new step: the previous step counts as finished in full; a negative share is the rest of
    // the run (100 - DoneShare after adding the previous step).
    void BeginStep(int32_t share, int32_t divisor);
    void Progress(int32_t value);
};

// The one progress window of every long operation, and the program's IProgress: the Qt-free code
// reaches it only through that interface; the reports of long loops show by TProgressRules. A
// caller that drives the window sets its caption to the operation's name, calls Setup (Open does
// both), then for each stage BeginStep, reports through SetStepProgress (paced by
// core::ProgressPacer) and reads Cancelled() after each report and before the next BeginStep, and
// ends with Finish.
//
// While an operation runs the window is application-modal: the rest of the program takes no input
// until it finishes or is cancelled. BeginStep and SetStepProgress each process pending events
// once; that is where a click on "Отмена" is handled. Closing the window by any means asks
// "Прервать <operation>?"; Да hides the window and sets the cancel mark.
//
// The cancel mark is never lost: once set it stays set, and BeginStep leaves the window hidden and
// the run untouched, until the caller has read it through Cancelled(); the first BeginStep after
// that read clears it.
//
// Animation kinds 1-4 play the clip named like the program file with the extension ".a01" to
// ".a04" (any format QMovie reads, 48 x 48) when it exists; kind 5 shows the still picture, which
// is empty; any other kind, and a clip that cannot be played, leaves the window without a picture.
// User-interface thread only.
class TProgressWnd : public QDialog, public IProgress
{
    Q_OBJECT

public:
    explicit TProgressWnd(QWidget* owner = nullptr);
    ~TProgressWnd() override;

    void Setup(uint8_t mode, int8_t kind);
    void SetMultiStep(uint8_t mode); // 1: step and all-steps bars; anything else: the step bar alone
    void SetAnimation(int8_t kind);
    void BeginStep(const QString& caption, int32_t share, int32_t divisor);
    void SetStepProgress(int32_t value) override;
    void Finish() override;
    void SetCancelDisabled(bool disabled);

    // True once the user confirmed the cancel question; reading it allows the next BeginStep to
    // clear it.
    bool Cancelled() override;
    // The same without marking it read (for display and tests).
    bool CancelPending() const { return m_cancelled; }

    // IProgress: texts cross as UTF-8. After a stage that opened the window itself closed it,
    // pending events are processed.
    bool Report(std::int32_t step, std::int64_t done, std::int64_t total) override;
    bool Visible() override { return isVisible(); }
    void Open(const std::string& caption, std::uint8_t mode, std::int8_t animation) override;
    void BeginStep(const std::string& text, std::int32_t share, std::int32_t divisor) override;

    // Set by a caller whose caption does not name the operation: the question then reads
    // "Прервать текущую операцию?". The caller clears it afterwards.
    bool GenericQuestion = false;

    // The cancel question for the window's present caption.
    QString CancelQuestion() const;

    const TProgressShares& Shares() const { return m_shares; }
    bool CancelDisabled() const { return m_cancelDisabled; }

    TBevelBox* BevelBox = nullptr;
    QLabel* PartLabel = nullptr;
    QLabel* PartPercent = nullptr;
    QProgressBar* PartGauge = nullptr;
    QLabel* AllLabel = nullptr;
    QLabel* AllPercent = nullptr;
    QProgressBar* AllGauge = nullptr;
    QLabel* Animate = nullptr; // plays the clip
    QLabel* Image = nullptr; // the still picture
    QPushButton* CancelButton = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showValues();
    void layoutPicture();
    static bool SameStepText(const QString& a, const QString& b);

    TProgressShares m_shares;
    TProgressRules m_rules;
    bool m_confirmClose = true;
    bool m_cancelled = false;
    bool m_cancelRead = false;
    bool m_cancelDisabled = false;
    bool m_cursorSet = false;
    QMovie* m_movie = nullptr;
};

// The program's one progress window, created and freed by the main window; null before and after.
TProgressWnd* ProgressWnd();
void SetProgressWnd(TProgressWnd* window);
