/*
 * Checks a wrapper around an EDF/BDF library by writing and reading real files: header fields,
 * samples and annotations must come back right, and bad arguments or damaged files must give error
 * codes. Opening for reading fills a TEdfHeader, whose Handle the later read, seek, annotation and
 * close calls take. Opening for writing returns the handle itself; the signals are then set up,
 * the records written in blocks and the file closed before it is opened for reading. The damage
 * tests take the bytes of a good file, change or cut them and store the result under another name.
 * Parts that need the sample recordings are left out where those are not available.
 */
#include "outside/edf/edflib.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tempfolder.h"
#include "support/scratchfolder.h"
#include "support/testdata.h"

namespace {

// Adds nothing to its base; it gives the tests one suite name and the scratch folder helpers such
// as path, readFile and writeFile.
class EdfLib : public ScratchFolderTest
{
};

// One signal at 10 samples per second over the whole 16-bit range as +-100 units.
void setTenPerSecond(EDF::TEDFLib& lib, int handle)
{
    // Ten samples go into a one-second record, so a block written for this signal must hold
    // exactly ten values.
    lib.edf_set_samplefrequency(handle, 0, 10);
    lib.edf_set_physical_maximum(handle, 0, 100.0);
    lib.edf_set_physical_minimum(handle, 0, -100.0);
    lib.edf_set_digital_maximum(handle, 0, 32767);
    lib.edf_set_digital_minimum(handle, 0, -32768);
}

// A one-signal EDF+ file at 10 samples a second, a record a second: record k holds ten samples
// of `records[k]`. A null `dimension` leaves the signal's physical dimension unset.
void WriteTenPerSecond(
    const std::string& file, const char* label, const char* dimension, const std::vector<std::int16_t>& records)
{
    EDF::TEDFLib lib;
    const int handle = lib.edfopen_file_writeonly(file, EDF::FileTypeEdfPlus, 1);
    // A failed assertion leaves only this helper, not the test that called it, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE to stop there too.
    ASSERT_GE(handle, 0);
    setTenPerSecond(lib, handle);
    lib.edf_set_label(handle, 0, label);
    if (dimension != nullptr)
        lib.edf_set_physical_dimension(handle, 0, dimension);
    for (const std::int16_t value : records) {
        // One call writes one record: with { 7, 7 } the file gets two records, 20 samples, all of
        // them 7.
        std::vector<std::int16_t> samples(10, value);
        ASSERT_EQ(lib.edf_blockwrite_digital_short_samples(handle, samples.data()), 0);
    }
    ASSERT_EQ(lib.edfclose_file(handle), 0);
}

// Walks one known recording through the whole read interface on a single handle. The order
// matters: the position checks rely on the ECG having been read to its end, and the last calls
// rely on the file being closed.
TEST_F(EdfLib, OpensTheGeneratorRecordingWithItsSignals)
{
    if (TestDataPath("").empty())
        GTEST_SKIP() << "HOLTER_TESTDATA not available";
    // The wrapper is declared after the skip, so without the sample data the library is not
    // touched.
    EDF::TEDFLib lib;
    ASSERT_TRUE(lib.Loaded());
    EDF::TEdfHeader h;
    const std::string file = TestDataPath("edf/test_generator_2.edf");
    // The open answers only 0 or -1 here; on failure FileType holds the library's error code,
    // which is why it is printed.
    ASSERT_EQ(lib.edfopen_file_readonly(file, h, EDF::ReadAnnotations), 0) << h.FileType;
    EXPECT_EQ(h.FileType, EDF::FileTypeEdfPlus);
    EXPECT_EQ(h.Signals, 11);
    ASSERT_EQ(h.Signal.size(), 11u);
    EXPECT_EQ(h.DataRecords, 600);
    EXPECT_EQ(h.DataRecordDuration, EDF::TimeUnitsPerSecond);
    EXPECT_EQ(h.FileDuration, 600 * EDF::TimeUnitsPerSecond);
    EXPECT_EQ(h.StartDay, 10);
    EXPECT_EQ(h.StartMonth, 12);
    EXPECT_EQ(h.StartYear, 2009);
    EXPECT_EQ(h.StartHour, 12);
    EXPECT_EQ(h.StartMinute, 44);
    EXPECT_EQ(h.StartSecond, 2);
    EXPECT_TRUE(h.Patient.empty()); // an EDF+ file keeps its patient in the EDF+ fields

    // Stays -1 if no label matches, so the assertion below stops the test before ecg is used as a
    // signal index.
    int ecg = -1;
    for (int i = 0; i < h.Signals; ++i)
        if (h.Signal[static_cast<std::size_t>(i)].Label == "ECG")
            ecg = i;
    ASSERT_EQ(ecg, 3);
    const EDF::TEdfSignal& s = h.Signal[3];
    EXPECT_EQ(s.SamplesPerRecord, 200);
    // 600 records of 200 samples each.
    EXPECT_EQ(s.SamplesInFile, 120000);
    EXPECT_EQ(s.PhysicalDimension, "uV");
    EXPECT_GT(s.DigitalMax, s.DigitalMin);

    // The samples in one-second blocks; their 16-bit sum and first value are those the WFDB copy
    // of this recording records for its ECG signal (checksum 21000, initial value 0).
    std::vector<std::int32_t> block(200);
    std::int64_t sum = 0;
    std::int64_t samples = 0;
    // A value that differs from the expected 0, so a loop that reads nothing cannot pass the check
    // of the first sample.
    std::int32_t first = 12345;
    for (;;) {
        // Each call goes on from where the last one stopped. A full read takes 600 blocks of 200
        // and one more call that answers 0, the end; a negative answer would be an error and fails
        // the test instead of ending the loop.
        const int n = lib.edfread_digital_samples(h.Handle, ecg, 200, block.data());
        ASSERT_GE(n, 0);
        if (n == 0)
            break;
        if (samples == 0)
            first = block[0];
        for (int k = 0; k < n; ++k)
            sum += block[static_cast<std::size_t>(k)];
        samples += n;
        EXPECT_EQ(lib.edftell(h.Handle, ecg), samples);
    }
    EXPECT_EQ(samples, 120000);
    EXPECT_EQ(first, 0);
    // Keeps the low 16 bits of the sum and reads them as signed, as a WFDB checksum is kept: a sum
    // of 86536 is 65536 + 21000 and gives 21000.
    EXPECT_EQ(static_cast<std::int16_t>(sum & 0xFFFF), 21000);
    // Each signal has its own read position.
    EXPECT_EQ(lib.edftell(h.Handle, 0), 0);
    // The position stands at 120000 here, so the answer 10 shows that a last argument of 0 counts
    // from the start of the signal, not from the current position.
    EXPECT_EQ(lib.edfseek(h.Handle, ecg, 10, 0), 10);
    lib.edfrewind(h.Handle, ecg);
    EXPECT_EQ(lib.edftell(h.Handle, ecg), 0);

    // Its annotations, read at open.
    ASSERT_GE(h.Annotations, 1);
    EDF::TEdfAnnotation a;
    ASSERT_EQ(lib.edf_get_annotation(h.Handle, 0, a), 0);
    EXPECT_EQ(a.Onset, 0);
    EXPECT_EQ(a.Text, "RECORD START");
    // Valid indexes run from 0 to Annotations - 1, so the count itself is the first one refused.
    EXPECT_EQ(lib.edf_get_annotation(h.Handle, static_cast<int>(h.Annotations), a), -1);
    EXPECT_EQ(lib.edf_get_annotation(h.Handle, -1, a), -1);

    // Bad arguments answer -1 and read nothing.
    EXPECT_EQ(lib.edfread_digital_samples(h.Handle, 11, 10, block.data()), -1);
    EXPECT_EQ(lib.edfread_digital_samples(h.Handle, -1, 10, block.data()), -1);
    EXPECT_EQ(lib.edfread_digital_samples(h.Handle, 0, -5, block.data()), -1);
    EXPECT_EQ(lib.edfread_digital_samples(h.Handle, 0, 10, nullptr), -1);
    EXPECT_EQ(lib.edfread_digital_samples(h.Handle + 1, 0, 10, block.data()), -1);
    EXPECT_EQ(lib.edftell(h.Handle + 1, 0), -1);

    EXPECT_EQ(lib.edfclose_file(h.Handle), 0);
    // Closing ends the handle's life: a second close and a read through it are refused.
    EXPECT_EQ(lib.edfclose_file(h.Handle), -1);
    EXPECT_EQ(lib.edfread_digital_samples(h.Handle, ecg, 200, block.data()), -1);
}

// Holds for any recording put in the folder, since it compares each file only with its own header
// and not with fixed figures.
TEST_F(EdfLib, EveryOtherSampleFileOpensAndReadsToItsEnd)
{
    if (TestDataPath("").empty())
        GTEST_SKIP() << "HOLTER_TESTDATA not available";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TestDataPath("edf"))) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".edf" && ext != ".bdf")
            continue;
        SCOPED_TRACE(entry.path().string());
        // Counted so that an empty folder, in which the loop would check nothing, fails at the
        // end.
        ++files;
        // Declared inside the loop, so its destructor runs after each file, before the next one is
        // opened.
        EDF::TEDFLib lib;
        EDF::TEdfHeader h;
        ASSERT_EQ(lib.edfopen_file_readonly(entry.path().string(), h, EDF::ReadAnnotations), 0) << h.FileType;
        EXPECT_EQ(h.FileType, ext == ".bdf" ? EDF::FileTypeBdfPlus : EDF::FileTypeEdfPlus);
        std::vector<std::int32_t> block(4096);
        for (int i = 0; i < h.Signals; ++i) {
            std::int64_t total = 0;
            // Stops at the end and on an error alike; an error part way leaves the total short of
            // the header's count and is caught there.
            for (int n; (n = lib.edfread_digital_samples(h.Handle, i, 4096, block.data())) > 0;)
                total += n;
            EXPECT_EQ(total, h.Signal[static_cast<std::size_t>(i)].SamplesInFile);
        }
        for (std::int64_t k = 0; k < h.Annotations; ++k) {
            EDF::TEdfAnnotation a;
            EXPECT_EQ(lib.edf_get_annotation(h.Handle, static_cast<int>(k), a), 0);
        }
        // Left open on purpose: the wrapper closes it.
    }
    EXPECT_GE(files, 6);
    // Nothing was left open: every file opens again.
    EDF::TEDFLib again;
    EDF::TEdfHeader h;
    EXPECT_EQ(again.edfopen_file_readonly(TestDataPath("edf/test_edfann.edf"), h, EDF::DoNotReadAnnotations), 0);
    EXPECT_EQ(h.Signals, 0); // annotations only
}

