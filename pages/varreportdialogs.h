#pragma once

#include <string>

#include "dialogs/reports/pairnotemodel.h"
#include "study/signal/timebase.h"

class IDialogHost;
class QWidget;

// A question for the page to ask (Yes and No).
struct TVarQuestion
{
    std::string Text;
    std::string Caption;
};

// What the report list asks of the window that hosts the page: a note for an item and a Yes/No
// question. The page answers through its dialog host; tests answer here.
class IVarReportDialogs
{
public:
    virtual ~IVarReportDialogs() = default;

    // The note dialog over `fields` with `note` preset. True on Ok, with the entered note in `note`;
    // false leaves `note` as it was.
    virtual bool AskNote(const TPairNoteFields& fields, std::string& note) = 0;
    // True on Yes.
    virtual bool Confirm(const TVarQuestion& question) = 0;
};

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
