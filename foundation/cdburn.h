#pragma once

#include <string>

#include "core/xorriso.h"

// CD writing through a staging folder, the Linux counterpart of the shell's CD burning: the files
// to write are copied into the burning area (a folder of the user's), and BurnStagedFiles writes
// what the area holds to the first optical drive with xorriso, as a new session. Without an
// optical drive that can write CDs, or without xorriso, every query answers false and the caller
// takes its other path.
//
// A path "on a CD" is one below the mount point of a mounted optical drive, or one below the
// device path of the recorder drive itself ("/dev/sr0/...", the root a staged path is mapped to
// while the blank disc is not mounted), or, while writing is available, one in the burning area.
// The root that makes it so is the path's "drive part" (CdPathRoot).
//
// User-interface thread; BurnStagedFiles runs in place and reports through its progress.

struct CdWriterConfig
{
    std::string DrivesInfoPath = "/proc/sys/dev/cdrom/info";
    std::string MountsPath = "/proc/self/mounts";
    // The burning area; empty: the program data folder's "Burn/" below the user's data folder.
    std::string BurnAreaFolder;
    std::string Program = "xorriso";
};

class TCdWriter
{
public:
    explicit TCdWriter(CdWriterConfig config = {});

    // The burning area with a trailing "/", created when missing; empty when there is none.
    void GetBurnAreaFolder(std::string& folder) const;
    std::string BurnAreaFolder() const;

    // xorriso is there, the first optical drive can write CDs, and there is a burning area.
    bool HasCdRecorder() const;

    // The root that makes the path a CD path (with its trailing "/"), or empty.
    std::string CdPathRoot(const std::string& path) const;
    bool IsCdPath(const std::string& path) const { return !CdPathRoot(path).empty(); }

    // A path in the burning area becomes the same path below the recorder drive's root (its mount
    // point when a disc is mounted, else its device path); the folder holding the file is removed
    // first when it is empty. Only a path that begins with the burning area is mapped (a path that
    // merely contains it elsewhere stays as it is); so does every path while writing is not
    // available.
    void MapBurnAreaPath(std::string& path) const;

    // Writes the staged files to the first optical drive; true when they were written. The staged
    // files are then removed from the area (the disc holds them now); after a failure they stay.
    // `progress` (may be null) gets the writing stages as core::XorrisoRunner::Burn reports them;
    // a report that answers true cancels.
    bool BurnStagedFiles(IProgress* progress = nullptr);
    bool IsBurning() const { return m_burning; }
    // The outcome of the last BurnStagedFiles (Failed before the first).
    core::BurnResult LastBurnResult() const { return m_lastResult; }

    // The first optical drive ("/dev/sr0"), writable or not; empty when there is none.
    std::string FirstDrive() const;

private:
    std::string recorderRoot() const;

    CdWriterConfig m_config;
    bool m_burning = false;
    core::BurnResult m_lastResult = core::BurnResult::Failed;
};

// The program's writer over the real system, and the Part's free functions on it.
TCdWriter& ProcessCdWriter();
void GetBurnAreaFolder(std::string& folder);
bool HasCdRecorder();
bool IsCdPath(const std::string& path);
void MapBurnAreaPath(std::string& path);
bool BurnStagedFiles();
bool IsBurning();