// Writes six one-second records of three signals, then reads them with a second wrapper. The
// writer's own block ends first, so the reader works on a closed, complete file.
TEST_F(EdfLib, ABdfPlusFileWrittenThroughTheLibraryReadsBack)
{
    const std::string file = path("written.bdf");
    constexpr int Rate = 250;
    constexpr int Seconds = 6;
    constexpr int Channels = 3;
    {
        EDF::TEDFLib lib;
        const int handle = lib.edfopen_file_writeonly(file, EDF::FileTypeBdfPlus, Channels);
        ASSERT_GE(handle, 0);
        const char* labels[Channels] = { "ECG1", "ECG2", "Pace" };
        for (int i = 0; i < Channels; ++i) {
            EXPECT_EQ(lib.edf_set_samplefrequency(handle, i, Rate), 0);
            EXPECT_EQ(lib.edf_set_physical_maximum(handle, i, 5120.0), 0);
            EXPECT_EQ(lib.edf_set_physical_minimum(handle, i, -5120.0), 0);
            // The full signed 24-bit range of a BDF sample, against the 16 bits of EDF.
            EXPECT_EQ(lib.edf_set_digital_maximum(handle, i, 8388607), 0);
            EXPECT_EQ(lib.edf_set_digital_minimum(handle, i, -8388608), 0);
            EXPECT_EQ(lib.edf_set_label(handle, i, labels[i]), 0);
            EXPECT_EQ(lib.edf_set_physical_dimension(handle, i, "mkV"), 0);
        }
        // The header settings all come before the first block, as the library takes them only
        // until samples are written.
        EXPECT_EQ(lib.edf_set_startdatetime(handle, 2024, 3, 15, 8, 30, 5), 0);
        EXPECT_EQ(lib.edf_set_patientname(handle, "Ivanov Ivan Ivanovich"), 0);
        EXPECT_EQ(lib.edf_set_patientcode(handle, "A-17"), 0);
        EXPECT_EQ(lib.edf_set_gender(handle, 1), 0);
        EXPECT_EQ(lib.edf_set_birthdate(handle, 1951, 8, 2), 0);
        EXPECT_EQ(lib.edf_set_equipment(handle, "Holter"), 0);
        // These signals are not counted in the header read back below, where Signals is still
        // three.
        EXPECT_EQ(lib.edf_set_number_of_annotation_signals(handle, 8), 0);
        // One record for all the signals: 750 values, the 250 of the first channel, then those of
        // the second and the third.
        std::vector<std::int32_t> block(Rate * Channels);
        for (int s = 0; s < Seconds; ++s) {
            // Each value tells its sample and channel: second 2, sample 10 of channel 1 gives 510
            // * 1000 * -1 + 1 = -509999, which the reader expects at j = 510. The largest,
            // 1499002, needs more than 16 bits, so a loss of the upper byte would show.
            for (int c = 0; c < Channels; ++c)
                for (int k = 0; k < Rate; ++k)
                    block[static_cast<std::size_t>(c * Rate + k)] = (s * Rate + k) * 1000 * (c == 1 ? -1 : 1) + c;
            ASSERT_EQ(lib.edf_blockwrite_digital_samples(handle, block.data()), 0) << s;
        }
        // Beats one sample apart in units of 100 us (4 ms at 250 per second).
        EXPECT_EQ(lib.edfwrite_annotation_latin1(handle, 1234 * 40, -1, "V"), 0);
        EXPECT_EQ(lib.edfwrite_annotation_utf8(handle, 250 * 40, -1, "N"), 0);
        EXPECT_EQ(lib.edfwrite_annotation_latin1(handle, 500 * 40, -1, "QRS"), 0);
        EXPECT_EQ(lib.edfclose_file(handle), 0);
    }

    EDF::TEDFLib lib;
    EDF::TEdfHeader h;
    ASSERT_EQ(lib.edfopen_file_readonly(file, h, EDF::ReadAnnotations), 0) << h.FileType;
    EXPECT_EQ(h.FileType, EDF::FileTypeBdfPlus);
    ASSERT_EQ(h.Signals, Channels);
    EXPECT_EQ(h.Signal[0].Label, "ECG1");
    EXPECT_EQ(h.Signal[1].Label, "ECG2");
    EXPECT_EQ(h.Signal[2].Label, "Pace");
    EXPECT_EQ(h.Signal[0].PhysicalDimension, "mkV");
    EXPECT_EQ(h.Signal[0].DigitalMax, 8388607);
    EXPECT_DOUBLE_EQ(h.Signal[0].PhysicalMax, 5120.0);
    EXPECT_EQ(h.Signal[0].SamplesInFile, Rate * Seconds);
    EXPECT_EQ(h.DataRecords, Seconds);
    EXPECT_EQ(h.StartYear, 2024);
    EXPECT_EQ(h.StartSecond, 5);
    EXPECT_EQ(h.PatientName, "Ivanov Ivan Ivanovich");
    EXPECT_EQ(h.PatientCode, "A-17");
    EXPECT_EQ(h.Gender, "Male");
    EXPECT_EQ(h.Equipment, "Holter");
    for (int c = 0; c < Channels; ++c) {
        // Room for ten samples more than the signal has: asking for 1510 must answer 1500, a short
        // read at the end and not an error.
        std::vector<std::int32_t> all(Rate * Seconds + 10);
        ASSERT_EQ(lib.edfread_digital_samples(h.Handle, c, static_cast<int>(all.size()), all.data()), Rate * Seconds);
        for (int j = 0; j < Rate * Seconds; ++j)
            ASSERT_EQ(all[static_cast<std::size_t>(j)], j * 1000 * (c == 1 ? -1 : 1) + c) << c << " " << j;
    }
    ASSERT_EQ(h.Annotations, 3);
    // Annotations come back with their onsets in units of 100 ns.
    std::vector<std::pair<std::int64_t, std::string>> notes;
    for (int k = 0; k < 3; ++k) {
        EDF::TEdfAnnotation a;
        ASSERT_EQ(lib.edf_get_annotation(h.Handle, k, a), 0);
        notes.emplace_back(a.Onset, a.Text);
    }
    // Sorted by onset so that the checks do not depend on the order in which the library hands the
    // annotations out.
    std::sort(notes.begin(), notes.end());
    // 100 us is 1000 units of 100 ns, hence the further factor: 250 * 40 * 1000 = 10,000,000
    // units, one second.
    EXPECT_EQ(notes[0], std::make_pair(std::int64_t { 250 * 40 * 1000 }, std::string("N")));
    EXPECT_EQ(notes[1], std::make_pair(std::int64_t { 500 * 40 * 1000 }, std::string("QRS")));
    EXPECT_EQ(notes[2], std::make_pair(std::int64_t { 1234 * 40 * 1000 }, std::string("V")));
}

