#pragma once

// A temporary folder of its own for each test of the signal files, below the working folder.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/tempfolder.h"

class SignalFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(m_folder.Path().empty()); }
    std::string path(const std::string& name) { return m_folder.Path() + "/" + name; }

    core::TempFolder m_folder { std::filesystem::current_path().string() };
};
