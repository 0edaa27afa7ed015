/*
 * Puts the report list's note request and its yes-or-no question to the user through the dialog
 * host.
 */
#include "pages/varreportdialogs.h"

#include "dialogs/reports/pairnotewnd.h"
#include "widgets/kit/messagewnd.h"
#include "widgets/pagepieces/pagecontext.h"

namespace {

// The message box's kind with the buttons Yes and No.
constexpr int YesNoQuestion = 3;

} // namespace

TVarReportDialogs::TVarReportDialogs(IDialogHost& host, const TTimeBase& study, QWidget* owner)
    : m_host(host)
    , m_study(study)
    , m_owner(owner)
{
}

bool TVarReportDialogs::AskNote(const TPairNoteFields& fields, std::string& note)
{
    TPairNoteWnd wnd(m_study, m_owner);
    // The cast assigns only the fields part of the window and leaves the rest of it as
    // constructed.
    static_cast<TPairNoteFields&>(wnd) = fields;
    wnd.SetNote(QString::fromStdString(note));
    // Any result but Ok counts as cancelled, and the caller's note is not written.
    if (m_host.ExecModal(wnd) != kMrOk)
        return false;
    note = wnd.GetNote().toStdString();
    return true;
}

bool TVarReportDialogs::Confirm(const TVarQuestion& question)
{
    // Any answer other than Yes counts as a refusal.
    return m_host.ShowMessage(
               QString::fromStdString(question.Text), QString::fromStdString(question.Caption), YesNoQuestion)
        == kMrYes;
}
