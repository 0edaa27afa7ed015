#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QString>

#include "platform/gui/report/compositereport.h"
#include "reports/rootreport.h"

class QWidget;
class IProgress;

struct TReportMessages;
// The program's message boxes and exit for the report set.
TReportMessages ProgramReportMessages();

// The report framework's error texts by code: 1 no page in the report, 2 the report file could
// not be written, 3 the word processor could not be started, any other a failed preparation.
// A print with no printer installed says so; a preview or an export needs no printer.
QString ReportErrorText(int code, bool printing, bool printersInstalled);

// Where the report set shows what it has to say; the program's message boxes by default, a
// script in tests.
struct TReportMessages
{
    // The framework's error box ("Ошибка", error icon, Ok).
    std::function<void(const QString& text)> Error;
    // The system's error box before the program ends.
    std::function<void(const QString& text, const QString& caption)> Fatal;
    // Ends the program with a failure exit code.
    std::function<void(int code)> Exit;
};

// The start-up check of the report engine: with a printer installed the current one must open.
// False after the fatal message and the exit the messages give (a failure exit code, never 0).
bool CheckReportPrinter(const gui::PrinterSeam& printers, const TReportMessages& messages);

// The print run of a composite: a counting pass at the current printer's resolution with
// progress, the set-up dialog, a second count when the chosen printer has another resolution,
// then the printing pass. `jobTitle` names the print job. Answers false when nothing was
// printed (cancelled, no forms, a failure; the last two with their message).
bool PrintComposite(gui::CompositeReport& composite, TReportEnvironment& environment, gui::PrinterSeam& printers,
    const TReportMessages& messages, const QString& jobTitle, QWidget* parent = nullptr);

// The report set of the open study: twenty forms, the composite that strings the switched-on
// ones together, print and the error box. One exists for the whole run (the main window makes
// it); the items of the forms are the study's (TReportItems).
class TReport
{
public:
    static constexpr int FormCount = 20;

    TReport(TReportEnvironment environment, gui::PrinterSeam& printers, TReportMessages messages);
    ~TReport();
    TReport(const TReport&) = delete;
    TReport& operator=(const TReport&) = delete;

    gui::CompositeReport Composite;

    // The forms in the set's order (MainReport first, SumReport last).
    TRootReport& Form(int index) { return *m_forms.at(static_cast<std::size_t>(index)); }
    // Replaces the form of a row (a form's own class, when it exists, takes its stand-in's place).
    void SetForm(int index, std::unique_ptr<TRootReport> form);

    // The engine's OnAddReports: the forms whose switch and condition hold, in order.
    void AddReports(gui::CompositeReport& composite);
    bool Print(QWidget* parent = nullptr);
    void ShowReportError(int code, bool printing = false) const;
    void ClearItems();
    // Opens the report-structure dialog once it exists.
    std::function<void()> ShowReportStructure = [] {};

    TReportEnvironment& Environment() { return m_environment; }

private:
    void CreateReports();

    TReportEnvironment m_environment;
    gui::PrinterSeam& m_printers;
    TReportMessages m_messages;
    std::array<std::unique_ptr<TRootReport>, FormCount> m_forms;
};

// The page titles of the twenty forms, as the report structure lists them.
QString ReportPageTitle(int index);
