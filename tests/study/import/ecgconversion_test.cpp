#include "study/import/ecgconversion.h"

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "import_fixture.h"
#include "core/tempfolder.h"
#include "study/research/research.h"
#include "support/reportrecorder.h"

namespace {

using namespace importtest;

// What the progress window saw.
struct ProgressLog : testsupport::ReportRecorder
{
    std::vector<std::int64_t> Percents;
    std::vector<std::int32_t> Contexts;
    std::size_t CancelAt = 0; // 1-based call that cancels; 0 never

    bool Report(std::int32_t step, std::int64_t done, std::int64_t total) override
    {
        EXPECT_EQ(total, 100);
        Percents.push_back(done);
        Contexts.push_back(step);
        return Percents.size() == CancelAt;
    }
};
ProgressLog g_log;

// Three minutes of a flat two-channel 16-bit signal at 250 per second.
Bytes threeMinutes()
{
    return Bytes(3 * 15000 * 4, 0);
}

TEcgCreatorParams twoChannels()
{
    TEcgCreatorParams p;
    p.Channels = 2;
    p.SourceRate = 250;
    p.SourceBits = 10;
    p.SampleFormat = EcgFormatInt16;
    return p;
}

class EcgConversionTest : public ImportTest
{
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        g_log = {};
    }
};

// Progress is reported after a block once more than 100 ms have passed since the conversion began,
// with the offset of the block's start; a cancel stops the import and leaves no file behind.
TEST_F(EcgConversionTest, ProgressAndCancel)
{
    struct Case
    {
        std::int64_t Step; // ms the clock moves per reading
        std::size_t CancelAt;
        std::vector<std::int64_t> Percents;
        std::int32_t Status;
    };
    const Case cases[] = {
        { 200, 0, { 0, 33, 66 }, 0 },
        { 40, 0, { 66 }, 0 }, // 40, 80 ms after the start: too early
        { 200, 2, { 0, 33 }, -99 },
    };
    const Bytes source = threeMinutes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Step * 10 + static_cast<std::int64_t>(c.CancelAt));
        g_log = {};
        g_log.CancelAt = c.CancelAt;
        const std::set<std::string> before = TemporarySignalFiles();
        std::int64_t now = 0;
        TResearch& s = fresh();
        s.SetProgress(&g_log);
        ImportConvertedSignal(s, source, twoChannels(), 15000, 4, [&] {
            const std::int64_t t = now;
            now += c.Step;
            return t;
        });
        EXPECT_EQ(s.LastError, c.Status);
        EXPECT_EQ(g_log.Percents, c.Percents);
        EXPECT_EQ(g_log.Contexts, std::vector<std::int32_t>(c.Percents.size(), 4));
        if (c.Status == 0) {
            EXPECT_TRUE(s.Loaded);
            EXPECT_EQ(s.Signal->SampleCount, 45000);
            const std::string file = s.Signal->FileName;
            EXPECT_TRUE(s.IsTemporaryFile(file));
            s.Clear();
            EXPECT_FALSE(std::filesystem::exists(file));
        } else {
            EXPECT_FALSE(s.Loaded);
        }
        EXPECT_EQ(TemporarySignalFiles(), before);
    }
}

// A loaded study is replaced: the import clears it, and the new signal is still the one marked
// for deletion (a mark made before the clearing would be lost with it).
TEST_F(EcgConversionTest, ReplacesALoadedStudy)
{
    TResearch& s = fresh();
    ImportConvertedSignal(s, threeMinutes(), twoChannels(), 15000, 4);
    ASSERT_EQ(s.LastError, 0);
    const std::string first = s.Signal->FileName;
    ImportConvertedSignal(s, threeMinutes(), twoChannels(), 15000, 4);
    ASSERT_EQ(s.LastError, 0);
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_NE(s.Signal->FileName, first);
    EXPECT_TRUE(s.IsTemporaryFile(s.Signal->FileName));

    // A sample format the writer does not know: nothing can be created.
    TEcgCreatorParams bad = twoChannels();
    bad.SampleFormat = 311;
    const std::set<std::string> before = TemporarySignalFiles();
    TResearch& t = fresh();
    ImportConvertedSignal(t, threeMinutes(), bad, 15000, 4);
    EXPECT_EQ(t.LastError, -5);
    EXPECT_EQ(TemporarySignalFiles(), before);
}

} // namespace
