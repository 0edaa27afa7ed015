// The idle handler, the focus and auto-save timers, the status bar, and the caption and command
// enabling that follow the open study.
#include "shell/appmainwnd.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QStatusTipEvent>

#include "foundation/appsettings.h"
#include "foundation/initglobals.h"
#include "study/his/hischannels.h"
#include "widgets/controls/datetimeedit.h"
#include "dialogs/common/progresswnd.h"
#include "pages/rootframe.h"
#include "pages/tabsheet.h"
#include "shell/fatalerror.h"
#include "shell/pagecontrol.h"
#include "shell/studycommands.h"

namespace {

// Touches the action only when its state differs, which spares the repeated idle passes needless
// calls.
void SetEnabled(QAction* action, bool enabled)
{
    if (action->isEnabled() != enabled)
        action->setEnabled(enabled);
}

// More than one minute: (end - start + 1) samples of 4 ms above 60,000 ms.
bool IsSavableFragment(const std::vector<TSelectedInterval>& selection)
{
    // Needs exactly one interval: an empty selection and one of several pieces are both refused.
    if (selection.size() != 1)
        return false;
    // End is inclusive, hence the + 1, and the widening to 64 bits comes before the subtraction so
    // that it can't overflow. Start 0 and End 14999 give 15000 samples, exactly 60,000 ms, which
    // is not enough; End 15000 gives 60,004 ms and passes.
    const int64_t samples = int64_t(selection[0].End) - selection[0].Start + 1;
    return samples * 4 > 60'000;
}

} // namespace

// Polls the states that change with each edit, selection or move of the focus. The commands that
// depend only on which study is open are set in UpdateCaptionAndCommands.
void TAppMainWnd::ApplicationEventsIdle()
{
    // A step below that runs an event loop of its own can bring the idle call back in; the inner
    // call then returns at once.
    if (m_inIdle)
        return;
    // Cleared on the last line. An early return added in between must clear it too, or no later
    // pass would do any work.
    m_inIdle = true;
    const bool loaded = m_study.IsLoaded();
    const bool modified = IsStudyModified();
    SetEnabled(Menus.MenuSaveData, modified && loaded);
    SetEnabled(Menus.MenuUndo, loaded && m_study.HasUndoEdits());
    // The only place that sets this command: UpdateCaptionAndCommands leaves it alone, and an
    // unloaded study turns it off here.
    SetEnabled(Menus.MenuSaveSelected, loaded && IsSavableFragment(m_study.Selection()));
    // A study no save can keep says so for as long as it is open, edited or not.
    if (loaded && StudyReadOnly())
        SetStatusPanel(2, QStringLiteral("Открыто только для просмотра"));
    else
        SetStatusPanel(2, modified ? QStringLiteral("Исследование не сохранено") : QString());

    const QWidget* focus = QApplication::focusWidget();
    // With no focus widget the casts of null give null, so the flag is false.
    const bool buttonLike = qobject_cast<const QPushButton*>(focus) != nullptr
        || qobject_cast<const QCheckBox*>(focus) != nullptr || qobject_cast<const QRadioButton*>(focus) != nullptr;
    // `buttonLike` has to be tested before focus->window(): it is true only for a non-null focus
    // and so guards the call.
    const bool buttonFocus = isActiveWindow() && buttonLike && focus->window() == this;
    // Started only when it isn't running: start() on a running QTimer begins the interval anew,
    // and frequent idle passes would keep putting the timeout off.
    if (buttonFocus && !TimerFocus.isActive())
        TimerFocus.start();
    else if (!buttonFocus && TimerFocus.isActive())
        TimerFocus.stop();

    // The note page is repainted on each idle pass, but only while its sheet is in front and the
    // frame is active.
    if (DownPage->ActiveSheet() == Sheet(NotePage) && Frame(NotePage)->Active())
        Frame(NotePage)->Invalidate();
    if (UpdatePending) {
        // Cleared before the call, so one request leads to one confirmation even if the flag is
        // raised again meanwhile.
        UpdatePending = false;
        ConfirmPendingUpdate();
    }
    m_inIdle = false;
}

// Takes the keyboard focus off a button and gives it to the control that the frame of the upper
// page names.
void TAppMainWnd::TimerFocusTimer()
{
    // If the window has lost activation the timer just stops; the idle handler starts it again
    // once a button here holds the focus in the active window.
    if (isActiveWindow()) {
        TRootFrame* frame = FrameOfSheet(UpperPage->ActiveSheet());
        QWidget* target = frame != nullptr ? frame->FocusControl : nullptr;
        // When the target can't take the focus the button keeps it, and the next idle pass starts
        // the timer for another try.
        if (target != nullptr && target->isVisible() && target->isEnabled() && target->focusPolicy() != Qt::NoFocus)
            target->setFocus();
    }
    // Stopped on every path, which makes each start good for one attempt.
    TimerFocus.stop();
}