// Files of the private temporary folder whose names start with "edf".
int privateCopies()
{
    // The folder belongs to the whole process and may hold such files already, so callers compare
    // the count with one taken before the open instead of expecting a fixed number.
    int n = 0;
    // A search from position 0 backwards can match only at the very start, which makes rfind a
    // test for the prefix.
    for (const auto& e : std::filesystem::directory_iterator(core::ProcessTempFolder().Path()))
        n += e.path().filename().string().rfind("edf", 0) == 0 ? 1 : 0;
    return n;
}

TEST_F(EdfLib, BytesOutsideAsciiInHeaderTextsAreTolerated)
{
    const std::string file = path("unit.edf");
    ASSERT_NO_FATAL_FAILURE(WriteTenPerSecond(file, "Temp", "xC", { 7, 7 }));
    std::vector<uint8_t> bytes = readFile(file);
    // Two signals in the header (the data signal and the annotation signal): the data signal's
    // physical dimension starts at 256 + 16 x 2 + 80 x 2.
    ASSERT_EQ(bytes[448], 'x');
    bytes[448] = 0xB0; // "°C" in Latin-1
    writeFile("degree.edf", bytes);
    const int before = privateCopies();
    {
        EDF::TEDFLib lib;
        EDF::TEdfHeader h;
        ASSERT_EQ(lib.edfopen_file_readonly(path("degree.edf"), h, EDF::ReadAnnotations), 0) << h.FileType;
        ASSERT_EQ(h.Signals, 1);
        EXPECT_EQ(h.Signal[0].PhysicalDimension, "?C");
        // Longer than the signal, so the answer 20 shows that both records are read and v[19] is
        // the last sample.
        std::vector<std::int32_t> v(30);
        EXPECT_EQ(lib.edfread_digital_samples(h.Handle, 0, 30, v.data()), 20);
        EXPECT_EQ(v[19], 7);
        EXPECT_EQ(privateCopies(), before + 1);
        EXPECT_EQ(lib.edfclose_file(h.Handle), 0);
        EXPECT_EQ(privateCopies(), before);
        // Left open, the copy goes with the wrapper.
        ASSERT_EQ(lib.edfopen_file_readonly(path("degree.edf"), h, EDF::ReadAnnotations), 0);
        EXPECT_EQ(privateCopies(), before + 1);
    }
    EXPECT_EQ(privateCopies(), before);

    // The same byte in a number keeps the file refused, and leaves no copy behind.
    bytes = readFile(file);
    // Taken from the untouched file again, so this byte is the only damage and the refusal cannot
    // come from the unit.
    bytes[236] = 0xB2; // the data-record count
    writeFile("number.edf", bytes);
    EDF::TEDFLib lib;
    EDF::TEdfHeader h;
    EXPECT_EQ(lib.edfopen_file_readonly(path("number.edf"), h, EDF::ReadAnnotations), -1);
    EXPECT_EQ(h.FileType, -3);
    EXPECT_EQ(privateCopies(), before);
}

