// The preparation file ".pre": read by name from the data folder as the receipt from a recorder
// reads it, and recognised as the exit clean-up recognises the files it may delete. What is read
// must write back to the same bytes, so that the study received keeps what was prepared.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzztarget.h"
#include "fuzz/studychecks.h"
#include "core/bytes.h"
#include "study/recordingjournal/journalsettings.h"
#include "study/recordingjournal/prepare.h"

namespace {

constexpr const char* kName = "5-{20250303-1407}";

// The data folder of the run, as the program's settings give it.
void useDataFolder()
{
    static const bool done = [] {
        const std::string folder = fuzz::ScratchSubfolder("pre");
        SetJournalSettingsSource([folder] {
            TJournalSettings s;
            s.DataPath = folder + "/";
            return s;
        });
        return true;
    }();
    (void)done;
}

fuzz::Bytes fileBytes(const TPrepare& p)
{
    fuzz::Bytes out;
    core::ByteWriter w(out);
    p.WriteTo(w);
    return out;
}

} // namespace

HOLTER_FUZZ_TARGET(pre)
{
    useDataFolder();
    const std::string path = fuzz::ScratchFile(std::string("pre/") + kName + ".pre", input);
    FUZZ_CHECK(PreparationFilePath(kName) == path);

    TPrepare prepared;
    const bool read = prepared.LoadFromFile(kName);
    const bool recognised = IsPreparationFile(path);
    // Only a file with the signature is read, and the clean-up takes every such file.
    FUZZ_CHECK(!read || recognised);
    if (!read)
        return;
    fuzz::CheckPatient(prepared.Patient);
    fuzz::CheckJournal(prepared.Journal);

    // Written again and read back, the preparation is the same.
    const fuzz::Bytes once = fileBytes(prepared);
    TPrepare again;
    core::ByteReader in(once);
    FUZZ_CHECK(again.ReadFrom(in));
    FUZZ_CHECK(in.remaining() == 0);
    FUZZ_CHECK(fileBytes(again) == once);
}

HOLTER_FUZZ_SEEDS(pre)
{
    useDataFolder();
    std::vector<fuzz::Bytes> seeds;
    TPrepare p;
    seeds.push_back(fileBytes(p));
    p.Patient.SetName("Иванов Иван Иванович");
    p.Patient.SetSex(2);
    p.Patient.SetHeight(165);
    p.Patient.SetNote("Направлена на исследование");
    p.Journal.Doctor = "Петров П. П.";
    p.Journal.AddDrug(TDrugs { "Аспирин", 1, fuzz::kSoundStart + 0.1 });
    p.Journal.AddSymptom(TSymptom { "Боль", 2, fuzz::kSoundStart + 0.2, 1 });
    p.Journal.AddActivity(TActivity { "Прогулка", fuzz::kSoundStart + 0.3, fuzz::kSoundStart + 0.35, 2 });
    p.Journal.AddInterval(TInterval { 0.9, 0.3, 60 });
    p.Journal.AddLabel(TPatientLabel { "Подъём", 250000 });
    p.Journal.SerialNumber = "A123";
    p.Journal.RecorderWord = 5;
    p.SleepStart = 23.5 / 24;
    p.SleepEnd = 7.25 / 24;
    p.PacingType = -1;
    seeds.push_back(fileBytes(p));
    return seeds;
}
