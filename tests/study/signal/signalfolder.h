#pragma once

// A temporary folder of its own for each test of the signal files, below the working folder.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tempfolder.h"

// The whole file's bytes (empty when it cannot be read).
inline std::string ReadSignalFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in the folder, in the order the folder lists them.
inline std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

class SignalFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(m_folder.Path().empty()); }
    std::string path(const std::string& name) { return m_folder.Path() + "/" + name; }

    core::TempFolder m_folder { std::filesystem::current_path().string() };
};
