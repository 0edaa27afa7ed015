#include "shell/hissending.h"

#include "foundation/fileutils.h"
#include "core/codepage.h"

namespace {

constexpr const char* kSuccess = "Отчет по текущему исследованию успешно передан в ГИС";
constexpr const char* kGdtFailure = "Ошибка записи данных по файловому протоколу GDT";
constexpr const char* kHl7Failure = "Не удалось установить связь с сервером ГИС по сетевому протоколу HL7\n"
                                    "Проверьте настройки параметров интеграции в ГИС";
constexpr const char* kGdtDelivered = "\nОтчет успешно передан в ГИС по файловому протоколу GDT";

// The PDF and the EDF under the export name; the file that could not be written, or empty.
std::string copyToShare(
    const std::string& report, const std::string& sharePath, const std::string& exportName, const THisSendSteps& steps)
{
    const std::string pdf = WithTrailingDelimiter(sharePath) + exportName + ".pdf";
    CopyFileAccess& files = steps.Files != nullptr ? *steps.Files : SystemCopyFileAccess();
    if (!CopyFileWithProgress(report, pdf, nullptr, 0, files))
        return ExtractFileName(pdf);
    const std::string edf = ChangeFileExt(pdf, ".edf");
    if (!steps.SaveEdf(edf))
        return ExtractFileName(edf);
    return {};
}

} // namespace

THisSendOutcome SendReportToHis(THisChannels channels, const TGdtSettings& gdt, const std::string& sharePath,
    const TPatient& patient, const TJournal& journal, const std::string& exportName, const THisSendSteps& steps)
{
    THisSendOutcome outcome;
    if (channels.Gdt && GdtResultExists(gdt) && !steps.ConfirmOverwrite())
        channels.Gdt = false;
    if (!channels.Any())
        return outcome;
    const std::string report = channels.Gdt ? GdtReportFileName(gdt) : MakeTempFileName("his", ".hl7");
    if (channels.Gdt && !core::FitsCp1251(report)) {
        // The result file names the report in CP1251: the hospital system would look for another.
        outcome.Box = THisSendOutcome::Error;
        outcome.Text = "Путь к отчету содержит символы, которые нельзя передать по протоколу GDT: " + report
            + "\nВыберите для обмена GDT папку, имя которой записано кириллицей или латиницей";
        return outcome;
    }
    if (report.empty() || !steps.ExportPdf(report))
        return outcome;
    const bool written = channels.Gdt && GdtWriteResult(gdt, patient, journal, report);
    const bool connected = false; // no HL7 message is sent
    if (channels.Hl7)
        steps.WaitForHl7();
    const std::string shareFailure = channels.Share ? copyToShare(report, sharePath, exportName, steps) : "";

    bool failure = false;
    if (channels.Gdt && !written) {
        outcome.Text = kGdtFailure;
        failure = true;
    }
    if (channels.Hl7 && !connected) {
        outcome.Text = kHl7Failure;
        if (channels.Gdt && written)
            outcome.Text += kGdtDelivered;
        failure = true;
    }
    if (!shareFailure.empty()) {
        outcome.Text += (failure ? "\n" : "") + std::string("Ошибка при записи файла ") + shareFailure;
        failure = true;
    }
    const bool delivered = written || (channels.Share && shareFailure.empty());
    if (failure) {
        outcome.Box = THisSendOutcome::Error;
    } else if (delivered) {
        outcome.Box = THisSendOutcome::Information;
        outcome.Text = kSuccess;
    }
    return outcome;
}
