/*
 * Builds the text prefix of a recording from a study and checks it both as named fields and as raw
 * bytes at fixed offsets. BuildStudyPrefix takes its signal figures from the open signal unless
 * the caller passes values of its own. ReadPrefixValues gets such values from an existing file,
 * and RewritePrefix puts a new prefix into that file with the values it is given. The tests follow
 * that path: defaults first, then the longer fields and their limits, then the round trip through
 * files.
 */
#include "study/research/prefixrewrite.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/codepage.h"
#include "study/research/research.h"
#include "study/research/studyfileops.h"
#include "studyfiles_fixture.h"

namespace {

using formats::TStudyFilePrefix;
using studyfilestest::Bytes;
using studyfilestest::kStart;
using studyfilestest::ReadAll;
namespace f = formats::prefixfield;

class PrefixRewriteTest : public ScratchFolderTest
{
protected:
    // A study on a headerless signal of 3 leads at 10 bits, 1000 frames.
    TResearch& study()
    {
        // A second call destroys the previous study, so a reference returned earlier must not be
        // used after it.
        m_study = std::make_unique<TResearch>(env.Defaults, env.Settings, nullptr);
        const std::string raw = writeFile("raw.dat", Bytes(3 * 2 * 1000, 0));
        EXPECT_TRUE(m_study->Signal->OpenRaw(raw, 3, false, 0, 10));
        m_study->Kind = StudyKindChest;
        m_study->StartTime = kStart;
        return *m_study;
    }

    // Slices the stored bytes by offset and length, so padding blanks and embedded NULs take part
    // in the comparison.
    std::string raw(const TStudyFilePrefix& p, std::size_t offset, std::size_t size) const
    {
        return std::string(reinterpret_cast<const char*>(p.Bytes().data()) + offset, size);
    }

    // Declared before the study, so it is destroyed after the study that was built from it.
    recognizetest::Environment env;
    std::unique_ptr<TResearch> m_study;
};

TEST_F(PrefixRewriteTest, DefaultsComeFromTheSignal)
{
    TResearch& s = study();
    s.Patient->SetName("Иванов Иван Иванович");
    s.Patient->SetSex(2);
    const TStudyFilePrefix p = BuildStudyPrefix(s, nullptr, {});
    // The explicit length keeps the closing NUL in the expected string; without it the comparison
    // would stop at 16 characters.
    EXPECT_EQ(raw(p, 0, 17), std::string("QOR Prefix V 3.0\0", 17));
    // Rate, leads and auxiliary channels are right-aligned in four characters each: " 250", "
    // 3", "   0".
    EXPECT_EQ(raw(p, 17, 12), " 250   3   0");
    EXPECT_EQ(p.Text(f::LeadsText), "Отведений-3,разрядов-10");
    EXPECT_EQ(p.Text(f::Surname), "Иванов");
    EXPECT_EQ(p.Text(f::FirstName), "Иван");
    EXPECT_EQ(p.Text(f::Patronymic), "Иванович");
    EXPECT_EQ(p.Bytes()[116], 0xC6); // "Ж"
    EXPECT_EQ(p.Text(f::StartDate), "05.03.2024");
    EXPECT_EQ(p.Text(f::StartTime), "09:15:00");
    EXPECT_EQ(p.Text(f::Duration), " 0:00"); // 4 seconds of signal
    EXPECT_EQ(p.Bytes()[30], 0);
    EXPECT_EQ(p.Bytes()[31], 0);

    // Given values replace the signal's; a one-word name leaves the other name fields empty.
    s.Patient->SetName("Петров");
    PrefixSignalValues v;
    v.Channels = 12;
    v.ChannelsGiven = true;
    v.AdcBits = 16;
    v.AdcBitsGiven = true;
    const TStudyFilePrefix q = BuildStudyPrefix(s, &v, {});
    EXPECT_EQ(raw(q, 17, 12), " 250  12   0");
    // The lead count has two places here: 12 fills both, while the single digit 3 above is
    // preceded by a dash.
    EXPECT_EQ(q.Text(f::LeadsText), "Отведений12,разрядов-16");
    EXPECT_EQ(raw(q, 76, 40), std::string(40, '\0'));
}

TEST_F(PrefixRewriteTest, JournalNoteAndSettingsFields)
{
    TResearch& s = study();
    s.Kind = StudyKindChest | StudyKindOscillometric;
    // Six drugs meet four slots of 20 bytes starting at offset 214, so a fifth would begin at 294,
    // past the last slot.
    for (int i = 0; i < 6; ++i)
        s.Journal->AddDrug(TDrugs { "Препарат" + std::to_string(i), 1, kStart + i * 0.01 });
    s.Journal->SetSiteCode(5);
    s.Journal->AddInterval(TInterval { 10.0 / 24, 11.5 / 24, 20 });
    s.Patient->SetNote(std::string(1000, 'z'));
    s.SleepStart = kStart + 13.0 / 24; // 22:15
    s.SleepEnd = kStart + 22.0 / 24; // 07:15
    const TStudyFilePrefix p = BuildStudyPrefix(s, nullptr, { 2, 3 });
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.Text({ 214 + 20 * static_cast<std::size_t>(i), 20 }), "Препарат" + std::to_string(i));
    EXPECT_EQ(p.Text(f::Identifier), ""); // nothing of the fifth and sixth drug spills over
    EXPECT_EQ(p.Text(f::ChannelSet), "ЭКГ (Груд), АД (Осц)");
    EXPECT_EQ(p.Text(f::Site), "HF");
    EXPECT_EQ(raw(p, 206, 8), "00010000");
    EXPECT_EQ(BuildStudyPrefix(s, nullptr, { 0, 0 }).Text(f::BpSignal), "0101");
    // Day and night mirror the sleep times: the day starts when sleep ends (07:15) and ends when
    // sleep starts (22:15).
    EXPECT_EQ(p.Text(f::DayStart), "07:15:00");
    EXPECT_EQ(p.Text(f::DayEnd), "22:15:00");
    EXPECT_EQ(p.Text(f::NightStart), "22:15:00");
    EXPECT_EQ(p.Text(f::NightEnd), "07:15:00");
    EXPECT_EQ(p.Text(f::Extra1Start), "10:00:00");
    EXPECT_EQ(p.Text(f::Extra1End), "11:30:00");
    EXPECT_EQ(p.Text(f::Extra1Interval), "20");
    EXPECT_EQ(raw(p, 540, 20), std::string(20, '\0'));
    // The stored length is that of the cut note, 460, and not the 1000 characters the patient
    // record holds.
    EXPECT_EQ(p.Text(f::NoteLength), "460");
    EXPECT_EQ(p.RawText(f::Note), std::string(460, 'z'));
}

