// The commands of the main window that show the patient's studies and compare studies.
#include "dialogs/studybase/openpatwnd.h"
#include "shell/appmainwnd.h"
#include "shell/studycommands.h"

gui::PrinterSeam& TAppMainWnd::printers()
{
    return m_options.Printers != nullptr ? *m_options.Printers : m_systemPrinters;
}

void TAppMainWnd::MenuOpenAllRshClick()
{
    if (m_research == nullptr)
        return;
    TOpenPatWnd window(PageContext(), this);
    window.CurrentFile = m_study.IsLoaded() ? m_study.FileName() : std::string();
    window.Printers = &printers();
    // The open is the command interface's own: the save question, pending events, then the study.
    window.OpenStudy = [this](const std::string& path) { HostOpenStudy(QString::fromStdString(path)); };
    ExecModal(window);
}
