// The commands of the main window that show the patient's studies and compare studies.
#include "dialogs/openpatwnd.h"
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
    TOpenPatWnd window(*m_research, this);
    window.CurrentFile = m_study.IsLoaded() ? m_study.FileName() : std::string();
    window.Printers = &printers();
    // Until the command interface lands, the open goes straight to the main window's own steps.
    window.OpenStudy = [this](const std::string& path) {
        if (QuerySaveStudy())
            OpenStudy(QString::fromStdString(path), false);
    };
    ExecModal(window);
}