TEST_F(PrefixRewriteTest, ReadAndRewriteFiles)
{
    TResearch& s = study();
    s.Patient->SetName("Орлова");
    TStudyFileOps& files = SystemStudyFileOps();

    const std::string ecg = path("a.ecg");
    studyfilestest::WriteRecording(ecg, 2, 500);
    PrefixSignalValues v;
    // Impossible numbers and a flag set beforehand show that the call overwrites the values and
    // clears what the prefix does not supply.
    v.Rate = v.Channels = -1;
    v.StartGiven = true;
    ASSERT_TRUE(ReadPrefixValues(ecg, v, files));
    EXPECT_EQ(v.Rate, 250);
    EXPECT_EQ(v.Channels, 2);
    EXPECT_EQ(v.AuxChannels, 0);
    EXPECT_EQ(v.AdcBits, 12);
    EXPECT_TRUE(v.RateGiven && v.ChannelsGiven && v.AuxGiven && v.AdcBitsGiven);
    EXPECT_FALSE(v.StartGiven);

    const Bytes before = ReadAll(ecg);
    // The values just read are passed back in, which keeps the file's 2 channels although the
    // study's own signal has 3 leads.
    EXPECT_TRUE(RewritePrefix(s, ecg, &v, {}, files));
    const Bytes after = ReadAll(ecg);
    // Equal sizes are required before the comparison below, which walks both buffers from byte
    // 1024, where the samples begin.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(std::equal(after.begin() + 1024, after.end(), before.begin() + 1024));
    const TStudyFilePrefix p = TStudyFilePrefix::FromBytes(after);
    EXPECT_EQ(p.Text(f::Surname), "Орлова");
    EXPECT_EQ(raw(p, 17, 12), " 250   2   0");

    // A short file gives no values; a missing one is never created.
    const std::string shortFile = writeFile("short.ecg", Bytes(600, '1'));
    PrefixSignalValues w;
    // Set beforehand so that the failed read has to clear it; 600 bytes end before the 1024-byte
    // prefix does.
    w.RateGiven = true;
    EXPECT_FALSE(ReadPrefixValues(shortFile, w, files));
    EXPECT_FALSE(w.RateGiven || w.ChannelsGiven || w.AuxGiven || w.AdcBitsGiven);
    EXPECT_FALSE(ReadPrefixValues(path("none.ecg"), w, files));
    EXPECT_FALSE(RewritePrefix(s, path("none.ecg"), nullptr, {}, files));
    EXPECT_FALSE(std::filesystem::exists(path("none.ecg")));
}

} // namespace
