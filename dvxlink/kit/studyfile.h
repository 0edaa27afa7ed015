#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "dvxlink/kit/fileutils.h"
#include "core/fileio.h"

// The study files a download writes: the study's name with another extension, and a file written
// under a temporary name.
namespace DVX::StudyFiles {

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

} // namespace DVX::StudyFiles
