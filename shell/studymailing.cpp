/*
 * Gathers the files of a letter and hands them to the mail client. A study goes as one zip when
 * packing succeeds and as its separate files when it fails; a report is first exported as a PDF.
 * Both ways end in sendQuietly, which swallows exceptions, so a true result means the client was
 * asked, not that a letter went out.
 */
#include "shell/studymailing.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "foundation/fileutils.h"
#include "foundation/progress.h"
#include "foundation/sysutils.h"
#include "reports/engine/report.h"
#include "study/research/research.h"
#include "study/research/studynames.h"
#include "study/research/ziplibrary.h"

namespace {

void sendQuietly(const std::string& subject, const std::vector<std::string>& files, ProgramLauncher& launcher)
{
    try {
        SendMailWithFiles("", "", subject, nullptr, files, launcher);
    } catch (...) {
        // Whatever the mail client does is its own business: the letter is in its hands.
    }
}

} // namespace

bool SendStudyByMail(const TResearch& study, const std::string& displayName, const std::string& folder,
    TCreateZip createZip, std::uint32_t compression, IProgress* progress, ProgramLauncher& launcher)
{
    std::vector<std::string> files;
    GetStudyFileList(
        study.FileName, std::vector<std::string>(StudyFileExtensions.begin(), StudyFileExtensions.end()), files);
    const std::string archive = folder + "/" + ChangeFileExt(ExtractFileName(study.FileName), ".zip");
    // Starting from PackoraOk lets a missing library fall through to sending the plain list:
    // neither the cancelled nor the failed branch applies.
    std::int32_t packing = PackoraOk;
    if (createZip != nullptr) {
        const TZipProgress bound(progress);
        const TPackoraParameters parameters = ZipParameters(bound.Routine(), FileOperationCompress, compression);
        packing = createZip(archive.c_str(), ZipFileListText(files).c_str(), &parameters);
        // On any other code `files` still names the study's own files, which is the fallback.
        if (packing == PackoraOk)
            files = { archive };
        if (progress != nullptr && progress->Visible())
            progress->Finish();
    }
    std::error_code ec;
    if (packing == PackoraCancelled) {
        std::filesystem::remove(archive, ec);
        return false;
    }
    if (packing != PackoraOk)
        std::filesystem::remove(archive, ec); // nothing half-packed goes out or stays behind
    sendQuietly("Файлы исследования: " + displayName, files, launcher);
    return true;
}

bool SendReportByMail(
    TReport& report, const std::string& displayName, const std::string& folder, ProgramLauncher& launcher)
{
    // The name comes from the patient's surname: it must not lead out of the letter's folder.
    std::string name = displayName;
    // A name "A/B" gives the file "A_B.pdf", while the subject keeps "A/B".
    std::replace(name.begin(), name.end(), '/', '_');
    const std::string pdf = folder + "/" + name + ".pdf";
    if (!report.ExportPdf(pdf))
        return false;
    sendQuietly("Отчет по исследованию: " + displayName, { pdf }, launcher);
    return true;
}
