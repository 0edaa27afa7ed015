#include "study/research/edfexport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "../import/import_fixture.h"
#include "formats/violate.h"
#include "foundation/fileutils.h"
#include "foundation/textutils.h"
#include "outside/edf/edflib.h"
#include "core/datetime.h"
#include "study/import/edfimport.h"
#include "study/import/importhub.h"
#include "study/import/wfdbimport.h"
#include "study/research/research.h"
#include "study/research/studyexport.h"
#include "support/testdata.h"

namespace {

using namespace importtest;

constexpr std::int32_t kExportToFile = 1;

// The signal's value as the program reads it: upright around the file's rest value (a 16-bit
// file holds unsigned codes).
int upright(const TEcgSource& s, std::int64_t sample, int channel)
{
    const std::int16_t raw = s.Data[sample * s.Channels + channel];
    const int stored = s.AdcBits >= 16 ? static_cast<std::uint16_t>(raw) : raw;
    return (1 << (s.AdcBits - 1)) - stored;
}

// A sawtooth around the rest value, different in every channel.
int testValue(std::int64_t i, int channel)
{
    return static_cast<int>((i * 7 + channel * 13) % 401) - 200;
}

class EdfExportTest : public ImportTest
{
protected:
    // A loaded study of `frames` frames: two leads and a pacemaker channel of `bits` ADC bits.
    TResearch& study(int bits, std::int64_t frames)
    {
        formats::StudyPrefixContent c = SignalPrefix(3, 1);
        c.AdcBits = bits;
        Bytes bytes = PrefixBytes(c);
        const int rest = 1 << (bits - 1);
        for (std::int64_t i = 0; i < frames; ++i)
            for (int ch = 0; ch < 3; ++ch) {
                const int stored = ch == 2 ? rest : rest - testValue(i, ch);
                bytes.push_back(static_cast<std::uint8_t>(stored & 0xFF));
                bytes.push_back(static_cast<std::uint8_t>((stored >> 8) & 0xFF));
            }
        TResearch& s = fresh();
        ImportEcgSet(s, writeFile("source" + std::to_string(bits) + ".ecg", bytes), nullptr);
        EXPECT_EQ(s.LastError, 0);
        EXPECT_EQ(s.Signal->AdcBits, bits);
        return s;
    }

