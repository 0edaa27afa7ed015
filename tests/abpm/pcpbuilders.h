#pragma once

// Builders of BP monitor files for the tests of the protocol image and its readers: ".pcp" files,
// memory dumps of each size and layout kind, and ".rpt"/".xla" texts, written into a private
// folder that is removed with the fixture.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "abpm/bpmdumpreader.h"
#include "abpm/pcpprotocol.h"
#include "core/codepage.h"
#include "core/datetime.h"
#include "core/tempfolder.h"

namespace pcptest {

// A text for reading arbitrary input: `base` + 0..255 * `step` pieces, each one of the fragments
// (`fragmentShare` pieces in 256) or an arbitrary byte.
inline std::string MixedText(
    std::mt19937& random, std::span<const std::string> fragments, int base, int step, int fragmentShare)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::string text;
    const int parts = base + byte(random) * step;
    for (int k = 0; k < parts; ++k) {
        if (byte(random) < fragmentShare)
            text += fragments[static_cast<std::size_t>(byte(random)) % fragments.size()];
        else
            text += static_cast<char>(byte(random));
    }
    return text;
}

// The fixed "now" of every test: 15 June 2025, 12:00.
inline TDateTime TestNow()
{
    return core::EncodeDateTime(2025, 6, 15, 12, 0, 0, 0);
}

inline std::string Bytes866(std::string_view utf8)
{
    return core::Utf8ToCp866(utf8);
}

inline std::string Bytes1251(std::string_view utf8)
{
    return core::Utf8ToCp1251(utf8);
}

class Files
{
public:
    Files()
        : m_folder(std::filesystem::current_path().string())
    {
    }

    std::string Write(const std::string& name, std::string_view bytes)
    {
        const std::string path = m_folder.Path() + "/" + name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        return Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    std::string Folder() { return m_folder.Path(); }

private:
    core::TempFolder m_folder;
};

// Lines joined with CR LF, the monitors' line break.
inline std::string JoinLines(std::initializer_list<std::string> lines, std::string_view eol = "\r\n")
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += eol;
    }
    return text;
}

inline std::string JoinLines(const std::vector<std::string>& lines, std::string_view eol = "\r\n")
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += eol;
    }
    return text;
}

// A little-endian byte buffer with setters at offsets.
class PcpByteImage
{
public:
    explicit PcpByteImage(size_t size, uint8_t fill = 0)
        : m_bytes(size, fill)
    {
    }

    PcpByteImage& U8(size_t at, uint8_t v)
    {
        m_bytes.at(at) = v;
        return *this;
    }
    PcpByteImage& U16(size_t at, uint16_t v)
    {
        U8(at, uint8_t(v));
        return U8(at + 1, uint8_t(v >> 8));
    }
    PcpByteImage& U32(size_t at, uint32_t v)
    {
        U16(at, uint16_t(v));
        return U16(at + 2, uint16_t(v >> 16));
    }
    PcpByteImage& Put(size_t at, std::string_view bytes)
    {
        for (size_t k = 0; k < bytes.size(); ++k)
            U8(at + k, static_cast<uint8_t>(bytes[k]));
        return *this;
    }

    std::vector<uint8_t>& Bytes() { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
};

// A ".pcp" file: the magic, its zero byte, then the given image bytes.
inline std::vector<uint8_t> PcpFileBytes(const TPcpProtocol& image, std::string_view magic = TPcpProtocol::Magic)
{
    std::vector<uint8_t> file(TPcpProtocol::MagicSize, 0);
    std::copy(magic.begin(), magic.begin() + std::min(magic.size(), file.size()), file.begin());
    file.insert(file.end(), image.Bytes().begin(), image.Bytes().end());
    return file;
}

// A dump in the 1,689-byte arrangement (the offsets of TBpmDumpFile), of `size` bytes.
class DumpBuilder
{
public:
    explicit DumpBuilder(size_t size = TBpmDumpFile::ShortSize)
        : m_dump(size)
    {
    }

