/*
 * Checks how study UUIDs are made, derived from names and written as DICOM UIDs. Fixed vectors,
 * read from text by a local parser, pin the exact conversions, while fresh random UUIDs are tested
 * only for properties that hold whatever their value: distinctness, repeatability and valid form.
 */
#include "study/research/studyuid.h"

#include <set>

#include <gtest/gtest.h>

namespace {

TStudyUuid Parse(const std::string& text)
{
    TStudyUuid uuid {};
    std::string hex;
    for (const char c : text)
        if (c != '-')
            hex += c;
    // Two hex digits make one byte, in text order: "f81d" gives 0xF8, 0x1D. The text must hold 32
    // digits: with fewer, substr or stoi throws or a byte is misread, and digits past the 32nd are
    // ignored.
    for (std::size_t i = 0; i < uuid.size(); ++i)
        uuid[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(i * 2, 2), nullptr, 16));
    return uuid;
}

// The published values: DICOM's own example of a UUID-derived UID, the largest 128-bit number,
// and the name-based UUID of "python.org" in the DNS name space that RFC 4122's implementations
// agree on.
TEST(StudyUid, UidsAndNameBasedUuidsMatchThePublishedValues)
{
    EXPECT_EQ(
        DicomUidOfUuid(Parse("f81d4fae-7dec-11d0-a765-00a0c91e6bf6")), "2.25.329800735698586629295641978511506172918");
    TStudyUuid all {};
    all.fill(0xFF);
    EXPECT_EQ(DicomUidOfUuid(all), "2.25.340282366920938463463374607431768211455");
    // Zero still needs one digit after the prefix.
    EXPECT_EQ(DicomUidOfUuid(TStudyUuid {}), "2.25.0");
    EXPECT_EQ(NameBasedUuid(Parse("6ba7b810-9dad-11d1-80b4-00c04fd430c8"), "python.org"),
        Parse("886313e1-3b8a-5372-9b90-0c9aee199e5d"));
}

TEST(StudyUid, NewUuidsDifferAndAreRecognisedWhereZerosAreNot)
{
    std::set<TStudyUuid> made;
    for (int i = 0; i < 100; ++i) {
        const TStudyUuid uuid = NewStudyUuid();
        EXPECT_TRUE(IsStudyUuid(uuid));
        made.insert(uuid);
    }
    // The set drops duplicates, so one repeated UUID would leave 99.
    EXPECT_EQ(made.size(), 100u);
    EXPECT_FALSE(IsStudyUuid(TStudyUuid {}));
    EXPECT_TRUE(IsStudyUuid(DerivedStudyUuid("recording")));
    EXPECT_EQ(DerivedStudyUuid("recording"), DerivedStudyUuid("recording"));
    EXPECT_NE(DerivedStudyUuid("recording"), DerivedStudyUuid("recording 2"));
}

TEST(StudyUid, TheStudyAndSeriesUidsAreValidAndDistinct)
{
    const TStudyUuid uuid = NewStudyUuid();
    const std::string study = DicomStudyInstanceUid(uuid);
    const std::string series = DicomReportSeriesUid(uuid);
    EXPECT_NE(study, series);
    // A second call must give the same UID, so nothing random may enter the derivation.
    EXPECT_EQ(series, DicomReportSeriesUid(uuid));
    EXPECT_NE(series, DicomReportSeriesUid(NewStudyUuid()));
    for (const std::string& uid : { study, series }) {
        EXPECT_EQ(uid.rfind("2.25.", 0), 0u) << uid;
        // DICOM allows 64 characters; "2.25." and the 39 digits of the largest 128-bit number take
        // 44.
        EXPECT_LE(uid.size(), 64u) << uid;
        EXPECT_EQ(uid.find_first_not_of("0123456789."), std::string::npos) << uid;
    }
}

} // namespace
