#include "shell/reportfiles.h"

#include <array>
#include <string_view>
#include <utility>

#include "core/codepage.h"
#include "core/termsignal.h"
#include "foundation/fileutils.h"
#include "reports/engine/report.h"

TReportFileType ReportFileTypeOf(const std::string& fileName)
{
    static constexpr std::array<std::pair<std::string_view, TReportFileType>, 6> types { {
        { ".rtf", TReportFileType::Rtf },
        { ".odt", TReportFileType::Odt },
        { ".dcm", TReportFileType::Dicom },
        { ".emf", TReportFileType::Emf },
        { ".html", TReportFileType::Html },
        { ".json", TReportFileType::Json },
    } };
    const std::string extension = core::ToLowerUtf8(ExtractFileExt(fileName));
    for (const auto& [text, type] : types)
        if (extension == text)
            return type;
    return TReportFileType::Pdf;
}

bool ExportReportFile(TReport& report, const std::string& fileName)
{
    // The end of the session waits for an export under way: only the user stops it.
    const core::FinishBeforeEnding finishing;
    switch (ReportFileTypeOf(fileName)) {
    case TReportFileType::Rtf:
        return report.ExportRtf(fileName, 1);
    case TReportFileType::Odt:
        return report.ExportRtf(fileName, 2);
    case TReportFileType::Dicom:
        return report.ExportDicom(fileName);
    case TReportFileType::Emf:
        return report.ExportEmf(fileName);
    case TReportFileType::Html:
        return report.ExportHtml(fileName);
    case TReportFileType::Json:
        return report.ExportJson(fileName, false);
    case TReportFileType::Pdf:
        break;
    }
    return report.ExportPdf(fileName);
}