bool TAppMainWnd::event(QEvent* event)
{
    // The long part of a hint goes to the first status panel; nothing else uses the status line.
    if (event->type() == QEvent::StatusTip) {
        // The tip is the long part that TMainMenus::SetHint stored. Returning true ends the
        // handling here; QMainWindow would otherwise show the tip as a message of its status bar.
        SetStatusPanel(0, static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

// Describes the study by the first fact that holds, in the order screening, analysed complexes,
// ECG, blood pressure; a study with several shows only the first.
void TAppMainWnd::UpdateStatus()
{
    if (!m_study.IsLoaded()) {
        SetStatusPanel(1, QStringLiteral("Исследование не загружено"));
        // Also wipes a "not saved" or "view only" note left by the study just closed.
        SetStatusPanel(2, QString());
        return;
    }
    const TStudyFacts facts = m_study.Facts();
    const TTimeBase timeBase = m_study.TimeBase();
    QString text;
    if (facts.HasScreening) {
        text = QStringLiteral("Скрининг-диагностика");
    } else if (facts.HasComplexes) {
        // Bit n of AnalysedLeads stands for lead n + 1. The count is taken first because it
        // chooses between the singular and plural wording.
        int count = 0;
        for (int lead = 0; lead < 3; ++lead)
            count += (facts.AnalysedLeads >> lead) & 1;
        text = count < 2 ? QStringLiteral("Анализ по отведению №") : QStringLiteral("Анализ по отведениям №№");
        // Puts the comma before every number but the first. Bits 101 give a count of 2 and the
        // text "Анализ по отведениям №№ 1, 3".
        bool named = false;
        for (int lead = 0; lead < 3; ++lead) {
            if (((facts.AnalysedLeads >> lead) & 1) == 0)
                continue;
            if (named)
                text += QLatin1Char(',');
            text += QLatin1Char(' ') + QString::number(lead + 1);
            named = true;
        }
    } else if (timeBase.HasEcg() || !facts.HasBpPart) {
        // A study with neither an ECG nor a pressure part comes here too, because the condition
        // also accepts a missing pressure part.
        text = AnalysisRunning ? QStringLiteral("Выполняется анализ ЭКГ") : QStringLiteral("Анализ ЭКГ не выполнялся");
    } else {
        text = QStringLiteral("Мониторирование АД");
    }
    SetStatusPanel(1, text);
}

// Sets the title, the commands and the position box from the open study. It has to run again
// whenever the study, its results or the configured channels change, since the idle handler
// doesn't repeat this work.
void TAppMainWnd::UpdateCaptionAndCommands()
{
    TMainMenus& m = Menus;
    const QString ecg12Caption = QStringLiteral("Просмотр ЭКГ в 12 отведениях...");
    const QString ecg12Hint = QStringLiteral(
        "Просмотр ЭКГ в 12 отведениях|Просмотр ЭКГ в 12 отведениях и выбор отведений для дальнейшего анализа");
    // For a loaded study the branches at the end set the text again, so this reset decides the
    // wording only when no study is open.
    if (m.MenuEcg12->isVisible()) {
        m.MenuEcg12->setText(ecg12Caption);
        TMainMenus::SetHint(m.MenuEcg12, ecg12Hint);
    }

    // These depend on nothing but a loaded study; the report items below also need results to
    // report on.
    const QList<QAction*> studyAlways = { m.MenuCloseData, m.MenuOpenAllRsh, m.MenuPatientData, m.MenuLabels,
        m.MenuPatientDiary, m.MenuExportData, m.MenuEmailData };
    const QList<QAction*> reportItems = { m.MenuPreviewReport, m.MenuPrintReport, m.MenuSaveReport, m.MenuSendReport };

    if (!m_study.IsLoaded()) {
        setWindowTitle(ApplicationTitle());
        for (QAction* action : studyAlways)
            SetEnabled(action, false);
        for (QAction* action : reportItems)
            SetEnabled(action, false);
        // MenuSaveData and MenuUndo are only switched off in this method. With a study loaded it
        // is the idle handler that enables them.
        for (QAction* action : { m.MenuSaveData, m.MenuSplitData, m.MenuScreening, m.MenuSendToHIS, m.MenuRunAnalysis,
                 m.MenuEcgParam, m.MenuUndo, m.MenuEcg12, m.MenuFlatBase, m.ToolGotoButton })
            SetEnabled(action, false);
        m.MenuFlatBase->setChecked(false);
        m.ToolPosEdit->setEnabled(false);
        m.ToolPosLabel->setEnabled(false);
        // Without a study there is no date to show, so the format shrinks to the time; the loaded
        // branch puts the date back.
        m.ToolPosEdit->SetFormat(QStringLiteral("HH:mm:ss"));
        m.ToolPosEdit->SetTime(1.0); // 31.12.1899 00:00:00: shows 00:00:00
        return;
    }

    const TStudyFacts facts = m_study.Facts();
    const TTimeBase timeBase = m_study.TimeBase();
    setWindowTitle(ApplicationTitle() + QStringLiteral(" - ") + QString::fromStdString(m_study.Caption()));
    SetEnabled(m.MenuSplitData, GetRecordedLength(&timeBase) > 22'500'000);
    for (QAction* action : studyAlways)
        SetEnabled(action, true);
    SetEnabled(m.MenuScreening, facts.HasScreening);
    // ConfiguredHisChannels() is asked only when the options bring no HisConfigured of their own.
    const bool his = m_options.HisConfigured ? m_options.HisConfigured() : ConfiguredHisChannels().Any();
    // Needs both a configured channel and something to send: complexes or a pressure part.
    SetEnabled(m.MenuSendToHIS, his && (facts.HasComplexes || facts.HasBpPart));
    const bool hasEcg = timeBase.HasEcg();
    SetEnabled(m.MenuRunAnalysis, hasEcg);
    SetEnabled(m.MenuEcgParam, hasEcg);
    SetEnabled(m.MenuFlatBase, hasEcg);
    // Any one of the three facts enables the command; which of them holds decides its wording
    // below.
    SetEnabled(m.MenuEcg12, facts.EasiLeads || facts.RestoredLeads || facts.ConvertedSignal);
    for (QAction* action : reportItems)
        SetEnabled(action, facts.HasComplexes || facts.HasBpMeasurements);
    m.ToolPosEdit->setEnabled(true);
    m.ToolPosLabel->setEnabled(true);
    SetEnabled(m.ToolGotoButton, true);
    m.ToolPosEdit->SetFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    m.ToolPosEdit->SetTime(SampleToDateTime(timeBase, CurrentPosition()));
    // Shows the state of the signal itself, so the mark is right even when the filtering wasn't
    // switched from this menu.
    m.MenuFlatBase->setChecked(facts.FilteredSignal);

    // The order sets the priority: a study with both EasiLeads and RestoredLeads gets the
    // reconstruction wording.
    if (facts.EasiLeads) {
        m.MenuEcg12->setText(QStringLiteral("Реконструкция 12 отведений..."));
        TMainMenus::SetHint(m.MenuEcg12, QStringLiteral("Реконструкция 12 отведений|Реконструкция 12 стандартных "
                                                        "отведений и выбор отведений для дальнейшего анализа"));
    } else if (facts.RestoredLeads) {
        m.MenuEcg12->setText(QStringLiteral("Восстановленные отведения..."));
        TMainMenus::SetHint(m.MenuEcg12, QStringLiteral("Восстановленные отведения|Просмотр восстановленных "
                                                        "отведений и выбор отведений для дальнейшего анализа"));
    } else if (facts.ConvertedSignal && !facts.SourceHas12Leads) {
        m.MenuEcg12->setText(QStringLiteral("Просмотр исходной ЭКГ..."));
        // The hint mentions choosing leads only if the conversion reduced their number; otherwise
        // it speaks of the sampling rate and the baseline.
        TMainMenus::SetHint(m.MenuEcg12,
            facts.ConversionReducedLeads
                ? QStringLiteral("Просмотр исходной ЭКГ|Просмотр исходной ЭКГ и выбор отведений для дальнейшего анализа")
                : QStringLiteral("Просмотр исходной ЭКГ|Просмотр ЭКГ с исходной частотой дискретизации и без "
                                 "выравнивания базовой линии"));
    } else {
        // Reached by a converted study whose source already has 12 leads, and by studies for which
        // the command is disabled.
        m.MenuEcg12->setText(ecg12Caption);
        TMainMenus::SetHint(m.MenuEcg12, ecg12Hint);
    }
}
