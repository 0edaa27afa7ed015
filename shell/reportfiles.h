#pragma once

#include <string>

class TReport;

// Saving the report as a file of the type the user's file name asks for.

enum class TReportFileType
{
    Pdf,
    Rtf,
    Odt,
    Dicom,
    Emf,
    Html,
    Json,
};

// The type by the extension of the name's file part, in any letter case: ".rtf", ".odt", ".dcm",
// ".emf", ".html" and ".json" their own; any other extension, or none, PDF (so ".htm" and ".txt"
// give a PDF file under that name).
TReportFileType ReportFileTypeOf(const std::string& fileName);

// Exports the report under `fileName` with the exporter of its type. True when the file was
// written; the exporter has shown its own message when it was not.
bool ExportReportFile(TReport& report, const std::string& fileName);
