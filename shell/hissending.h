#pragma once

#include <functional>
#include <string>

#include "study/his/gdtexchange.h"
#include "study/his/hischannels.h"

class CopyFileAccess;
class TJournal;
class TPatient;

// Sending the open study's report to the hospital information system over every configured
// channel: the GDT result beside the report's PDF, the HL7 server (which has no transfer here: it
// is waited for and reported as not reached) and the shared export folder, which gets the PDF and
// the ECG as EDF under the study's export name. What the user is told follows what was delivered:
// the success box only when some channel delivered, an error box for each failure the user must
// know of, and nothing when nothing was sent and nothing failed (a declined overwrite of an
// unread GDT result with no other channel).

// What the sending does outside this unit. Every member must be set.
struct THisSendSteps
{
    // The GDT folder still holds an unread result: true when the user lets it be replaced.
    std::function<bool()> ConfirmOverwrite;
    // Writes the report as a PDF file; false when it failed (the export told the user itself).
    std::function<bool(const std::string& pdf)> ExportPdf;
    // The wait for the HL7 server.
    std::function<void()> WaitForHl7;
    // Writes the study's ECG as an EDF file; true when written.
    std::function<bool(const std::string& edf)> SaveEdf;
    // Copies into the shared folder; the system's when null.
    CopyFileAccess* Files = nullptr;
};

struct THisSendOutcome
{
    enum TBox
    {
        NoBox,
        Information, // caption "Передача в ГИС"
        Error, // caption "Ошибка"
    };
    TBox Box = NoBox;
    std::string Text;
};

// Sends over `channels`. The report goes beside the GDT result when GDT is used, else to a new
// name in the private temp folder (removed when the program ends). `exportName` is the study's
// export file name without extension (MakeExportFileName).
THisSendOutcome SendReportToHis(THisChannels channels, const TGdtSettings& gdt, const std::string& sharePath,
    const TPatient& patient, const TJournal& journal, const std::string& exportName, const THisSendSteps& steps);
