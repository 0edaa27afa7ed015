// Sending a report to the hospital system over its channels, with the export, the wait and the EDF
// writer recorded: what is written where, and which box the user gets.
#include "shell/hissending.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/fileutils.h"
#include "study/recordingjournal/journal.h"
#include "study/patient/patient.h"
#include "support/scratchfolder.h"

namespace fs = std::filesystem;

namespace {

const std::string kHl7Failure = "Не удалось установить связь с сервером ГИС по сетевому протоколу HL7\n"
                                "Проверьте настройки параметров интеграции в ГИС";
const std::string kGdtDelivered = "Отчет успешно передан в ГИС по файловому протоколу GDT";
const std::string kExportName = "Иванов-ЭКГ-20240305-091500";

class HisSending : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        fs::create_directories(path("gdt"));
        fs::create_directories(path("share"));
        gdt.Path = path("gdt");
        gdt.LocalId = "WS01";
        gdt.RemoteName = "KIS";
        gdt.RemoteId = "HIS";
        patient.SetName("Иванов Иван");
        steps.ConfirmOverwrite = [this] {
            ++questions;
            return overwrite;
        };
        steps.ExportPdf = [this](const std::string& pdf) {
            exported.push_back(pdf);
            std::ofstream(pdf) << "%PDF-1.4 report";
            return exportWorks;
        };
        steps.WaitForHl7 = [this] { ++waits; };
        steps.SaveEdf = [this](const std::string& edf) {
            edfs.push_back(edf);
            std::ofstream out(edf);
            out << "0       ecg";
            return out.good();
        };
    }

    THisSendOutcome send(THisChannels channels)
    {
        return SendReportToHis(channels, gdt, path("share") + "/", patient, journal, kExportName, steps);
    }

    // What the message says of the shared folder when it got the report, with or without the ECG.
    std::string sharedLine(bool withEcg)
    {
        return withEcg ? "Отчет и ЭКГ записаны в общую папку " + path("share") + ": " + kExportName + ".pdf, "
                + kExportName + ".edf"
                       : "Отчет записан в общую папку " + path("share") + ": " + kExportName
                + ".pdf (ЭКГ в исследовании нет, файл EDF не передается)";
    }

    std::string shareFailure(const std::string& extension)
    {
        return "Ошибка при записи файла " + kExportName + extension + " в общую папку " + path("share")
            + ": проверьте, доступна ли папка для записи и есть ли место на диске";
    }

    static THisChannels channels(bool gdtOn, bool hl7On, bool shareOn)
    {
        THisChannels c;
        c.Gdt = gdtOn;
        c.Hl7 = hl7On;
        c.Share = shareOn;
        return c;
    }

    TGdtSettings gdt;
    TPatient patient;
    TJournal journal;
    THisSendSteps steps;
    bool overwrite = true;
    bool exportWorks = true;
    int questions = 0;
    int waits = 0;
    std::vector<std::string> exported;
    std::vector<std::string> edfs;
};

} // namespace

// Each channel is named with what it got: an information box when all delivered, an error box
// when any failed, the failures first.
TEST_F(HisSending, TheOutcomeNamesEachChannel)
{
    struct Case
    {
        const char* Name;
        THisChannels Channels;
        THisSendOutcome::TBox Box;
        std::string Text;
        int Waits;
    };
    const std::string shared = sharedLine(true);
    for (const Case& c : {
             Case { "share", channels(false, false, true), THisSendOutcome::Information, shared, 0 },
             Case { "GDT", channels(true, false, false), THisSendOutcome::Information, kGdtDelivered, 0 },
             Case { "GDT and share", channels(true, false, true), THisSendOutcome::Information,
                 kGdtDelivered + "\n" + shared, 0 },
             Case { "HL7", channels(false, true, false), THisSendOutcome::Error, kHl7Failure, 1 },
             Case { "GDT and HL7", channels(true, true, false), THisSendOutcome::Error,
                 kHl7Failure + "\n" + kGdtDelivered, 1 },
             Case { "all three", channels(true, true, true), THisSendOutcome::Error,
                 kHl7Failure + "\n" + kGdtDelivered + "\n" + shared, 1 },
             Case { "none", channels(false, false, false), THisSendOutcome::NoBox, "", 0 },
         }) {
        SCOPED_TRACE(c.Name);
        waits = 0;
        fs::remove(path("gdt/WS01HIS.GDT"));
        const THisSendOutcome outcome = send(c.Channels);
        EXPECT_EQ(outcome.Box, c.Box);
        EXPECT_EQ(outcome.Text, c.Text);
        EXPECT_EQ(waits, c.Waits);
    }
}

