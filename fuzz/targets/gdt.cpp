// The request file of the hospital information system (GDT): the kind of examination it asks for,
// then its patient copied into a patient and a journal, as the recorder preparation does; the
// patient then goes back to the hospital system in the result file, whose lines must stay lines.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzztarget.h"
#include "core/codepage.h"
#include "core/datetime.h"
#include "study/his/gdtexchange.h"
#include "study/recordingjournal/journal.h"
#include "study/patient/patient.h"

namespace {

const TGdtSettings& settings()
{
    static const TGdtSettings made = [] {
        TGdtSettings s;
        s.Path = fuzz::ScratchFolder() + "/gdt";
        std::filesystem::create_directories(s.Path);
        s.LocalName = "HLT_QOR";
        s.LocalId = "QOR";
        s.RemoteName = "KIS_HOST";
        s.RemoteId = "KIS";
        return s;
    }();
    return made;
}

bool digits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

HOLTER_FUZZ_TARGET(gdt)
{
    const TGdtSettings& s = settings();
    fuzz::ScratchFile("gdt/KISQOR.GDT", input);

    const uint8_t kind = GdtReadRequest(s);
    FUZZ_CHECK(kind <= GdtRequestEcgBp);

    TPatient patient;
    TJournal journal;
    const bool imported = GdtImportPatient(s, patient, journal);
    FUZZ_CHECK(imported == (kind != GdtNoRequest));
    if (!imported) {
        FUZZ_CHECK(patient.Name.empty() && patient.Sex == 0 && patient.BirthDate == 0 && patient.Height == 0
            && patient.Weight == 0 && patient.Policy.empty() && journal.MedCard.empty());
        return;
    }
    // The name becomes the study's file name; the rest stays within what the patient card shows.
    FUZZ_CHECK(core::IsValidUtf8(patient.Name));
    FUZZ_CHECK(patient.Name.empty() || TPatient::IsValidName(patient.Name));
    FUZZ_CHECK(patient.Sex >= 0 && patient.Sex <= TPatient::MaxSex);
    FUZZ_CHECK(patient.Height >= 0 && patient.Height <= TPatient::MaxHeight);
    FUZZ_CHECK(patient.Weight >= 0 && patient.Weight <= TPatient::MaxWeight);
    FUZZ_CHECK(std::isfinite(patient.BirthDate));
    int year = 0, month = 0, day = 0;
    FUZZ_CHECK(patient.BirthDate == 0 || core::DecodeDate(patient.BirthDate, year, month, day));
    FUZZ_CHECK(core::IsValidUtf8(journal.MedCard) && core::IsValidUtf8(patient.Policy));

    // Each result line is one line whose length digits count its CP1251 bytes with the CR LF.
    const std::vector<std::string> lines = GdtResultLines(s, patient, journal, s.Path + "/QORKIS.PDF");
    for (const std::string& line : lines) {
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
        const std::string bytes = core::Utf8ToCp1251(line);
        FUZZ_CHECK(bytes.size() >= 7 && digits(std::string_view(bytes).substr(0, 7)));
        FUZZ_CHECK(std::stoul(bytes.substr(0, 3)) == bytes.size() + 2);
    }
}

HOLTER_FUZZ_SEEDS(gdt)
{
    auto request = [](const std::vector<std::pair<const char*, const char*>>& fields) {
        std::string text;
        for (const auto& [field, value] : fields)
            text += GdtAddLine(field, value) + "\r\n";
        const std::string bytes = core::Utf8ToCp1251(text);
        return fuzz::Bytes(bytes.begin(), bytes.end());
    };
    return {
        request({ { "8000", "6302" }, { "8315", "HLT_QOR" }, { "8316", "KIS_HOST" }, { "9218", "02.00" },
            { "3000", "A-1042" }, { "3101", "Иванов" }, { "3102", "Иван" }, { "3100", "Петрович" },
            { "3103", "31121975" }, { "3105", "7701 123456" }, { "3110", "1" }, { "3622", "178" }, { "3623", "82" },
            { "8402", "ALLG00" } }),
        request({ { "8000", "6302" }, { "8315", "hlt_qor" }, { "3101", "" }, { "3101", "Petrova" },
            { "3102", "Anna" }, { "3110", "2" }, { "8402", "bdm01 " } }),
        request({ { "8000", "6302" }, { "8315", "HLT_QOR" }, { "3101", "Сидоров" }, { "8402", "EKG04" } }),
    };
}
