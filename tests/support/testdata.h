#pragma once

#include <string>

// The public annotated recordings (MIT-BIH, WFDB and EDF samples) that some tests read in
// place. They live in the folder HOLTER_TESTDATA names, else in ../shared/testdata beside the
// checkout.

// A file of the recordings: the folder above plus `relative`; empty when no folder is known or
// the folder does not hold the recordings (CheckTestData), so that a test can skip.
std::string TestDataPath(const std::string& relative);

namespace testsupport {

// What the run does about the folder of the recordings.
struct TestDataCheck
{
    bool Present = false; // the folder holds the recordings
    bool Fails = false; // missing under CI: the run fails
    std::string Message; // missing: names the folder and how to set it; empty when present
};

// The verdict on `folder` (the recordings' README.txt, mitdb/RECORDS, wfdb and edf/README.txt);
// `ci` is the CI variable's "true".
TestDataCheck CheckTestData(const std::string& folder, bool ci);

// The verdict on the folder this run uses, under the run's CI variable.
TestDataCheck CheckTestData();

// Run by the test programs' main before the tests: HOLTER_TESTDATA names the folder beside the
// checkout when it is unset (also outside CTest), and each skipped test is followed by the
// message of CheckTestData() when the recordings are missing.
void PrepareTestData();

} // namespace testsupport