// A file that holds fewer data records than its header counts (a recording cut short) opens
// from a private copy with its whole records; the header says how many are missing, and the copy
// goes when the file is closed. Less than one whole record stays refused.
TEST_F(EdfLib, TruncatedFileOpensWithItsWholeRecords)
{
    const std::string file = path("whole.edf");
    ASSERT_NO_FATAL_FAILURE(WriteTenPerSecond(file, "ECG", nullptr, { 0, 1, 2, 3, 4, 5 }));
    const std::vector<uint8_t> bytes = readFile(file);
    // The main header and one block of 256 bytes for each of the two signals, data and
    // annotations. What follows is six records of equal size.
    const std::size_t header = 256 * 3;
    const std::size_t record = (bytes.size() - header) / 6;
    struct Case
    {
        std::size_t Size;
        std::int64_t Records;
    };
    // One byte short loses the sixth record and leaves 5; a cut halfway through the third leaves
    // 2; exactly one record is still enough, and one byte less leaves none.
    for (const Case& c : { Case { bytes.size() - 1, 5 }, Case { header + 2 * record + record / 2, 2 },
             Case { header + record, 1 }, Case { header + record - 1, 0 } }) {
        SCOPED_TRACE(c.Size);
        writeFile("cut.edf", std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(c.Size)));
        const int before = privateCopies();
        EDF::TEDFLib lib;
        EDF::TEdfHeader h;
        // With no whole record there is nothing to open: the call fails and must not leave a copy
        // in the temporary folder.
        if (c.Records == 0) {
            EXPECT_EQ(lib.edfopen_file_readonly(path("cut.edf"), h, EDF::ReadAnnotations), -1);
            EXPECT_EQ(h.FileType, -3);
            EXPECT_EQ(privateCopies(), before);
            continue;
        }
        ASSERT_EQ(lib.edfopen_file_readonly(path("cut.edf"), h, EDF::ReadAnnotations), 0) << h.FileType;
        EXPECT_EQ(h.DataRecords, c.Records);
        EXPECT_EQ(h.MissingDataRecords, 6 - c.Records);
        EXPECT_EQ(h.FileDuration, c.Records * EDF::TimeUnitsPerSecond);
        std::vector<std::int32_t> v(100);
        ASSERT_EQ(lib.edfread_digital_samples(h.Handle, 0, 100, v.data()), c.Records * 10);
        // Record k holds the value k, so the last sample names the last record kept: with 2
        // records, v[19] is 1.
        EXPECT_EQ(v[static_cast<std::size_t>(c.Records * 10 - 1)], c.Records - 1);
        EXPECT_EQ(privateCopies(), before + 1);
        EXPECT_EQ(lib.edfclose_file(h.Handle), 0);
        EXPECT_EQ(privateCopies(), before);
    }
    // The whole file needs no copy and misses nothing.
    EDF::TEDFLib lib;
    EDF::TEdfHeader h;
    ASSERT_EQ(lib.edfopen_file_readonly(file, h, EDF::ReadAnnotations), 0);
    EXPECT_EQ(h.MissingDataRecords, 0);
    EXPECT_EQ(h.DataRecords, 6);
}

