#pragma once

#include <cstdlib>
#include <string>

// A file of the public annotated recordings the tests read in place (HOLTER_TESTDATA, set by
// CTest); empty when the variable is not set, so that a test can skip.
inline std::string TestDataPath(const std::string& relative)
{
    const char* root = std::getenv("HOLTER_TESTDATA");
    return root == nullptr ? std::string() : std::string(root) + "/" + relative;
}