    static void addBeats(TResearch& s, const std::vector<std::pair<std::int32_t, char>>& beats)
    {
        for (const auto& [position, cls] : beats) {
            TComplex c;
            c.Position = position;
            c.Class = cls;
            s.Results->AppendComplex(c);
        }
        s.Results->EnsureSorted();
    }
};

TEST_F(EdfExportTest, HeaderRecordsAndAnnotations)
{
    TResearch& s = study(12, 2625); // 10.5 seconds
    s.Patient->SetSex(2);
    s.Patient->BirthDate = core::EncodeDate(1971, 4, 12);
    s.Journal->Identifier = "ID-77";
    addBeats(s, { { 100, 'N' }, { 1234, 'V' } });
    const std::string file = path("study.edf");
    s.SaveAs(file, kExportToFile, false);
    ASSERT_EQ(s.LastError, 0);

    EDF::TEDFLib lib;
    EDF::TEdfHeader h;
    ASSERT_EQ(lib.edfopen_file_readonly(file, h, EDF::ReadAnnotations), 0);
    EXPECT_EQ(h.FileType, EDF::FileTypeEdfPlus);
    EXPECT_EQ(h.DataRecords, 10); // the last half second is not written
    EXPECT_EQ(h.DataRecordDuration, EDF::TimeUnitsPerSecond);
    ASSERT_EQ(h.Signals, 3);
    const char* labels[] = { "ECG1", "ECG2", "Pace" };
    for (int i = 0; i < 3; ++i) {
        const EDF::TEdfSignal& sig = h.Signal[static_cast<std::size_t>(i)];
        EXPECT_EQ(sig.Label, labels[i]);
        EXPECT_EQ(sig.SamplesPerRecord, 250);
        EXPECT_EQ(sig.DigitalMax, 2047);
        EXPECT_EQ(sig.DigitalMin, -2047);
        EXPECT_EQ(sig.PhysicalMax, 5120.0);
        EXPECT_EQ(sig.PhysicalMin, -5120.0);
        EXPECT_EQ(sig.PhysicalDimension, "uV");
    }
    EXPECT_EQ(h.Gender, "Female");
    EXPECT_EQ(h.PatientCode, "ID-77");
    EXPECT_EQ(h.StartYear, 2024);
    EXPECT_EQ(h.StartHour, 9);
    EXPECT_EQ(h.StartMinute, 15);
    ASSERT_EQ(h.Annotations, 2);
    EDF::TEdfAnnotation a;
    ASSERT_EQ(lib.edf_get_annotation(h.Handle, 1, a), 0);
    EXPECT_EQ(a.Text, "V");
    EXPECT_EQ(a.Onset, 49360LL * 1000); // 4.936 s
    // Sample l of second 3 of lead 2: g - stored = the upright value less one.
    std::vector<std::int32_t> samples(1000);
    ASSERT_EQ(lib.edfread_digital_samples(h.Handle, 1, 1000, samples.data()), 1000);
    EXPECT_EQ(samples[777], testValue(777, 1) - 1);
    EXPECT_EQ(lib.edfclose_file(h.Handle), 0);
}

// The header as other readers take it: every signal in "uV" (the EDF+ text for microvolts) and
// the patient and recording fields as EDF+ subfields, separated by single blanks, blanks inside a
// subfield written as "_", "X" for an unknown one, printable ASCII only (Cyrillic transliterated).
TEST_F(EdfExportTest, HeaderBytesFollowTheEdfPlusRules)
{
    TResearch& s = study(12, 1000);
    s.Patient->SetSex(2);
    s.Patient->BirthDate = core::EncodeDate(1971, 4, 12);
    s.Patient->SetNote("жалобы на перебои\r\nночью");
    s.Journal->Identifier = "ИД 77";
    const std::string file = path("rules.edf");
    ExportEdf(s, file, kExportToFile, false);
    ASSERT_EQ(s.LastError, 0);
    const Bytes bytes = readFile(file);
    ASSERT_GE(bytes.size(), 256u * 4);
    const std::string header(bytes.begin(), bytes.begin() + 256 * 4);
    for (const char c : header)
        EXPECT_TRUE(c >= 32 && c <= 126) << static_cast<int>(static_cast<unsigned char>(c));

    auto subfields = [](std::string field) {
        while (!field.empty() && field.back() == ' ')
            field.pop_back();
        std::vector<std::string> parts;
        for (std::size_t from = 0;;) {
            const std::size_t to = field.find(' ', from);
            parts.push_back(field.substr(from, to == std::string::npos ? std::string::npos : to - from));
            if (to == std::string::npos)
                return parts;
            from = to + 1;
        }
    };
    auto underscored = [](std::string text) {
        std::replace(text.begin(), text.end(), ' ', '_');
        return text;
    };
    const std::vector<std::string> patient = subfields(header.substr(8, 80));
    ASSERT_GE(patient.size(), 5u) << header.substr(8, 80);
    EXPECT_EQ(patient[0], underscored(CyrillicToLatin("ИД 77")));
    EXPECT_EQ(patient[1], "F");
    EXPECT_EQ(patient[2], "12-APR-1971");
    EXPECT_EQ(patient[3], underscored(CyrillicToLatin(s.Patient->Name)));
    EXPECT_EQ(patient[4], underscored(CyrillicToLatin("жалобы на перебои__ночью")));
    for (const std::string& part : patient)
        EXPECT_FALSE(part.empty()) << header.substr(8, 80);

    const std::vector<std::string> recording = subfields(header.substr(88, 80));
    ASSERT_GE(recording.size(), 5u) << header.substr(88, 80);
    EXPECT_EQ(recording[0], "Startdate");
    EXPECT_EQ(recording[1], "05-MAR-2024");
    EXPECT_EQ(recording[2], "X"); // no administration code
    EXPECT_EQ(recording[3], "X"); // no technician
    EXPECT_EQ(recording[4], underscored(CyrillicToLatin(s.Journal->GetDeviceName())).substr(0, recording[4].size()));
    for (const std::string& part : recording)
        EXPECT_FALSE(part.empty()) << header.substr(88, 80);

    const int signals = 4; // 3 channels and the annotations
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(header.substr(256 + signals * 96 + i * 8, 8), "uV      ") << i;
}

TEST_F(EdfExportTest, RoundTripKeepsLeadsAndBeats)
{
    for (const int bits : { 10, 12, 16 }) {
        TResearch& s = study(bits, 2625);
        addBeats(s, { { 100, 'N' }, { 1234, 'V' }, { 1500, 'A' }, { 2000, 'P' }, { 2400, 'U' }, { 2550, 'N' } });
        // A folder each: files of one patient side by side would be offered as fragments.
        std::filesystem::create_directories(path(std::to_string(bits)));
        const std::string file = path(std::to_string(bits) + "/trip.edf");
        ExportEdf(s, file, kExportToFile, false);
        ASSERT_EQ(s.LastError, 0) << bits;

        TResearch& back = fresh();
        ImportEdf(back, file, 4, ".edf");
        ASSERT_EQ(back.LastError, 0) << bits;
        const TEcgSource& a = *s.Signal;
        const TEcgSource& b = *back.Signal;
        ASSERT_EQ(b.SampleCount, 2500) << bits;
        EXPECT_EQ(b.Channels, 3) << bits;
        EXPECT_EQ(b.AuxChannels, 1) << bits;
        // Compared in the coarser of the two files' units.
        double worst = 0;
        for (std::int64_t i = 0; i < b.SampleCount; ++i)
            for (int ch = 0; ch < 2; ++ch) {
                const double original = upright(a, i, ch);
                const double imported = upright(b, i, ch);
                const double diff = bits <= b.AdcBits ? imported / (1 << (b.AdcBits - bits)) - original
                                                      : imported - original / (1 << (bits - b.AdcBits));
                worst = std::max(worst, std::fabs(diff));
            }
        EXPECT_LE(worst, 2.0) << bits;

        // The import takes every label back (the artefact written as "|", the paced beat as "/");
        // the beat past the last whole second lies past the signal.
        std::vector<std::pair<std::int32_t, char>> beats;
        for (std::int32_t i = 0; i < back.Results->Complexes.Count(); ++i)
            beats.emplace_back(back.Results->Complexes[i]->Position, back.Results->Complexes[i]->Class);
        const std::vector<std::pair<std::int32_t, char>> expected
            = { { 100, 'N' }, { 1234, 'V' }, { 1500, 'A' }, { 2000, 'P' }, { 2400, 'U' } };
        EXPECT_EQ(beats, expected) << bits;
        EXPECT_EQ(back.Patient->Name, s.Patient->Name) << bits;
        EXPECT_EQ(back.Patient->Sex, s.Patient->Sex) << bits;
        EXPECT_EQ(back.StartTime, s.StartTime) << bits;
    }
}

// The annotations of each data record, annotation signal by annotation signal (the signals
// labelled "EDF Annotations", in signal order), as a reader of the bytes finds them: the TALs'
// texts ("+4.936\x14V"), the time-keeping TAL of the first signal included.
std::vector<std::vector<std::vector<std::string>>> RecordTals(const Bytes& file)
{
    auto field
        = [&](std::size_t at, std::size_t size) { return std::string(file.begin() + at, file.begin() + at + size); };
    const auto signals = static_cast<std::size_t>(std::stoll(field(252, 4)));
    const auto records = std::stoll(field(236, 8));
    const std::size_t header = 256 * (signals + 1);
    std::vector<std::size_t> sizes;
    std::vector<bool> annotation;
    std::size_t recordBytes = 0;
    for (std::size_t i = 0; i < signals; ++i) {
        annotation.push_back(field(256 + i * 16, 16) == "EDF Annotations ");
        sizes.push_back(static_cast<std::size_t>(std::stoll(field(256 + signals * 216 + i * 8, 8))) * 2);
        recordBytes += sizes.back();
    }
    std::vector<std::vector<std::vector<std::string>>> out;
    for (std::int64_t r = 0; r < records; ++r) {
        std::size_t at = header + static_cast<std::size_t>(r) * recordBytes;
        std::vector<std::vector<std::string>> record;
        for (std::size_t i = 0; i < signals; ++i) {
            if (annotation[i]) {
                std::vector<std::string> tals;
                for (std::size_t b = at; b < at + sizes[i] && file[b] != 0;) {
                    std::size_t end = b;
                    while (end < at + sizes[i] && file[end] != 0)
                        ++end;
                    std::string tal(file.begin() + b, file.begin() + end);
                    while (!tal.empty() && tal.back() == '\x14')
                        tal.pop_back();
                    tals.push_back(tal);
                    b = end + 1;
                }
                record.push_back(tals);
            }
            at += sizes[i];
        }
        out.push_back(record);
    }
    return out;
}

struct ReadBeat
{
    double Onset = 0; // seconds
    std::string Text;
    bool operator==(const ReadBeat&) const = default;
};

// The annotations as a reader that takes the last annotation signal alone (WFDB's) gets them:
// record after record, the TALs of that signal that carry an annotation, their onsets in seconds
// from the start of the file.
std::vector<ReadBeat> LastSignalAnnotations(const Bytes& file)
{
    std::vector<ReadBeat> beats;
    for (const auto& record : RecordTals(file)) {
        if (record.empty())
            continue;
        for (const std::string& tal : record.back()) {
            const std::size_t separator = tal.find('\x14');
            if (separator == std::string::npos)
                continue; // time-keeping: no annotation
            beats.push_back({ std::stod(tal.substr(0, separator)), tal.substr(separator + 1) });
        }
    }
    return beats;
}

// The beats of a study as they should arrive: those inside `seconds` of signal, in order.
std::vector<ReadBeat> BeatsWithin(const TResearch& s, double seconds, const std::vector<std::string>& labels = {})
{
    std::vector<ReadBeat> beats;
    for (std::int32_t i = 0; i < s.Results->Complexes.Count(); ++i) {
        const double onset = s.Results->Complexes[i]->Position / 250.0;
        if (onset < seconds)
            beats.push_back({ onset, labels.empty() ? std::string("?") : labels[beats.size()] });
    }
    return beats;
}

// Every reader finds the beats: the time-keeping TAL opens the first annotation signal of each
// record, and the beats stand in the last one (the one single-signal readers such as WFDB's
// take), in the record of their onset, labelled as those readers label beats. A beat in the part
// second after the last whole one has no signal in the file and is not written.
TEST_F(EdfExportTest, BeatsAreInTheLastAnnotationSignalOfTheirRecordWithTheLabelsReadersShare)
{
    TResearch& s = study(12, 3 * 250 + 100); // three whole seconds
    addBeats(s,
        { { 10, 'N' }, { 100, 'N' }, { 200, 'V' }, { 260, 'A' }, { 300, 'P' }, { 400, 'U' }, { 450, 'F' }, { 520, 'N' },
            { 600, 'Z' }, { 749, 'N' }, { 750, 'N' }, { 800, 'N' } });
    s.Results->Violates.Single = { { 100, 100, formats::ViolateSupraventricularExtrasystole },
        { 200, 200, formats::ViolateVentricularExtrasystole }, { 500, 530, formats::ViolateSupraventricularRun } };
    const std::string file = path("labels.edf");
    ExportEdf(s, file, kExportToFile, false);
    ASSERT_EQ(s.LastError, 0);

    const auto records = RecordTals(readFile(file));
    ASSERT_EQ(records.size(), 3u);
    using Tals = std::vector<std::string>;
    const std::vector<Tals> last = {
        { "+0.04\x14N", "+0.4\x14S", "+0.8\x14V" },
        { "+1.04\x14|", "+1.2\x14/", "+1.6\x14Q",
            "+1.8\x14"
            "F" },
        { "+2.08\x14S", "+2.4\x14Q", "+2.996\x14N" },
    };
    for (std::size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        ASSERT_EQ(records[r].size(), 8u);
        EXPECT_EQ(records[r][0], Tals { "+" + std::to_string(r) });
        for (std::size_t signal = 1; signal < 7; ++signal)
            EXPECT_TRUE(records[r][signal].empty()) << signal;
        EXPECT_EQ(records[r][7], last[r]);
    }

    // EDFlib reads them all, in order, and none lies past the file's three seconds.
    EDF::TEDFLib lib;
    EDF::TEdfHeader h;
    ASSERT_EQ(lib.edfopen_file_readonly(file, h, EDF::ReadAnnotations), 0);
    ASSERT_EQ(h.Annotations, 10);
    EDF::TEdfAnnotation a;
    ASSERT_EQ(lib.edf_get_annotation(h.Handle, 9, a), 0);
    EXPECT_EQ(a.Text, "N");
    EXPECT_EQ(a.Onset, 29960000); // 2.996 s in 100 ns
    EXPECT_EQ(lib.edfclose_file(h.Handle), 0);
}

// A normal-shaped beat is written "S" whenever any supraventricular event covers it: the first
// beat of a supraventricular-then-ventricular pair, a beat of a supraventricular run that a later
// ventricular extrasystole starts inside, the normal beats of an ectopic rhythm; never a beat only
// a group event covers, whatever order the events are held in.
TEST_F(EdfExportTest, ABeatThatAnySupraventricularEventCoversIsWrittenS)
{
    TResearch& s = study(12, 5 * 250);
    addBeats(s,
        { { 100, 'N' }, { 160, 'V' }, { 300, 'N' }, { 380, 'N' }, { 500, 'N' }, { 560, 'N' }, { 620, 'N' },
            { 700, 'V' }, { 760, 'N' }, { 900, 'N' } });
    s.Results->Violates.Single = { { 100, 160, formats::ViolateMixedCouplet },
        { 290, 400, formats::ViolateSupraventricularRun }, { 350, 350, formats::ViolateVentricularExtrasystole },
        { 560, 560, formats::ViolateSupraventricularExtrasystole }, { 690, 770, formats::ViolateEctopicRhythm } };
    s.Results->Violates.Group = { { 480, 640, formats::ViolateSupraventricularBigeminy } };
    ExportEdf(s, path("pairs.edf"), kExportToFile, false);
    ASSERT_EQ(s.LastError, 0);
    EXPECT_EQ(LastSignalAnnotations(readFile(path("pairs.edf"))),
        BeatsWithin(s, 5, { "S", "V", "S", "S", "N", "S", "N", "V", "S", "N" }));
}

// A second crowded with beats (more than one annotation signal holds) goes on in the last signal
// of the records after it, before their own beats: a reader of that signal alone gets every beat,
// in order, each at its own onset.
TEST_F(EdfExportTest, ABusySecondGoesOnInTheLastAnnotationSignalOfTheNextRecords)
{
    TResearch& s = study(12, 5 * 250);
    std::vector<std::pair<std::int32_t, char>> beats;
    for (std::int32_t p = 250; p < 500; p += 10)
        beats.emplace_back(p, 'A');
    beats.emplace_back(520, 'N');
    beats.emplace_back(1100, 'V');
    addBeats(s, beats);
    ExportEdf(s, path("busy.edf"), kExportToFile, false);
    ASSERT_EQ(s.LastError, 0);
    const Bytes bytes = readFile(path("busy.edf"));
    std::vector<std::string> labels(25, "|");
    labels.insert(labels.end(), { "N", "V" });
    EXPECT_EQ(LastSignalAnnotations(bytes), BeatsWithin(s, 5, labels));

    const auto records = RecordTals(bytes);
    ASSERT_EQ(records.size(), 5u);
    for (std::size_t r = 0; r < 5; ++r) {
        EXPECT_EQ(records[r][0], std::vector<std::string> { "+" + std::to_string(r) }) << r;
        for (std::size_t signal = 1; signal < 7; ++signal)
            EXPECT_TRUE(records[r][signal].empty()) << r << " " << signal;
    }
    EXPECT_TRUE(records[0][7].empty());
    ASSERT_FALSE(records[2][7].empty()) << "the busy second goes on in the next record";
    EXPECT_EQ(records[2][7].front().substr(0, 3), "+1.");
}

// When the last record cannot hold in its last annotation signal what is still waiting, those
// beats fill its annotation signals in order after the time-keeping TAL, so that readers of every
// signal still get them all, in order.
TEST_F(EdfExportTest, AnOverfullLastRecordFillsItsAnnotationSignalsInOrder)
{
    TResearch& s = study(12, 2 * 250);
    std::vector<std::pair<std::int32_t, char>> beats;
    for (std::int32_t p = 250; p < 500; p += 4)
        beats.emplace_back(p, 'A');
    addBeats(s, beats);
    ExportEdf(s, path("full.edf"), kExportToFile, false);
    ASSERT_EQ(s.LastError, 0);
    const auto records = RecordTals(readFile(path("full.edf")));
    ASSERT_EQ(records.size(), 2u);
    std::vector<std::string> all;
    for (const auto& signal : records[1])
        all.insert(all.end(), signal.begin(), signal.end());
    ASSERT_EQ(all.size(), beats.size() + 1);
    EXPECT_EQ(all.front(), "+1");
    EXPECT_EQ(all[1], "+1\x14|");
    EXPECT_EQ(all.back(), "+1.992\x14|");
    EXPECT_GT(records[1][0].size(), 1u);

    EDF::TEDFLib lib;
    EDF::TEdfHeader h;
    ASSERT_EQ(lib.edfopen_file_readonly(path("full.edf"), h, EDF::ReadAnnotations), 0);
    ASSERT_EQ(h.Annotations, static_cast<std::int64_t>(beats.size()));
    std::int64_t previous = -1;
    for (std::int64_t i = 0; i < h.Annotations; ++i) {
        EDF::TEdfAnnotation a;
        ASSERT_EQ(lib.edf_get_annotation(h.Handle, static_cast<int>(i), a), 0);
        EXPECT_GT(a.Onset, previous) << i;
        previous = a.Onset;
    }
    EXPECT_EQ(lib.edfclose_file(h.Handle), 0);
}

// MIT-BIH record 100 (1,805.56 s, 2,273 beats): a reader of the last annotation signal gets every
// beat of the 1,805 whole seconds the file holds, in order, at its time; EDFlib reads as many.
TEST_F(EdfExportTest, EveryBeatOfAMitBihRecordReachesAReaderOfTheLastAnnotationSignal)
{
    const std::string record = TestDataPath("mitdb/100");
    if (record.empty() || !std::filesystem::exists(record + ".dat"))
        GTEST_SKIP() << "no MIT-BIH records";
    TImportRoutes routes;
    RegisterWfdbImport(routes);
    TResearch& s = fresh();
    ASSERT_TRUE(OpenFile(s, record + ".hea", kProgressImport, routes));
    ASSERT_EQ(s.LastError, 0);
    const std::int64_t seconds = s.Signal->SampleCount / 250;
    ASSERT_EQ(seconds, 1805);
    ASSERT_GT(s.Results->Complexes.Count(), 2000);
    ASSERT_GE(s.Results->Complexes[s.Results->Complexes.Count() - 1]->Position, seconds * 250)
        << "the record's last beat lies in the part second the file does not hold";

    const std::string file = path("100.edf");
    ExportEdf(s, file, kExportToFile, false);
    ASSERT_EQ(s.LastError, 0);
    const std::vector<ReadBeat> read = LastSignalAnnotations(readFile(file));
    const std::vector<ReadBeat> expected = BeatsWithin(s, static_cast<double>(seconds));
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        ASSERT_NEAR(read[i].Onset, expected[i].Onset, 0.001) << i;
        ASSERT_LT(read[i].Onset, static_cast<double>(seconds)) << i;
        ASSERT_TRUE(i == 0 || read[i].Onset >= read[i - 1].Onset) << i;
    }

