#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/tempfolder.h"
#include "shell/controllers/shellhost.h"

class IStudyCommands;
class ProgramLauncher;
class TReport;

// What the hospital exchange and the mail commands ask of the main window beyond the shell's
// common calls.
class IExchangeHost : public IShellHost
{
public:
    virtual bool IsStudyModified() const = 0;
    virtual void BringStQtResultsUpToDate() = 0;
    // Caption and commands follow the exchange's settings.
    virtual void UpdateCaptionAndCommands() = 0;
    virtual TReport& ReportSet() = 0;
    // Starts xdg-email.
    virtual ProgramLauncher& MailProgram() = 0;
    // The wait for the HL7 server (the hourglass, waiting events run, then the pause).
    virtual void WaitForHl7(int milliseconds) = 0;
};

// The hospital information system ("Параметры интеграции в ГИС...", "Передать в ГИС...") and the
// e-mail commands ("Отправить по E-mail..." of the study and of the report).
class TExchangeController
{
public:
    TExchangeController(IStudyCommands& study, TResearch* research, IExchangeHost& host);
    ~TExchangeController();
    TExchangeController(const TExchangeController&) = delete;
    TExchangeController& operator=(const TExchangeController&) = delete;

    // The set-up dialog; after Ok the commands follow the new settings.
    void SetupHis();
    // The report (ST and QT brought up to date first) over every configured channel, then the box
    // of what happened.
    void SendToHis();
    // The study's files after the question about the traffic, zipped when the zip library is there.
    void MailStudy();
    void MailReport();

private:
    std::string newMailFolder();

    IStudyCommands& m_study;
    TResearch* m_research;
    IExchangeHost& m_host;
    // One fresh folder per letter in the private temp folder: the mail client reads the
    // attachments after xdg-email has returned, so they stay until the program's end.
    std::vector<std::unique_ptr<core::TempFolder>> m_mailFolders;
};
