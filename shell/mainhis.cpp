// The hospital information system commands of the main window: the set-up dialog of the exchange
// ("Параметры интеграции в ГИС...", menu "Настройка") and sending the report ("Передать в ГИС...",
// menu "Отчет").
#include "shell/appmainwnd.h"

#include <QAction>
#include <QCoreApplication>
#include <QThread>

#include "foundation/appsettings.h"
#include "study/his/gdtexchange.h"
#include "study/his/hischannels.h"
#include "study/research/research.h"
#include "study/research/studyexport.h"
#include "study/research/studynames.h"
#include "dialogs/hissetupwnd.h"
#include "dialogs/messagewnd.h"
#include "dialogs/progresswnd.h"
#include "pages/common/reviewform.h"
#include "shell/hissending.h"
#include "shell/studycommands.h"

namespace {

// With no HisWait set this is a real pause of 5 seconds in the middle of the sending.
constexpr int kHl7WaitMs = 5000;

// Blocks the calling thread, so the window neither repaints nor answers until the time has run
// out.
void SleepUnderHourglass(int milliseconds)
{
    const TBusyCursor busy; // runs the waiting events once
    // Lets pending repaints happen before the thread sleeps. Clicks and keys stay queued, so no
    // second command can start from inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

} // namespace

void TAppMainWnd::ConnectHisCommands()
{
    connect(Menus.MenuHIS, &QAction::triggered, this, [this] { MenuHISClick(); });
    connect(Menus.MenuSendToHIS, &QAction::triggered, this, [this] { MenuSendToHISClick(); });
}

void TAppMainWnd::MenuHISClick()
{
    THISSetupWnd wnd(GdtSettings(), AppSettings(), Store(), this);
    // 1 is QDialog::Accepted. The refresh asks again whether an exchange channel is configured,
    // which decides if MenuSendToHIS is enabled.
    if (ExecModal(wnd) == 1)
        UpdateCaptionAndCommands();
}

void TAppMainWnd::MenuSendToHISClick()
{
    if (m_research == nullptr || !m_study.IsLoaded())
        return;
    // Comes before the modified state is read, so that a change it makes to the study still counts
    // in `unchanged`.
    BringStQtResultsUpToDate();
    TResearch& study = *m_research;
    // Read before the sending starts and captured by value: SaveEdf passes on the state the study
    // had at this point.
    const bool unchanged = !IsStudyModified();
    THisSendSteps steps;
    // An answer other than kMrYes counts as a refusal to overwrite.
    steps.ConfirmOverwrite = [] {
        return ShowMessageWnd(QStringLiteral("В папке интерфейса GDT содержится отчет, еще не принятый в ГИС. "
                                             "Перезаписать его?"),
                   QStringLiteral("Предупреждение"), 3)
            == kMrYes;
    };
    steps.ExportPdf = [this](const std::string& pdf) { return m_report->ExportPdf(pdf); };
    steps.WaitForHl7 = [this] { (HisWait ? HisWait : SleepUnderHourglass)(kHl7WaitMs); };
    // Holds `study` by reference, so `steps` must not outlive this call. Success is judged by
    // LastError after SaveAs, and the progress window is closed first, whether the save worked or
    // not.
    steps.SaveEdf = [this, &study, unchanged](const std::string& edf) {
        study.SaveAs(edf, ExportToFile, unchanged);
        if (m_progress->Visible())
            m_progress->Finish();
        return study.LastError == 0;
    };
    const TAppSettings& settings = AppSettings();
    const THisSendOutcome outcome = SendReportToHis(ConfiguredHisChannels(), GdtSettings(), settings.SharePath,
        *study.Patient, *study.Journal, MakeExportFileName(*study.Patient, study.Kind, study.StartTime), steps);
    // An outcome that is neither Error nor Information ends the command without a box.
    if (outcome.Box == THisSendOutcome::Error)
        ShowMessageWnd(QString::fromStdString(outcome.Text), QStringLiteral("Ошибка"), 1);
    else if (outcome.Box == THisSendOutcome::Information)
        ShowMessageWnd(QString::fromStdString(outcome.Text), QStringLiteral("Передача в ГИС"), 0);
}