    DumpBuilder& Start(int year, int month, int day, int hour, int minute)
    {
        m_dump.U16(TBpmDumpFile::StartYear, uint16_t(year))
            .U8(TBpmDumpFile::StartMonth, uint8_t(month))
            .U8(TBpmDumpFile::StartDay, uint8_t(day))
            .U8(TBpmDumpFile::StartHour, uint8_t(hour))
            .U8(TBpmDumpFile::StartMinute, uint8_t(minute));
        return *this;
    }
    DumpBuilder& Count(int n)
    {
        m_dump.U8(TBpmDumpFile::Count, uint8_t(n));
        return *this;
    }
    DumpBuilder& Serial(uint16_t word)
    {
        m_dump.U16(TBpmDumpFile::SerialWord, word);
        return *this;
    }
    DumpBuilder& Name(std::string_view bytes)
    {
        m_dump.Put(TBpmDumpFile::Name, bytes.substr(0, TBpmDumpFile::NameSize));
        return *this;
    }
    // A measurement of the 1,689/30,724-byte record arrangement.
    DumpBuilder& Measurement(
        int i, uint8_t time, uint8_t sbp, uint8_t map, uint8_t dbp, uint8_t pulse, uint8_t code, uint8_t status = 0)
    {
        const size_t at = TBpmDumpFile::Records + TBpmDumpFile::RecordSize * size_t(i);
        m_dump.U8(at + 1, time).U8(at + 2, pulse).U8(at + 3, dbp).U8(at + 4, sbp).U8(at + 5, code).U8(at + 6, map);
        m_dump.U8(StatusOffset(i), status);
        return *this;
    }
    // A measurement of the 1,697-byte record arrangement (no status byte), with its count.
    DumpBuilder& ShiftedMeasurement(
        int i, uint8_t time, uint8_t sbp, uint8_t map, uint8_t dbp, uint8_t pulse, uint8_t code)
    {
        const size_t at = TBpmDumpFile::Records + TBpmDumpFile::RecordSize * size_t(i);
        m_dump.U8(at + 0, dbp).U8(at + 1, sbp).U8(at + 2, code).U8(at + 3, map).U8(at + 5, time).U8(at + 6, pulse);
        return *this;
    }
    DumpBuilder& ShiftedCount(int n)
    {
        m_dump.U8(TBpmDumpFile::ShiftedCount, uint8_t(n));
        return *this;
    }
    static size_t StatusOffset(int i)
    {
        return i < 146 ? TBpmDumpFile::Status + size_t(i)
            : i < 149  ? TBpmDumpFile::StatusLater + size_t(i)
                       : TBpmDumpFile::StatusLast;
    }
    PcpByteImage& Raw() { return m_dump; }

    // The bytes as a file of the built size.
    std::vector<uint8_t>& Bytes() { return m_dump.Bytes(); }

    // The 1,697-byte file whose two moves give this 1,689-byte arrangement; the eight bytes the
    // moves drop are set to 0xEE.
    std::vector<uint8_t> Shifted();

private:
    PcpByteImage m_dump;
};

inline std::vector<uint8_t> DumpBuilder::Shifted()
{
    std::vector<uint8_t> a = m_dump.Bytes();
    a.resize(TBpmDumpFile::ShiftedSize, 0);
    std::vector<uint8_t> f(TBpmDumpFile::ShiftedSize, 0xEE);
    f[0] = 0x55;
    for (size_t k = 0; k < 634; ++k)
        f[k + 1] = a[k];
    for (size_t k = 0; k < 1050; ++k)
        f[643 + k] = a[634 + k];
    for (size_t k = 0; k + 1685 < TBpmDumpFile::ShiftedSize; ++k)
        f[1685 + k] = a[1684 + k];
    return f;
}

// A protocol image on the tests' clock, and a folder for the files it imports.
class ProtocolImageTest : public ::testing::Test
{
protected:
    ProtocolImageTest() { image.SetClock(TestNow); }

    // The measurements' times in the image, in its order.
    std::vector<int32_t> times() const
    {
        std::vector<int32_t> t;
        for (int i = 0; i < image.RecordCount(); ++i)
            t.push_back(image.Record(i).Minutes);
        return t;
    }

    Files files;
    TPcpProtocol image;
};

} // namespace pcptest