// A study without ECG (blood pressure alone) sends the report without an EDF, and says so.
TEST_F(HisSending, AStudyWithoutEcgSendsNoEdf)
{
    steps.SaveEdf = nullptr;
    const THisSendOutcome outcome = send(channels(true, false, true));
    EXPECT_EQ(outcome.Box, THisSendOutcome::Information);
    EXPECT_EQ(outcome.Text, kGdtDelivered + "\n" + sharedLine(false));
    EXPECT_TRUE(fs::exists(path("share/" + kExportName + ".pdf")));
    EXPECT_FALSE(fs::exists(path("share/" + kExportName + ".edf")));
    EXPECT_TRUE(fs::exists(path("gdt/WS01HIS.GDT")));
}

// The report is made once, in the temp folder, and each destination gets its copy: the GDT folder
// under the result's name with ".PDF", the shared folder under the export name.
TEST_F(HisSending, TheReportIsMadeOnceAndEachDestinationGetsItsCopy)
{
    send(channels(true, false, true));
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(fs::path(exported.back()).extension(), ".hl7");
    EXPECT_EQ(exported.back().rfind(GetTempFolder(), 0), 0u) << exported.back();
    EXPECT_EQ(readFile(path("gdt/WS01HIS.PDF")), readFile(exported.back()));
    EXPECT_TRUE(fs::exists(path("gdt/WS01HIS.GDT")));
    EXPECT_EQ(readFile(path("share/Иванов-ЭКГ-20240305-091500.pdf")), readFile(exported.back()));
    EXPECT_EQ(edfs, std::vector<std::string> { path("share") + "/Иванов-ЭКГ-20240305-091500.edf" });

    exported.clear();
    send(channels(false, false, true));
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported.back().rfind(GetTempFolder(), 0), 0u) << exported.back();
}

TEST_F(HisSending, ADeclinedOverwriteSkipsGdtForThisSendingOnly)
{
    std::ofstream(path("gdt/WS01HIS.GDT")) << "unread";
    overwrite = false;
    const THisSendOutcome shared = send(channels(true, false, true));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(shared.Box, THisSendOutcome::Information);
    EXPECT_EQ(fs::path(exported.back()).extension(), ".hl7") << "the PDF went to the temp folder";
    EXPECT_FALSE(fs::exists(path("gdt/WS01HIS.PDF")));

    // Nothing else to send on: nothing is exported and no success is claimed.
    exported.clear();
    const THisSendOutcome alone = send(channels(true, false, false));
    EXPECT_EQ(alone.Box, THisSendOutcome::NoBox);
    EXPECT_TRUE(exported.empty());
    std::ifstream in(path("gdt/WS01HIS.GDT"));
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "unread");
}

TEST_F(HisSending, FailuresOfTheShareAreReportedNotHiddenBySuccess)
{
    // A folder where the PDF should go: the copy fails, and the EDF is not attempted.
    fs::create_directories(path("share/" + kExportName + ".pdf"));
    THisSendOutcome outcome = send(channels(false, false, true));
    EXPECT_EQ(outcome.Box, THisSendOutcome::Error);
    EXPECT_EQ(outcome.Text, shareFailure(".pdf"));
    EXPECT_TRUE(edfs.empty());

    fs::remove_all(path("share/" + kExportName + ".pdf"));
    steps.SaveEdf = [](const std::string&) { return false; };
    outcome = send(channels(true, false, true));
    EXPECT_EQ(outcome.Box, THisSendOutcome::Error);
    EXPECT_EQ(outcome.Text,
        shareFailure(".edf") + "\n" + kGdtDelivered + "\nОтчет записан в общую папку " + path("share") + ": "
            + kExportName + ".pdf");

    outcome = send(channels(false, true, true));
    EXPECT_EQ(outcome.Text.rfind(kHl7Failure + "\n" + shareFailure(".edf") + "\n", 0), 0u) << outcome.Text;
}

