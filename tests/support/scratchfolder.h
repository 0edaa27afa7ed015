#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// A folder of its own for each test, below the test's working folder, removed afterwards; the
// data files the tests read are built in code and written into it.
class ScratchFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::absolute(std::filesystem::path("scratch") / info->test_suite_name() / info->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    std::string writeFile(const std::string& name, std::span<const uint8_t> bytes) const
    {
        const std::string p = path(name);
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(out.good()) << p;
        return p;
    }

    static std::vector<uint8_t> readFile(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path m_dir;
};

// Bytes of a stored record, poked at the offsets of its layout.
class ByteImage
{
public:
    explicit ByteImage(std::size_t size)
        : m_bytes(size, 0)
    {
    }

    void u8(std::size_t at, uint8_t v) { m_bytes.at(at) = v; }
    void i32(std::size_t at, int32_t v)
    {
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            m_bytes.at(at + static_cast<std::size_t>(i)) = static_cast<uint8_t>(u >> (8 * i));
    }
    void f32(std::size_t at, float v)
    {
        uint32_t u = 0;
        std::memcpy(&u, &v, 4);
        i32(at, static_cast<int32_t>(u));
    }
    void f64(std::size_t at, double v)
    {
        uint64_t u = 0;
        std::memcpy(&u, &v, 8);
        i32(at, static_cast<int32_t>(static_cast<uint32_t>(u)));
        i32(at + 4, static_cast<int32_t>(static_cast<uint32_t>(u >> 32)));
    }
    void bytes(std::size_t at, const std::string& raw)
    {
        for (std::size_t i = 0; i < raw.size(); ++i)
            m_bytes.at(at + i) = static_cast<uint8_t>(raw[i]);
    }

    const std::vector<uint8_t>& data() const { return m_bytes; }
    std::vector<uint8_t>& data() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Deterministic filler bytes, so that every byte of a record differs from its neighbours.
inline std::vector<uint8_t> PatternBytes(std::size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    return bytes;
}

// The offset of the first byte where two buffers differ, or -1 (sizes must match).
inline long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size())
        return 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return static_cast<long>(i);
    }
    return -1;
}