// On failure FileType carries the library's negative code in place of a file type. Exact codes are
// checked only for a missing file and a bad mode; for damaged contents a negative one is enough.
TEST_F(EdfLib, DamagedFilesFailWithTheLibraryCode)
{
    EDF::TEDFLib lib;
    EDF::TEdfHeader h;
    EXPECT_EQ(lib.edfopen_file_readonly(path("absent.edf"), h, EDF::DoNotReadAnnotations), -1);
    EXPECT_EQ(h.FileType, -2);
    EXPECT_TRUE(h.Signal.empty());
    // The file is missing here as well, yet the code is that of the bad annotation mode, so the
    // mode is checked before the file.
    EXPECT_EQ(lib.edfopen_file_readonly(path("absent.edf"), h, 7), -1);
    EXPECT_EQ(h.FileType, -11);

    writeFile("junk.edf", PatternBytes(5000, 3));
    EXPECT_EQ(lib.edfopen_file_readonly(path("junk.edf"), h, EDF::DoNotReadAnnotations), -1);
    EXPECT_LT(h.FileType, 0);
    writeFile("empty.edf", std::vector<uint8_t> {});
    EXPECT_EQ(lib.edfopen_file_readonly(path("empty.edf"), h, EDF::DoNotReadAnnotations), -1);
    EXPECT_LT(h.FileType, 0);

    // Returns instead of skipping, since the checks above have already run and their result should
    // count.
    if (TestDataPath("").empty())
        return;
    const std::vector<uint8_t> good = readFile(TestDataPath("edf/test_generator_2.edf"));
    // Guards the cuts and patches below, which index into the file up to this size.
    ASSERT_GT(good.size(), 3072u);
    struct Case
    {
        std::string Name;
        std::vector<uint8_t> Bytes;
    };
    std::vector<Case> cases;
    // Cut inside the header and inside the signal headers (a file cut inside its data records
    // opens with its whole records: TruncatedFileOpensWithItsWholeRecords).
    for (std::size_t cut : { std::size_t { 100 }, std::size_t { 256 }, std::size_t { 1000 }, std::size_t { 3072 } })
        cases.push_back(
            { "cut" + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)) });
    // Header fields that lie: header size, signal count (a record count beyond the data reads
    // as a file cut short).
    auto patched = [&](std::size_t at, const std::string& field) {
        // Works on a copy, so each case carries one fault only. The field texts are padded with
        // spaces to the full width of the field, 8 characters at 184 and 4 at 252, so no old
        // digits remain behind them.
        std::vector<uint8_t> b = good;
        for (std::size_t i = 0; i < field.size(); ++i)
            b[at + i] = static_cast<uint8_t>(field[i]);
        return b;
    };
    cases.push_back({ "headersize", patched(184, "99999999") });
    cases.push_back({ "signals", patched(252, "99  ") });
    cases.push_back({ "nosignals", patched(252, "0   ") });
    cases.push_back({ "negative", patched(252, "-3  ") });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        writeFile(c.Name + ".edf", c.Bytes);
        // A new wrapper and header for each case, so no state or code left by one failure can pass
        // for the result of the next.
        EDF::TEDFLib one;
        EDF::TEdfHeader hh;
        EXPECT_EQ(one.edfopen_file_readonly(path(c.Name + ".edf"), hh, EDF::ReadAnnotations), -1);
        EXPECT_LT(hh.FileType, 0);
    }
}

} // namespace
