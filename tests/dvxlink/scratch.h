#pragma once

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>

// A fresh folder for one test under the test's working folder, emptied before use.
inline std::filesystem::path ScratchFolder()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto path = std::filesystem::current_path() / "dvx" / (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// For the child process of a death test: every file takes at most `bytes` (a write past that falls
// short instead of killing the process), then the process ends with 0 when `body` answers true.
[[noreturn]] inline void RunWithFileSizeLimit(rlim_t bytes, const std::function<bool()>& body)
{
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit { bytes, bytes };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::exit(body() ? 0 : 1);
}

// The first byte where two records differ, or -1.
template <class T> int FirstDifferentByte(const T& a, const T& b)
{
    const auto* pa = reinterpret_cast<const std::uint8_t*>(&a);
    const auto* pb = reinterpret_cast<const std::uint8_t*>(&b);
    for (std::size_t i = 0; i < sizeof a; ++i)
        if (pa[i] != pb[i])
            return static_cast<int>(i);
    return -1;
}
