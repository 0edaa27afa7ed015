// "Отправить по E-mail..." of the menus "Исследование" and "Отчет": the study's files or its report
// handed to the desktop's mail client.
#include "shell/appmainwnd.h"

#include "foundation/appsettings.h"
#include "foundation/sysutils.h"
#include "study/research/research.h"
#include "study/research/ziplibrary.h"
#include "dialogs/messagewnd.h"
#include "dialogs/progresswnd.h"
#include "pages/common/reviewform.h"
#include "shell/studycommands.h"
#include "shell/studymailing.h"

// Makes a folder inside the process's temporary folder and keeps its owner in m_mailFolders. The
// folder thus outlives the command, as it must: the mail client may read the attachments after the
// command has returned.
std::string TAppMainWnd::NewMailFolder()
{
    m_mailFolders.push_back(std::make_unique<core::TempFolder>(core::ProcessTempFolder().Path()));
    return m_mailFolders.back()->Path();
}

void TAppMainWnd::MenuEmailDataClick()
{
    if (m_research == nullptr || !m_study.IsLoaded())
        return;
    const int answer
        = ShowMessageWnd(QStringLiteral("Передача исследования по E-mail потребует значительных расходов\nсетевого "
                                        "трафика и займет много времени. Кроме того, почтовые\nоператоры могут "
                                        "накладывать ограничения на предельный размер\nпередаваемых файлов. "
                                        "Продолжить?"),
            QStringLiteral("Предупреждение"), 3, -1);
    // Asked before any folder or archive is made, so a refusal leaves nothing to undo.
    if (answer != kMrYes)
        return;
    const std::string folder = NewMailFolder();
    bool sent = false;
    {
        TBusyCursor busy;
        const TZipLibrary library; // freed when the command ends
        // CreateZip comes from the loaded module, so the sending has to finish inside this block,
        // while `library` exists. If the module didn't load, a null function is passed instead.
        sent = SendStudyByMail(*m_research, StudyDisplayName(), folder,
            library.Module() != nullptr ? library.CreateZip : nullptr,
            static_cast<std::uint32_t>(AppSettings().ZipCompression), m_progress,
            MailLauncher != nullptr ? *MailLauncher : SystemProgramLauncher());
    }
    // Drops the folder this command added. It relies on that folder still being the last in the
    // list.
    if (!sent)
        m_mailFolders.pop_back();
}

// Has no check for a loaded study: UpdateCaptionAndCommands enables the menu item only with
// complexes or pressure measurements.
void TAppMainWnd::MenuSendReportClick()
{
    // Has to come before the report is handed over, so that it is sent with current ST and QT
    // results.
    BringStQtResultsUpToDate();
    const std::string folder = NewMailFolder();
    bool sent = false;
    {
        TBusyCursor busy;
        sent = SendReportByMail(
            *m_report, StudyDisplayName(), folder, MailLauncher != nullptr ? *MailLauncher : SystemProgramLauncher());
    }
    // After a successful hand-over the folder stays in the list, since its files are still needed.
    if (!sent)
        m_mailFolders.pop_back();
}
