#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "dvxlink/api/fileutils.h"
#include "platform/core/fileio.h"

// Small pieces shared by the download units of the USB driver: little-endian fields of the
// recorder's answers and the study file written under a temporary name.
namespace DVX::UsbFiles {

inline std::uint16_t get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t get32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16
        | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void put16(std::uint8_t* p, unsigned v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::string withExt(const std::string& path, const char* ext)
{
    return StripFileExt(path) + ext;
}

// A study file written under a temporary name: renamed over the study's name (after the backup
// of an earlier one) only when complete.
struct StudyFile
{
    std::unique_ptr<core::PartFile> part;
    int fd = -1;

    bool Create(const std::string& path, std::span<const std::uint8_t> prefix)
    {
        part = std::make_unique<core::PartFile>(path);
        fd = part->Create();
        if (fd < 0)
            return false;
        if (!prefix.empty() && !core::WriteAll(fd, prefix)) {
            Discard();
            return false;
        }
        return true;
    }
    bool Write(std::span<const std::uint8_t> bytes) { return fd >= 0 && core::WriteAll(fd, bytes); }
    bool Commit()
    {
        if (!part)
            return false;
        BackupExistingFile(part->Target());
        const bool ok = part->Commit(true);
        fd = -1;
        return ok;
    }
    void Discard()
    {
        if (part)
            part->Discard();
        fd = -1;
    }
};

} // namespace DVX::UsbFiles
