#pragma once

// The main window over a study built in code, with the stand-in plug-ins of tests/fixtures
// (built into <build>/plugins) logging every load and call to a file of the test's own.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDialog>

#include "core/dynlib.h"
#include "core/registry.h"
#include "foundation/settings.h"
#include "shell/appmainwnd.h"
#include "shell/researchcommands.h"
#include "support/studybuilder.h"
#include "quietwindow.h"

namespace plugintest {

namespace fs = std::filesystem;

// The absolute path of a stand-in plug-in.
inline std::string Plugin(const std::string& name)
{
    return (fs::path(core::ProgramFolder()).parent_path() / "plugins" / (name + ".plg")).string();
}

// The lines a stand-in wrote to its log file since the last call; the file goes with them.
inline std::vector<std::string> TakeLines(const fs::path& log)
{
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    in.close();
    fs::remove(log);
    return lines;
}

class PluginFixture : public ::testing::Test
{
protected:
    PluginFixture()
        : m_log(fs::current_path() / "plugin.log")
    {
        fs::remove(m_log);
        ::setenv("HOLTER_FAKE_PLUGIN_LOG", m_log.c_str(), 1);
        for (const char* name :
            { "HOLTER_FAKE_PLUGIN_POSITION", "HOLTER_FAKE_PLUGIN_ENABLED", "HOLTER_FAKE_PLUGIN_THROW_REGISTER" })
            ::unsetenv(name);
        const fs::path settings = fs::current_path() / "plugins.reg";
        fs::remove(settings);
        m_hive = std::make_unique<core::RegistryHive>(settings.string());
        Store = std::make_unique<TSettingsStore>(*m_hive);
    }
    ~PluginFixture() override { ::unsetenv("HOLTER_FAKE_PLUGIN_LOG"); }

    // The lines the plug-ins logged since the last call.
    std::vector<std::string> TakeLog() { return TakeLines(m_log); }

    // Registers the plug-ins in this order, as the set-up dialog would.
    void Register(const std::vector<std::pair<std::string, std::string>>& modulesAndTitles)
    {
        std::vector<TPlugins> plugins;
        for (const auto& [module, title] : modulesAndTitles)
            plugins.push_back({ module, title });
        ASSERT_TRUE(WritePlugins(*Store, plugins));
    }

    // The window over the built study (loaded), or over the study object without a study.
    std::unique_ptr<TAppMainWnd> MakeWindow(bool loaded = true, TAppMainWnd::TPageFactory pageFactory = {})
    {
        if (!loaded)
            Built.Study->Clear();
        TAppMainWnd::TOptions options = QuietWindowOptions(Store.get(), Built.Study.get());
        options.PageFactory = std::move(pageFactory);
        options.ExecModal = [this](QDialog& dialog) { return Answer ? Answer(dialog) : 2; };
        return std::make_unique<TAppMainWnd>(Commands, std::move(options));
    }

    fs::path m_log;
    std::unique_ptr<core::RegistryHive> m_hive;
    std::unique_ptr<TSettingsStore> Store;
    testsupport::BuiltStudy Built;
    TResearchCommands Commands { *Built.Study };
    std::function<int(QDialog&)> Answer;
};

} // namespace plugintest
