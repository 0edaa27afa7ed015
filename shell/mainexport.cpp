// "Экспорт исследования...": the open study written under a name and in a format the user
// chooses, to a folder or to a CD, with the error box of the export's result.
#include "shell/appmainwnd.h"

#include "foundation/cdburn.h"
#include "foundation/fileutils.h"
#include "study/research/research.h"
#include "dialogs/messagewnd.h"
#include "dialogs/progresswnd.h"
#include "pages/common/reviewform.h"
#include "shell/studycommands.h"
#include "shell/studyexporting.h"

namespace {

constexpr const char* kExportTitle = "Экспорт результатов исследования";
constexpr const char* kExportFilter = "Файлы исследования (*.rsh)|*.rsh|Архив с файлами исследования (*.zip)|*.zip|"
                                      "Файлы ЭКГ в формате EDF (*.edf)|*.edf|";

} // namespace

void TAppMainWnd::MenuExportDataClick()
{
    if (m_research == nullptr || !m_study.IsLoaded())
        return;
    std::string fileName = StudyDisplayName();
    if (!ExecuteFileDialog(this, fileName, kExportFilter, "", kExportTitle, "", true, Store(), FileDialog()))
        return;
    // Unsaved corrections (the undo journal included) stay for the user to save: the study's own
    // file is rewritten after the export only when it holds everything the study does.
    const bool unchanged = !IsStudyModified();
    std::int32_t result = 0;
    {
        TBusyCursor busy;
        // The export brings pending ST and QT results up to date; the pages hear of it afterwards.
        const bool stPending = m_study.StPending();
        const bool qtPending = m_study.QtPending();
        result = ExportStudy(
            *m_research, fileName, unchanged, CdWriter != nullptr ? *CdWriter : ProcessCdWriter(), m_progress);
        if (stPending)
            StChanged();
        if (qtPending)
            QtChanged();
    }
    if (result == 0) {
        if (unchanged)
            m_research->RewriteStudyFile();
        return;
    }
    const std::string text = StudyExportErrorText(result, ExtractFileName(fileName));
    if (!text.empty())
        ShowMessageWnd(QString::fromStdString(text), QStringLiteral("Ошибка"), 1, -1);
}
