/*
 * Carries out the hospital-system and e-mail commands for the open study. For the hospital, the
 * steps that need the window or the study are packed into callbacks, SendReportToHis is given
 * them, and its outcome decides which box appears. The mail commands prepare each letter in a
 * fresh temporary folder, which stays in m_mailFolders after a successful send and is dropped at
 * once otherwise. ST and QT results are brought up to date before a report is produced.
 */
#include "shell/controllers/exchangecontroller.h"

#include "foundation/appsettings.h"
#include "foundation/progress.h"
#include "foundation/sysutils.h"
#include "study/his/gdtexchange.h"
#include "study/his/hischannels.h"
#include "study/research/edfexport.h"
#include "study/research/research.h"
#include "study/research/studyexport.h"
#include "study/research/studynames.h"
#include "study/research/ziplibrary.h"
#include "dialogs/setup/hissetupwnd.h"
#include "widgets/kit/messagewnd.h"
#include "widgets/pagepieces/reviewform.h"
#include "reports/engine/report.h"
#include "shell/hissending.h"
#include "shell/studycommands.h"
#include "shell/studymailing.h"

namespace {

constexpr int kHl7WaitMs = 5000;

} // namespace

TExchangeController::TExchangeController(IStudyCommands& study, TResearch* research, IExchangeHost& host)
    : m_study(study)
    , m_research(research)
    , m_host(host)
{
}

TExchangeController::~TExchangeController() = default;

void TExchangeController::SetupHis()
{
    THISSetupWnd wnd(GdtSettings(), AppSettings(), m_host.Store(), m_host.DialogParent());
    // Result 1 is the accepted dialog; any other leaves the caption and commands as they are.
    if (m_host.ExecModal(wnd) == 1)
        m_host.UpdateCaptionAndCommands();
}

void TExchangeController::SendToHis()
{
    if (m_research == nullptr || !m_study.IsLoaded())
        return;
    m_host.BringStQtResultsUpToDate();
    TResearch& study = *m_research;
    // Read after the ST and QT update, so a change marked there counts, and captured by value, so
    // the EDF step sees the state from before the sending.
    const bool unchanged = !m_host.IsStudyModified();
    THisSendSteps steps;
    steps.ConfirmOverwrite = [this] {
        return m_host.ShowMessage(QStringLiteral("В папке интерфейса GDT содержится отчет, еще не принятый в ГИС. "
                                                 "Перезаписать его?"),
                   QStringLiteral("Предупреждение"), 3)
            == kMrYes;
    };
    steps.ExportPdf = [this](const std::string& pdf) { return m_host.ReportSet().ExportPdf(pdf); };
    steps.WaitForHl7 = [this] { m_host.WaitForHl7(kHl7WaitMs); };
    // SaveEdf stays unset for a study without an EDF signal.
    if (HasEdfSignal(study))
        steps.SaveEdf = [this, &study, unchanged](const std::string& edf) {
            study.SaveAs(edf, ExportToFile, unchanged);
            // Runs before the result is looked at, so the progress window is finished after a
            // failed save too.
            FinishProgress(m_host.ProgressSink());
            return study.LastError == 0;
        };
    const TAppSettings& settings = AppSettings();
    const THisSendOutcome outcome = SendReportToHis(ConfiguredHisChannels(), GdtSettings(), settings.SharePath,
        *study.Patient, *study.Journal, MakeExportFileName(*study.Patient, study.Kind, study.StartTime), steps);
    // An outcome that is neither an error nor information shows no box.
    if (outcome.Box == THisSendOutcome::Error)
        m_host.ShowMessage(QString::fromStdString(outcome.Text), QStringLiteral("Ошибка"), 1);
    else if (outcome.Box == THisSendOutcome::Information)
        m_host.ShowMessage(QString::fromStdString(outcome.Text), QStringLiteral("Передача в ГИС"), 0);
}

std::string TExchangeController::newMailFolder()
{
    // Holding each folder by pointer keeps the TempFolder object in place when the vector grows.
    m_mailFolders.push_back(std::make_unique<core::TempFolder>(core::ProcessTempFolder().Path()));
    return m_mailFolders.back()->Path();
}

void TExchangeController::MailStudy()
{
    if (m_research == nullptr || !m_study.IsLoaded())
        return;
    const int answer
        = m_host.ShowMessage(QStringLiteral("Передача исследования по E-mail потребует значительных расходов\nсетевого "
                                            "трафика и займет много времени. Кроме того, почтовые\nоператоры могут "
                                            "накладывать ограничения на предельный размер\nпередаваемых файлов. "
                                            "Продолжить?"),
            QStringLiteral("Предупреждение"), 3);
    if (answer != kMrYes)
        return;
    const std::string folder = newMailFolder();
    bool sent = false;
    {
        TBusyCursor busy;
        const TZipLibrary library; // freed when the command ends
        // Without the zip library a null function is passed, and the sending goes on without
        // packing. CreateZip is usable only while `library` is alive, so the call stays inside
        // this block.
        sent = SendStudyByMail(*m_research, StudyDisplayName(m_research), folder,
            library.Module() != nullptr ? library.CreateZip : nullptr,
            static_cast<std::uint32_t>(AppSettings().ZipCompression), &m_host.ProgressSink(), m_host.MailProgram());
    }
    // The folder made for this letter was appended last, so pop_back removes it and leaves those
    // of earlier letters.
    if (!sent)
        m_mailFolders.pop_back();
}

void TExchangeController::MailReport()
{
    m_host.BringStQtResultsUpToDate();
    const std::string folder = newMailFolder();
    bool sent = false;
    {
        TBusyCursor busy;
        sent = SendReportByMail(m_host.ReportSet(), StudyDisplayName(m_research), folder, m_host.MailProgram());
    }
    if (!sent)
        m_mailFolders.pop_back();
}
