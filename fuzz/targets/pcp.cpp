// The BP protocol file (".pcp"): read into a protocol image, then imported into the program's study
// through the file opening, as the user's "open" does, alone or with a BP data file (".sig") of the
// same name beside it.
//
// A protocol file is always 1,070,431 bytes, more than a fuzzing input may be, so the input
// describes one:
//   byte 0: bits 0-1 the size (1 one byte short, 2 one byte over, else exact); bit 2 a sound ".sig"
//           lies beside the file;
//   then patches, each a u32 file offset (taken modulo the file's size), a u16 length and that many
//   bytes (fewer when the input ends), laid in order over a file of zeros that opens with the magic.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "abpm/pcpprotocol.h"
#include "foundation/progress.h"
#include "fuzz/bpstudy.h"
#include "fuzz/fuzztarget.h"
#include "core/recordfields.h"
#include "study/import/importhub.h"

namespace {

constexpr uint8_t kShort = 1;
constexpr uint8_t kLong = 2;
constexpr uint8_t kWithSignal = 4;

// Made in one buffer kept for the process: a megabyte taken afresh for every input costs more than
// all the reading.
const fuzz::Bytes& protocolFile(fuzz::Input input)
{
    static fuzz::Bytes file;
    file.assign(TPcpProtocol::FileSize, 0);
    std::copy(TPcpProtocol::Magic.begin(), TPcpProtocol::Magic.end(), file.begin());
    size_t p = 1;
    while (p + 6 <= input.size()) {
        const size_t at = core::GetU32(input, p) % file.size();
        const size_t length = std::min<size_t>({ core::GetU16(input, p + 4), input.size() - p - 6, file.size() - at });
        std::copy_n(input.begin() + ptrdiff_t(p + 6), length, file.begin() + ptrdiff_t(at));
        p += 6 + length;
    }
    const uint8_t size = input.empty() ? 0 : input[0] & 3;
    if (size == kShort)
        file.pop_back();
    else if (size == kLong)
        file.push_back(0);
    return file;
}

// The patches that turn the zero file with the magic into `file`: its runs of non-zero bytes,
// runs closer than eight bytes joined.
fuzz::Bytes patchesOf(uint8_t options, const fuzz::Bytes& file)
{
    fuzz::Bytes input { options };
    size_t i = TPcpProtocol::Magic.size();
    while (i < file.size()) {
        if (file[i] == 0) {
            ++i;
            continue;
        }
        size_t end = i;
        size_t zeros = 0;
        for (size_t k = i; k < file.size() && zeros < 8 && k - i < 0xFFFF; ++k) {
            zeros = file[k] == 0 ? zeros + 1 : 0;
            if (file[k] != 0)
                end = k + 1;
        }
        const size_t at = input.size();
        input.resize(at + 6);
        core::PutU32(input, at, uint32_t(i));
        core::PutU16(input, at + 4, uint16_t(end - i));
        input.insert(input.end(), file.begin() + ptrdiff_t(i), file.begin() + ptrdiff_t(end));
        i = end;
    }
    return input;
}

// A protocol as the monitor's program saves it: patient, journal, sleep, drugs, intervals, three
// measurements with their rows and the doctor's choices, the conclusion.
fuzz::Bytes soundProtocol()
{
    using fuzzbp::BpRecord;
    TPcpProtocol p;
    p.SetText(TPcpProtocol::Surname, "Белова");
    p.SetText(TPcpProtocol::FirstName, "Анна");
    p.SetText(TPcpProtocol::Patronymic, "Сергеевна");
    p.SetU8(TPcpProtocol::SexOffset, 2);
    p.SetF64(TPcpProtocol::BirthDateOffset, core::EncodeDate(1961, 4, 12));
    p.SetU16(TPcpProtocol::HeightOffset, 164);
    p.SetU16(TPcpProtocol::WeightOffset, 71);
    p.SetText(TPcpProtocol::Address, "Тверь, ул. Советская, 5");
    p.SetText(TPcpProtocol::PatientId, "000417");
    p.SetText(TPcpProtocol::AttendingDoctor, "Сидоров А.А.");
    p.SetText(TPcpProtocol::MonitorModel, "ПРВ-12");
    p.SetU8(TPcpProtocol::MonitorTypeOffset, 16);
    p.SetText(TPcpProtocol::MonitorSerial, "712-01");
    p.SetF64(TPcpProtocol::StartOffset, core::EncodeDateTime(2024, 3, 5, 8, 0, 0, 0));
    p.SetU16(TPcpProtocol::FirstMeasurementOffset, 540);
    p.SetU8(TPcpProtocol::MeasurementsPresentOffset, 1);
    p.SetU8(TPcpProtocol::CuffArmOffset, 1);
    p.SetU16(TPcpProtocol::SleepStartOffset, 1380);
    p.SetU16(TPcpProtocol::SleepEndOffset, 420);
    p.SetU16(TPcpProtocol::DayIntervalOffset, 15);
    p.SetU16(TPcpProtocol::NightIntervalOffset, 30);
    p.SetU16(TPcpProtocol::AnalysisIntervalsOffset, 600);
    p.SetU16(TPcpProtocol::AnalysisIntervalsOffset + 2, 720);
    p.SetU16(TPcpProtocol::AnalysisIntervalsOffset + 4, 2);
    p.SetText(TPcpTextField { TPcpProtocol::DrugsOffset, 30 }, "Эналаприл");
    p.SetU16(TPcpProtocol::DrugsOffset + 30, 480);
    p.SetF64(TPcpProtocol::DrugsOffset + 32, 10.0);
    p.SetText(TPcpProtocol::Conclusion, "Суточный профиль АД в пределах нормы.");

    TPcpMeasureBlock block = p.MeasureBlock();
    block.Reset();
    block.AddRecord(BpRecord(540, true, 128, 82));
    block.AddRecord(BpRecord(570, false, 134, 86));
    block.AddRecord(BpRecord(1500, true, 118, 74));
    block.BuildRows();
    // The doctor's choices: the second measurement excluded, the third auscultatory, with a comment
    // and reference values.
    constexpr size_t rows = TPcpProtocol::MeasureBlockOffset + TPcpMeasureBlock::RowsOffset;
    constexpr size_t row = TPcpMeasureBlock::RowSize;
    p.SetU8(rows + row + 42, 1);
    p.SetU8(rows + 2 * row + 16, 2);
    p.SetText(TPcpTextField { rows + 2 * row + 43, 30 }, "после нагрузки");
    p.SetU16(rows + 2 * row + 73, 125);
    p.SetU16(rows + 2 * row + 75, 80);
    p.SetU8(rows + 2 * row + 77, 1);
    p.SetU8(TPcpProtocol::MeasureBlockOffset + TPcpMeasureBlock::AutoSwitchOffset, 1);

    // Laid in place: GCC 12 takes an insert after the magic for a copy out of bounds.
    fuzz::Bytes file(TPcpProtocol::MagicSize + p.Bytes().size(), 0);
    std::copy(TPcpProtocol::Magic.begin(), TPcpProtocol::Magic.end(), file.begin());
    std::copy(p.Bytes().begin(), p.Bytes().end(), file.begin() + TPcpProtocol::MagicSize);
    return file;
}

} // namespace

