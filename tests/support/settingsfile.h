#pragma once

#include <memory>
#include <string>

#include "core/registry.h"
#include "foundation/settings.h"
#include "support/scratchfolder.h"

// A settings hive of the test's own, in a file in its scratch folder; it is closed before the
// folder goes, as the program closes it at exit.
class SettingsHiveTest : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        m_file = path("registry.reg");
        m_hive = std::make_unique<core::RegistryHive>(m_file);
    }
    void TearDown() override
    {
        m_hive.reset();
        ScratchFolderTest::TearDown();
    }

    std::string m_file;
    std::unique_ptr<core::RegistryHive> m_hive;
};

// The same with the program's settings store over the hive.
class SettingsFileTest : public SettingsHiveTest
{
protected:
    void SetUp() override
    {
        SettingsHiveTest::SetUp();
        m_store = std::make_unique<TSettingsStore>(*m_hive);
    }
    void TearDown() override
    {
        m_store.reset();
        SettingsHiveTest::TearDown();
    }

    std::unique_ptr<TSettingsStore> m_store;
};
