#include "shell/hissending.h"

#include <vector>

#include "foundation/fileutils.h"
#include "core/codepage.h"

namespace {

constexpr const char* kGdtFailure = "Ошибка записи данных по файловому протоколу GDT";
constexpr const char* kHl7Failure = "Не удалось установить связь с сервером ГИС по сетевому протоколу HL7\n"
                                    "Проверьте настройки параметров интеграции в ГИС";
constexpr const char* kGdtDelivered = "Отчет успешно передан в ГИС по файловому протоколу GDT";

// What each channel got, and what failed, in the order the user reads them.
struct Lines
{
    std::vector<std::string> Failures;
    std::vector<std::string> Deliveries;
};

// The shared folder as the messages name it: without the delimiter that ends the setting.
std::string folderText(std::string sharePath)
{
    while (sharePath.size() > 1 && sharePath.back() == '/')
        sharePath.pop_back();
    return sharePath;
}

std::string shareWriteFailure(const std::string& file, const std::string& sharePath)
{
    return "Ошибка при записи файла " + ExtractFileName(file) + " в общую папку " + folderText(sharePath)
        + ": проверьте, доступна ли папка для записи и есть ли место на диске";
}

// The PDF and, for a study with ECG, the EDF under the export name.
void copyToShare(const std::string& report, const std::string& sharePath, const std::string& exportName,
    const THisSendSteps& steps, Lines& lines)
{
    const std::string pdf = WithTrailingDelimiter(sharePath) + exportName + ".pdf";
    CopyFileAccess& files = steps.Files != nullptr ? *steps.Files : SystemCopyFileAccess();
    if (!CopyFileWithProgress(report, pdf, nullptr, 0, files)) {
        lines.Failures.push_back(shareWriteFailure(pdf, sharePath));
        return;
    }
    if (!steps.SaveEdf) {
        lines.Deliveries.push_back("Отчет записан в общую папку " + folderText(sharePath) + ": " + ExtractFileName(pdf)
            + " (ЭКГ в исследовании нет, файл EDF не передается)");
        return;
    }
    const std::string edf = ChangeFileExt(pdf, ".edf");
    if (!steps.SaveEdf(edf)) {
        lines.Failures.push_back(shareWriteFailure(edf, sharePath));
        lines.Deliveries.push_back(
            "Отчет записан в общую папку " + folderText(sharePath) + ": " + ExtractFileName(pdf));
        return;
    }
    lines.Deliveries.push_back("Отчет и ЭКГ записаны в общую папку " + folderText(sharePath) + ": "
        + ExtractFileName(pdf) + ", " + ExtractFileName(edf));
}

THisSendOutcome outcomeOf(const Lines& lines)
{
    THisSendOutcome outcome;
    if (lines.Failures.empty() && lines.Deliveries.empty())
        return outcome;
    outcome.Box = lines.Failures.empty() ? THisSendOutcome::Information : THisSendOutcome::Error;
    for (const auto* list : { &lines.Failures, &lines.Deliveries })
        for (const std::string& line : *list)
            outcome.Text += (outcome.Text.empty() ? "" : "\n") + line;
    return outcome;
}

} // namespace

THisSendOutcome SendReportToHis(THisChannels channels, const TGdtSettings& gdt, const std::string& sharePath,
    const TPatient& patient, const TJournal& journal, const std::string& exportName, const THisSendSteps& steps)
{
    Lines lines;
    if (channels.Gdt && GdtResultExists(gdt) && !steps.ConfirmOverwrite())
        channels.Gdt = false;
    if (channels.Gdt && !core::FitsCp1251(GdtReportFileName(gdt))) {
        // The result file names the report in CP1251: the hospital system would look for another.
        lines.Failures.push_back(
            "Путь к отчету содержит символы, которые нельзя передать по протоколу GDT: " + GdtReportFileName(gdt)
            + "\nВыберите для обмена GDT папку, имя которой записано кириллицей или латиницей");
        channels.Gdt = false;
    }
    if (!channels.Any())
        return outcomeOf(lines);
    // The report is made once and each destination gets its own copy, so that a folder that
    // refuses it keeps it from no other.
    const std::string report = MakeTempFileName("his", ".hl7");
    if (report.empty() || !steps.ExportPdf(report))
        return outcomeOf(lines); // the export told the user why; a refused GDT folder is still told
    if (channels.Gdt) {
        const std::string gdtReport = GdtReportFileName(gdt);
        CopyFileAccess& files = steps.Files != nullptr ? *steps.Files : SystemCopyFileAccess();
        // No result names a report that is not there.
        if (!CopyFileWithProgress(report, gdtReport, nullptr, 0, files))
            lines.Failures.push_back("Ошибка при записи отчета " + ExtractFileName(gdtReport) + " в папку интерфейса GDT "
                + folderText(gdt.Path) + ": проверьте, доступна ли папка для записи и есть ли место на диске");
        else if (GdtWriteResult(gdt, patient, journal, gdtReport))
            lines.Deliveries.push_back(kGdtDelivered);
        else
            lines.Failures.push_back(kGdtFailure);
    }
    if (channels.Hl7) {
        steps.WaitForHl7();
        lines.Failures.push_back(kHl7Failure); // no HL7 message is sent
    }
    if (channels.Share)
        copyToShare(report, sharePath, exportName, steps, lines);
    return outcomeOf(lines);
}
