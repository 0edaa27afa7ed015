#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

// Test programs never read or write the user's settings, whoever starts them (CTest or a shell):
// before the first test the process-wide hive is pointed at a file in a private folder, which is
// removed when the program ends (by the process that made it, not by a forked child).
class ScratchRegistry
{
public:
    ScratchRegistry()
    {
        std::error_code error;
        std::string folder = (std::filesystem::temp_directory_path(error) / "holter-tests-XXXXXX").string();
        if (error || !::mkdtemp(folder.data())) {
            std::fprintf(stderr, "no scratch folder for the settings in %s\n", folder.c_str());
            std::exit(1);
        }
        m_folder = folder;
        ::setenv("HOLTER_REGISTRY", (m_folder + "/settings.reg").c_str(), 1);
    }
    ~ScratchRegistry()
    {
        if (::getpid() == m_owner) {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    }
    ScratchRegistry(const ScratchRegistry&) = delete;
    ScratchRegistry& operator=(const ScratchRegistry&) = delete;

private:
    std::string m_folder;
    pid_t m_owner = ::getpid();
};
