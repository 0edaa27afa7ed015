#pragma once

#include <filesystem>
#include <string>

#include "foundation/appsettings.h"

namespace shelltest {

// The settings' data folder pointed at a folder of the test's own while this lives (written as
// the data path is, with a closing slash), and given back after.
class ScopedDataPath
{
public:
    explicit ScopedDataPath(const std::filesystem::path& folder)
        : m_saved(AppSettings().DataPath)
    {
        AppSettings().DataPath = folder.string() + "/";
    }
    ~ScopedDataPath() { AppSettings().DataPath = m_saved; }
    ScopedDataPath(const ScopedDataPath&) = delete;
    ScopedDataPath& operator=(const ScopedDataPath&) = delete;

private:
    std::string m_saved;
};

// The folder `name` in the working folder, emptied or made.
inline std::filesystem::path FreshFolder(const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::current_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace shelltest
