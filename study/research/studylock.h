#pragma once

#include <string>

// The mark that one running program has a study open for writing: a hidden ".<study file>.lock"
// beside the study file, locked (flock) for as long as the program keeps the study. The lock goes
// with its holder: a program that ends or crashes leaves nothing that keeps another out, so a
// lock left by a gone owner is taken over at once. The file is removed when released.
//
// A second program that finds the study held opens it for reading only, so that neither saves
// over the other's changes. A lock that cannot be had in a folder that can be written is never
// taken for no lock: the study is then refused for writing as well (Refused), since another
// program may hold it unseen. Nor is a study whose folder this user cannot write taken for one that
// can be saved: it is refused as well (ReadOnlyFolder), whether or not a lock file can be read
// there.
//
// The lock belongs to the file its name led to when it was taken: once the study's folder is moved
// or renamed, or the lock file removed, the name may lead to another program's lock. Intact tells,
// and a release never removes a name that no longer leads to the lock it held.
class TStudyLock
{
public:
    enum class State
    {
        Held, // this program holds the study
        HeldElsewhere, // another running program holds it
        Refused, // the lock cannot be had, or the folder cannot be written (Why says what is wrong)
        Unlocked, // no lock could be made: the study's folder is not there (yet)
    };
    // Why a lock was refused.
    enum class Refusal
    {
        None,
        Link, // the lock's name is a symbolic link
        NotRegular, // the lock's name is a folder, a device, a pipe or a socket
        NoAccess, // the lock file cannot be opened at all (another user's file we may not read)
        ReadOnlyFolder, // the study's folder exists but this user cannot write it (nor save there)
    };

    TStudyLock() = default;
    ~TStudyLock();
    TStudyLock(const TStudyLock&) = delete;
    TStudyLock& operator=(const TStudyLock&) = delete;
    // A lock handed on stays held: the opening that took it gives it to the study it opened.
    TStudyLock(TStudyLock&& other) noexcept;
    TStudyLock& operator=(TStudyLock&& other) noexcept;

    // Takes the lock of `studyFile`, giving up any other one held; the same file again keeps the
    // lock held while it is Intact, else takes it anew. A lock file this program may only read is
    // locked through a read-only descriptor: flock tells held from free all the same.
    State Take(const std::string& studyFile);
    void Release();

    // The study file whose lock is held; empty when none is.
    const std::string& StudyFile() const { return m_studyFile; }
    // A lock is held and its name still leads to the file it locks (the same device and inode):
    // false once the study's folder was moved or renamed, or the lock file removed or replaced.
    bool Intact() const;
    // Why the last Take answered Refused; None after any other answer.
    Refusal Why() const { return m_refusal; }

    // The lock file of a study file.
    static std::string LockFileName(const std::string& studyFile);
    // Whether the folder open as `folderFd` is the folder of every lock this program holds whose
    // lock file the path `folder` names the folder of: each such lock file is found in it under
    // its name (the same device and inode). False once such a folder was moved or renamed, or
    // another folder (a copy with its lock file) put at its name, since the lock was taken; true
    // when this program holds no lock there.
    static bool FolderHoldsLocks(const std::string& folder, int folderFd);
    // The refusal as the user reads it, naming the lock file.
    static std::string RefusalText(Refusal refusal, const std::string& studyFile);

private:
    int m_fd = -1;
    std::string m_studyFile;
    std::string m_lockFile;
    Refusal m_refusal = Refusal::None;
};
