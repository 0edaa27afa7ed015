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
// is waited for and reported as not reached) and the shared export folder, which gets the PDF and,
// for a study with ECG, the ECG as EDF under the study's export name. Each channel succeeds or
// fails on its own: a GDT folder that is refused or a result that cannot be written does not keep
// the report from the shared folder. What the user is told names each channel with what it got
// or why it failed: an information box when every channel used delivered, an error box when any
// failed, and nothing when nothing was sent and nothing failed (a declined overwrite of an unread
// GDT result with no other channel, or a PDF export that failed and told the user itself).

// What the sending does outside this unit. ConfirmOverwrite, ExportPdf and WaitForHl7 must be set.
struct THisSendSteps
{
    // The GDT folder still holds an unread result: true when the user lets it be replaced.
    std::function<bool()> ConfirmOverwrite;
    // Writes the report as a PDF file, once per sending; false when it failed (the export told the
    // user itself, and nothing is sent).
    std::function<bool(const std::string& pdf)> ExportPdf;
    // The wait for the HL7 server.
    std::function<void()> WaitForHl7;
    // Writes the study's ECG as an EDF file; true when written. Empty for a study without ECG:
    // no EDF is sent then.
    std::function<bool(const std::string& edf)> SaveEdf;
    // Copies into the GDT and the shared folder; the system's when null.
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

// Sends over `channels`. The report is made once, under a new name in the private temp folder
// (removed when the program ends), and copied to each destination: beside the GDT result under
// the result's name with ".PDF", and into the shared folder. `exportName` is the study's
// export file name without extension (MakeExportFileName).
THisSendOutcome SendReportToHis(THisChannels channels, const TGdtSettings& gdt, const std::string& sharePath,
    const TPatient& patient, const TJournal& journal, const std::string& exportName, const THisSendSteps& steps);