    EDF::TEDFLib lib;
    EDF::TEdfHeader h;
    ASSERT_EQ(lib.edfopen_file_readonly(file, h, EDF::ReadAnnotations), 0);
    EXPECT_EQ(h.Annotations, static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(h.DataRecords, seconds);
    EXPECT_EQ(lib.edfclose_file(h.Handle), 0);
}

TEST_F(EdfExportTest, FailuresLeaveTheTargetAsItWas)
{
    // Without ECG nothing is written.
    TResearch& empty = fresh();
    ExportEdf(empty, path("none.edf"), kExportToFile, false);
    EXPECT_EQ(empty.LastError, -13);
    EXPECT_FALSE(std::filesystem::exists(path("none.edf")));

    TResearch& s = study(10, 500);
    ExportEdf(s, path("missing/folder.edf"), kExportToFile, false);
    EXPECT_LT(s.LastError, 0);
    EXPECT_NE(s.LastError, -99);
    EXPECT_FALSE(std::filesystem::exists(path("missing")));

    // A target that cannot be replaced (a folder of that name) fails the export after the data
    // were written: nothing under the target changes and no part file is left.
    std::filesystem::create_directories(path("taken.edf"));
    const Bytes old = { 'o', 'l', 'd' };
    writeFile("taken.edf/inside", old);
    ExportEdf(s, path("taken.edf"), kExportToFile, false);
    EXPECT_EQ(s.LastError, -4);
    EXPECT_EQ(readFile(path("taken.edf/inside")), old);
    for (const auto& e : std::filesystem::directory_iterator(m_dir))
        EXPECT_NE(e.path().extension(), ".part") << e.path();
}

TEST_F(EdfExportTest, AReplacedTargetKeepsItsPermissions)
{
    // A patient's file kept private stays private when it is written again.
    TResearch& s = study(10, 500);
    const std::string target = writeFile("private.edf", Bytes { 'o', 'l', 'd' });
    namespace fs = std::filesystem;
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    ExportEdf(s, target, kExportToFile, false);
    ASSERT_EQ(s.LastError, 0);
    EXPECT_NE(readFile(target), (Bytes { 'o', 'l', 'd' }));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(EdfExportTest, BackupOnlyForAnExportToAFile)
{
    TResearch& s = study(10, 500);
    const Bytes old = { 'o', 'l', 'd' };
    for (const std::int32_t mode : { kExportToFile, 3 }) {
        const std::string target = writeFile("backup" + std::to_string(mode) + ".edf", old);
        ExportEdf(s, target, mode, true);
        ASSERT_EQ(s.LastError, 0);
        EXPECT_NE(readFile(target), old);
        const std::string backup = BackupFileName(target);
        EXPECT_EQ(std::filesystem::exists(backup), mode == kExportToFile) << mode;
        if (mode == kExportToFile) {
            EXPECT_EQ(readFile(backup), old);
        }
    }
}

} // namespace