// A report that cannot be made at all (the export told the user why) sends nothing anywhere.
TEST_F(HisSending, AReportThatCannotBeMadeEndsTheSendingSilently)
{
    exportWorks = false;
    const THisSendOutcome outcome = send(channels(true, true, true));
    EXPECT_EQ(outcome.Box, THisSendOutcome::NoBox);
    EXPECT_EQ(waits, 0);
    EXPECT_FALSE(fs::exists(path("gdt/WS01HIS.GDT"))) << "no result points to a report that failed";
    EXPECT_TRUE(fs::is_empty(path("share")));
    EXPECT_TRUE(edfs.empty());
}

// A GDT folder that refuses the report keeps it from no other destination: the shared folder gets
// its copy, no GDT result points at a report that is not there, and the message names what
// reached each destination and what did not.
TEST_F(HisSending, AGdtFolderThatRefusesTheReportLeavesTheShareItsCopy)
{
    fs::create_directories(path("gdt/WS01HIS.PDF")); // in the way of the report, as a folder nobody may write
    const THisSendOutcome outcome = send(channels(true, false, true));
    EXPECT_EQ(outcome.Box, THisSendOutcome::Error);
    EXPECT_EQ(outcome.Text,
        "Ошибка при записи отчета WS01HIS.PDF в папку интерфейса GDT " + path("gdt")
            + ": проверьте, доступна ли папка для записи и есть ли место на диске\n" + sharedLine(true));
    EXPECT_FALSE(fs::exists(path("gdt/WS01HIS.GDT")));
    EXPECT_TRUE(fs::exists(path("share/" + kExportName + ".pdf")));
    EXPECT_TRUE(fs::exists(path("share/" + kExportName + ".edf")));

    // A blood-pressure study alike.
    fs::remove(path("share/" + kExportName + ".pdf"));
    steps.SaveEdf = nullptr;
    EXPECT_EQ(send(channels(true, false, true)).Text.find(sharedLine(false)) != std::string::npos, true);
    EXPECT_TRUE(fs::exists(path("share/" + kExportName + ".pdf")));
}

// A GDT folder whose name CP1251 cannot hold would make the result point at a file that does not
// exist: nothing goes there and the message says why, while the shared folder gets its copy all
// the same.
TEST_F(HisSending, AGdtFolderCp1251CannotNameIsRefusedAndTheShareStillGetsItsCopy)
{
    fs::create_directories(path("gdt/обмен→ГИС"));
    gdt.Path = path("gdt/обмен→ГИС");
    const std::string refusal = "Путь к отчету содержит символы, которые нельзя передать по протоколу GDT: ";
    THisSendOutcome outcome = send(channels(true, false, true));
    EXPECT_EQ(outcome.Box, THisSendOutcome::Error);
    EXPECT_EQ(outcome.Text.rfind(refusal, 0), 0u) << outcome.Text;
    EXPECT_NE(outcome.Text.find("\n" + sharedLine(true)), std::string::npos) << outcome.Text;
    EXPECT_TRUE(fs::is_empty(path("gdt/обмен→ГИС")));
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(fs::path(exported.back()).extension(), ".hl7") << "the PDF was made in the temp folder";
    EXPECT_TRUE(fs::exists(path("share/" + kExportName + ".pdf")));
    EXPECT_TRUE(fs::exists(path("share/" + kExportName + ".edf")));

    // With no other channel nothing is exported, and the refusal is told.
    exported.clear();
    outcome = send(channels(true, false, false));
    EXPECT_EQ(outcome.Box, THisSendOutcome::Error);
    EXPECT_EQ(outcome.Text.rfind(refusal, 0), 0u) << outcome.Text;
    EXPECT_TRUE(exported.empty());
}

// A GDT result that cannot be written is told, and the shared folder gets its copy all the same.
TEST_F(HisSending, AGdtResultThatCannotBeWrittenIsReported)
{
    fs::create_directories(path("gdt/WS01HIS.GDT")); // in the way of the result
    overwrite = true;
    const THisSendOutcome outcome = send(channels(true, false, true));
    EXPECT_EQ(outcome.Box, THisSendOutcome::Error);
    EXPECT_EQ(outcome.Text, "Ошибка записи данных по файловому протоколу GDT\n" + sharedLine(true));
    EXPECT_TRUE(fs::exists(path("share/" + kExportName + ".edf")));
}
