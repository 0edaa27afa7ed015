#include "support/testdata.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <utility>

#include <gtest/gtest.h>

#ifndef HOLTER_TESTDATA_DEFAULT
#error "HOLTER_TESTDATA_DEFAULT names the folder of the recordings beside the checkout"
#endif

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// A skipped test is followed by where the recordings are expected, so that whoever runs the
// tests learns which folder to provide instead of only that something was skipped.
class MissingDataNote : public ::testing::EmptyTestEventListener
{
public:
    explicit MissingDataNote(std::string message)
        : m_message(std::move(message))
    {
    }

    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (result.skipped() && std::string(result.message()).find(m_message) == std::string::npos)
            std::cout << "Note: " << m_message << std::endl;
    }

private:
    std::string m_message;
};

} // namespace

std::string TestDataPath(const std::string& relative)
{
    // A folder that lacks the recordings (a clone without the shared folder beside it) counts as
    // none, so that the tests that read them skip instead of failing on a missing file.
    const std::string root = environment("HOLTER_TESTDATA");
    if (root.empty() || !testsupport::CheckTestData(root, false).Present)
        return {};
    return root + "/" + relative;
}

namespace testsupport {

TestDataCheck CheckTestData(const std::string& folder, bool ci)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path root(folder);
    TestDataCheck check;
    check.Present = !folder.empty() && fs::is_regular_file(root / "README.txt", error)
        && fs::is_regular_file(root / "mitdb" / "RECORDS", error) && fs::is_directory(root / "wfdb", error)
        && fs::is_regular_file(root / "edf" / "README.txt", error);
    if (check.Present)
        return check;
    check.Fails = ci;
    const std::string shown = folder.empty() ? std::string("(none)") : fs::absolute(root, error).string();
    check.Message = "the test data folder " + shown
        + " is missing or incomplete: put the public annotated recordings in ../shared/testdata beside the "
          "checkout, or set HOLTER_TESTDATA to their folder";
    if (ci)
        check.Message += " (CI=true: a run without them fails)";
    return check;
}

TestDataCheck CheckTestData()
{
    return CheckTestData(environment("HOLTER_TESTDATA"), environment("CI") == "true");
}

void PrepareTestData()
{
    if (environment("HOLTER_TESTDATA").empty())
        setenv("HOLTER_TESTDATA", HOLTER_TESTDATA_DEFAULT, 1);
    const TestDataCheck check = CheckTestData();
    if (!check.Present)
        ::testing::UnitTest::GetInstance()->listeners().Append(new MissingDataNote(check.Message));
}

} // namespace testsupport