HOLTER_FUZZ_TARGET(pcp)
{
    static const std::string folder = fuzzbp::Folder("pcp");
    static const std::string path = folder + "/protocol.pcp";
    static const std::string signal = folder + "/protocol.sig";
    static const fuzz::Bytes signalBytes = fuzzbp::BpDataFileBytes(
        { fuzzbp::BpRecord(540, true, 126, 80), fuzzbp::BpRecord(600, true, 131, 83) }, { 40, 40 }, 62);

    const fuzz::Bytes& file = protocolFile(input);
    fuzz::ScratchFile("pcp/protocol.pcp", file);
    const bool withSignal = !input.empty() && (input[0] & kWithSignal) != 0;
    if (withSignal) {
        fuzz::ScratchFile("pcp/protocol.sig", signalBytes);
    } else {
        std::error_code ignored;
        std::filesystem::remove(signal, ignored);
    }

    static TPcpProtocol image; // every reading zero-fills it first
    if (image.LoadFromFile(path)) {
        // The image is the file's body, byte for byte.
        FUZZ_CHECK(file.size() == TPcpProtocol::FileSize);
        FUZZ_CHECK(std::memcmp(image.Bytes().data(), file.data() + TPcpProtocol::MagicSize, TPcpProtocol::Size) == 0);
    } else {
        FUZZ_CHECK(fuzzbp::ZeroBetween(image, 0, TPcpProtocol::Size));
    }

    TResearch& study = fuzzbp::Study();
    study.Clear();
    OpenFile(study, path, FileOperationImport);
    fuzzbp::CheckImportOutcome(study);
    // Without a signal beside it, the study's measurements are the protocol's records.
    if (study.LastError == StudyOk && !withSignal)
        FUZZ_CHECK(study.Pressure->Count() <= image.RecordCount());
}

HOLTER_FUZZ_SEEDS(pcp)
{
    const fuzz::Bytes sound = soundProtocol();
    fuzz::Bytes lowerMagic = sound;
    std::transform(lowerMagic.begin(), lowerMagic.begin() + 40, lowerMagic.begin(),
        [](uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c - 'A' + 'a') : c; });
    fuzz::Bytes input = patchesOf(0, sound);
    // The magic patched to lower case, which is the same magic.
    fuzz::Bytes lower = patchesOf(0, sound);
    const size_t at = lower.size();
    lower.resize(at + 6);
    core::PutU32(lower, at, 0);
    core::PutU16(lower, at + 4, 40);
    lower.insert(lower.end(), lowerMagic.begin(), lowerMagic.begin() + 40);
    return { input, patchesOf(kWithSignal, sound), lower };
}
