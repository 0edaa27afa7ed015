// The study commands of the main window that its close query and auto-save rely on: save, close,
// quiet close and exit.
#include "shell/appmainwnd.h"

#include <QApplication>

#include "foundation/fileutils.h"
#include "platform/core/codepage.h"
#include "dialogs/messagewnd.h"
#include "dialogs/progresswnd.h"
#include "shell/commandrules.h"
#include "shell/studycommands.h"

namespace {

// The hourglass for the span of a command.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

bool TAppMainWnd::QuerySaveStudy()
{
    // A study open for reading only cannot be saved: its changes are given up without a question.
    if (!IsStudyModified() || StudyReadOnly())
        return true;
    const int answer = ShowMessageWnd(QStringLiteral("Текущее исследование не сохранено. Сохранить исследование?"),
        QStringLiteral("Предупреждение"), 4, -1);
    if (answer == kMrYes) {
        // A study whose save failed or was declined is not given up.
        return SaveStudy();
    }
    return answer == kMrNo;
}

void TAppMainWnd::SyncStudyLock()
{
    // The study's name is its files' common base: the lock is the study file's.
    std::string file = m_study.IsLoaded() ? m_study.FileName() : std::string();
    if (!file.empty() && core::ToLowerUtf8(ExtractFileExt(file)) != ".rsh")
        file += ".rsh";
    if (file.empty()) {
        m_studyLock.Release();
        m_readOnlyStudy.clear();
        return;
    }
    if (file == m_studyLock.StudyFile() || file == m_readOnlyStudy)
        return;
    m_readOnlyStudy.clear();
    if (m_studyLock.Take(file) == TStudyLock::State::HeldElsewhere) {
        m_readOnlyStudy = file;
        ShowMessageWnd(QStringLiteral("Исследование открыто в другой копии программы. Здесь оно открыто только "
                                      "для просмотра: изменения в нем не будут сохранены."),
            QStringLiteral("Предупреждение"), 2, -1);
    }
}

bool TAppMainWnd::SaveStudy()
{
    if (!m_study.IsLoaded())
        return false;
    if (StudyReadOnly()) {
        // Saving would replace what the other program keeps of its own work.
        ShowMessageWnd(QStringLiteral("Исследование открыто в другой копии программы и не может быть сохранено"),
            QStringLiteral("Ошибка"), 1, -1);
        return false;
    }
    const TBusyMark busy(m_saveBusy);
    WaitCursor wait;
    QCoreApplication::processEvents();
    if (m_study.FileName().empty() && m_study.DefaultFileExists()) {
        const int answer
            = ShowMessageWnd(QStringLiteral("Данное исследование уже существует в базе данных. Перезаписать?"),
                QStringLiteral("Предупреждение"), 3, -1);
        if (answer != kMrYes)
            return false;
    }
    const bool stPending = m_study.StPending();
    const bool qtPending = m_study.QtPending();
    const int code = m_study.Save();
    if (m_progress->isVisible())
        m_progress->Finish();
    if (stPending)
        StChanged();
    if (qtPending)
        QtChanged();
    if (code == 0) {
        Modified = false;
        SyncStudyLock(); // a study saved for the first time has its file now
        // The folder may be one the user never chose (the default below the XDG data folder).
        SetStatusPanel(0,
            QStringLiteral("Исследование сохранено в папке %1")
                .arg(QString::fromStdString(ExtractFilePath(m_study.FileName()))));
        return true;
    }
    ShowMessageWnd(QString::fromStdString(StudySaveErrorText(code, false)), QStringLiteral("Ошибка"), 1, -1);
    return false;
}

void TAppMainWnd::MenuSaveDataClick()
{
    SaveStudy();
}

void TAppMainWnd::MenuCloseDataClick()
{
    if (!m_study.IsLoaded() || !QuerySaveStudy())
        return;
    CloseStudyQuietly();
}

void TAppMainWnd::CloseStudyQuietly()
{
    m_study.Clear();
    SetPosition(0);
    StudyChanged(false);
    Modified = false;
}

void TAppMainWnd::MenuCloseAppClick()
{
    close();
}
