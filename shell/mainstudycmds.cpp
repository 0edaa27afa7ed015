// The study commands of the main window that its close query and auto-save rely on: save, close,
// quiet close and exit.
#include "shell/appmainwnd.h"

#include <QApplication>

#include "foundation/fileutils.h"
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
    if (!IsStudyModified())
        return true;
    const int answer = ShowMessageWnd(QStringLiteral("Текущее исследование не сохранено. Сохранить исследование?"),
        QStringLiteral("Предупреждение"), 4, -1);
    if (answer == kMrYes) {
        // A study whose save failed or was declined is not given up.
        return SaveStudy();
    }
    return answer == kMrNo;
}

bool TAppMainWnd::SaveStudy()
{
    if (!m_study.IsLoaded())
        return false;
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
