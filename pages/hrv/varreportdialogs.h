#pragma once

#include "pages/hrv/varreport.h"
#include "study/signal/timebase.h"

class IDialogHost;
class QWidget;

// The report list's note dialog and question through the page's dialog host: the note in
// TPairNoteWnd, the question in the program's message box (Yes and No).
class TVarReportDialogs : public IVarReportDialogs
{
public:
    // `study` turns the dialog's positions into date-times; `owner` parents the dialog.
    TVarReportDialogs(IDialogHost& host, const TTimeBase& study, QWidget* owner = nullptr);

    bool AskNote(const TPairNoteFields& fields, std::string& note) override;
    bool Confirm(const TVarQuestion& question) override;

private:
    IDialogHost& m_host;
    TTimeBase m_study;
    QWidget* m_owner;
};
