#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/fileutils.h"

// Which file a name led to when the study opened it; unknown when Inode is 0.
struct TFileIdentity
{
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    bool Known() const { return Inode != 0; }
};

// Done (Error 0), or why not.
struct TFileResult
{
    int Error = 0;
    bool AtSource = false; // a copy's source could not be read, not its target written
    explicit operator bool() const { return Error == 0; }
};

// A failed result with the reason `error`; FileErrorUnknown when that is 0.
TFileResult FileFailure(int error);

// The file operations of the study's savers and exporters, as one seam: the program uses the real
// file system (SystemStudyFileOps), tests derive from it to fail or "kill" a chosen step. Every
// operation that changes the file system is one call here, so a test can stop the save between
// any two of them.
//
// Contract of the system implementation:
// - Copy writes the target under a temporary name in its own folder and renames it into place
//   when complete (CopyFileWithProgress); a failed or cancelled copy leaves nothing under the
//   target's name that was not there. The copy keeps the source's access and modification times
//   (Linux has no settable creation time). `head`, when not empty, is written before the source's
//   bytes and `limit` (when not negative) bounds how many bytes of the source are copied.
// - WriteFile replaces the file with the bytes through a temporary name and a rename.
// - WriteHead writes bytes at offset 0 of an existing regular file, in place (never creating it,
//   never through a symbolic link, never into a file of more than one name: a study file that is
//   a link, or a hard link, may lead into another study).
// - Every replacement is a rename, which replaces a link itself and never writes where it leads.
// - Link makes `alias` a second name of `existing` (a hard link), or a complete copy where the
//   file system has no hard links; an older `alias` is replaced in one rename, so `existing`
//   never leaves its name.
// - An expected identity given to Copy (of the source) or WriteHead is checked on the descriptor
//   the operation reads or writes: a name that leads to another file by then (one renamed over
//   it) fails with FileErrorReplaced and nothing of that file is copied or written.
// - A folder reached through its descriptor (ReachThrough) is where every operation on a path in it
//   acts (openat, linkat, renameat, unlinkat), wherever that folder has been moved meanwhile, and
//   never in another folder put at its name.
// - Nothing throws. The changing operations return their own reason with their result (an errno
//   value taken at the failing call, or a FileError reason of foundation/fileutils.h), never
//   leave it in errno for a caller to pick up after other calls.
class TStudyFileOps
{
public:
    virtual ~TStudyFileOps() = default;

    virtual bool Exists(const std::string& path);
    // The name itself is a symbolic link (whatever it leads to).
    virtual bool IsLink(const std::string& path);
    // The file has more names than this one (hard links, as an archive or a copy that keeps links
    // leaves them): what is written into it in place shows under every name, perhaps in another
    // study.
    virtual bool HasOtherNames(const std::string& path);
    // Both names lead to one existing file (the same inode, whatever the letter case or links).
    virtual bool SameFile(const std::string& a, const std::string& b);
    virtual std::size_t ReadHead(const std::string& path, std::span<std::uint8_t> dest);
    // The identity the name leads to now; unknown when there is no such file.
    virtual TFileIdentity IdentityOf(const std::string& path);

    virtual TFileResult Copy(const std::string& source, const std::string& target, IProgress* progress,
        std::int32_t operation, std::span<const std::uint8_t> head = {}, std::int64_t limit = -1,
        TFileIdentity expected = {});
    virtual TFileResult WriteFile(const std::string& path, std::span<const std::uint8_t> bytes);
    // `old`, when given, receives the bytes the head replaces, read from the same descriptor
    // before the write; it stays empty when the operation failed before writing anything.
    virtual TFileResult WriteHead(const std::string& path, std::span<const std::uint8_t> bytes,
        TFileIdentity expected = {}, std::vector<std::uint8_t>* old = nullptr);
    virtual TFileResult Link(const std::string& existing, const std::string& alias);
    virtual TFileResult Rename(const std::string& from, const std::string& to);
    virtual TFileResult Remove(const std::string& path);
    // Removes `name` from the folder open as `folder` (a descriptor), wherever that folder has
    // been moved since it was opened.
    virtual TFileResult RemoveIn(int folder, const std::string& name);
    virtual void ClearReadOnly(const std::string& path);
    // True when no file of that name exists, or it is a regular file that its owner may write
    // (a read-only study file, one copied from a CD for instance, is never replaced).
    virtual bool MayReplace(const std::string& path);

    // Access and modification times in nanoseconds since the epoch.
    virtual bool GetTimes(const std::string& path, std::int64_t& accessed, std::int64_t& modified);
    virtual bool SetTimes(const std::string& path, std::int64_t accessed, std::int64_t modified);

    // From now until LetGo(fd), a path whose folder part is `folder` (as written, with its '/')
    // names the file of that name in the folder open as `fd`. The latest folder given wins.
    void ReachThrough(const std::string& folder, int fd);
    void LetGo(int fd);

protected:
    // The clock and file access of the copies; tests may give a faster clock.
    virtual CopyFileAccess& CopyAccess();

private:
    // A path as the *at calls take it: a folder's descriptor (AT_FDCWD for none) and a name.
    struct At
    {
        int Folder;
        std::string Name;
    };
    At at(const std::string& path) const;
    TFileResult copyInto(const std::string& source, const std::string& target, IProgress* progress,
        std::int32_t operation, std::span<const std::uint8_t> head, std::int64_t limit, TFileIdentity expected);

    mutable std::mutex m_reachedMutex;
    std::vector<std::pair<std::string, int>> m_reached; // folder path and its descriptor
};

TStudyFileOps& SystemStudyFileOps();

// A set of files replaced together, so that a study's folder never shows a half-written study:
// each new file is first staged complete under a temporary name beside its target, a file of the
// old set that the new one lacks is marked to go (Drop), then Commit puts the staged files into
// place in the order they were staged (the study file last) and takes the dropped ones away. Any
// file a staged one replaces, and any dropped file, is first given a second name (a hard link):
// the backup name when backups are kept (a dropped file then stays as its backup), else a private
// undo name. The originals are never moved away before that.
//
// When more than one name changes, Commit writes a list of the changes beside the study file
// (".<study file>.commit") once every file is staged and every second name made: that write is
// the moment the new set wins. Before it nothing under a target's name has changed; after it the
// list tells how to finish. An existing study file then leaves its name first and the new one
// takes it last, so a study file in the folder always names files of its own study. A commit
// stopped anywhere (a failed step, a killed process) therefore leaves either the old set whole,
// or a state that RecoverStudyFiles brings forward to the new set whole; the opening of a study
// and the next save run it first. A failed step after the list was written puts the old files
// back (the new ones back to their staged names first, so that a kill during that too is
// finished by RecoverStudyFiles), then removes the list.
//
// Every step is done in one folder, opened at the set's first step (its first staging)
// and reached through its descriptor from then on (TStudyFileOps::ReachThrough): staging, the
// list, the second names, the renames, the removals and the restore after a failure. Before each
// staging and each step of the commit, and once more after it, the folder at its name must still
// be that folder, holding every lock this program holds there (TStudyLock::FolderHoldsLocks):
// else the set fails with FileErrorMoved (ENOENT when nothing is at the name) and is taken back in
// its own folder, wherever that is, and nothing is created, renamed or removed in another folder
// put at its name. A set moved while it tidied up after its commit is whole in its folder but
// reports no success.
class TStudyFileSet
{
public:
    TStudyFileSet(TStudyFileOps& files, bool keepBackups);
    // Removes staged files that were not committed, and undo names after a commit.
    ~TStudyFileSet();
    TStudyFileSet(const TStudyFileSet&) = delete;
    TStudyFileSet& operator=(const TStudyFileSet&) = delete;

    // The temporary name a file for `target` is staged under.
    static std::string StagingName(const std::string& target);
    // The list of changes of a commit whose study file is `studyFile`.
    static std::string CommitListName(const std::string& studyFile);

    // Copies `source` to the staging name of `target` (see TStudyFileOps::Copy); true when the
    // complete copy is staged.
    // `expected`, when known, is the file the study opened as `source`: the copy is made from that
    // file only (TStudyFileOps::Copy).
    bool StageCopy(const std::string& source, const std::string& target, IProgress* progress, std::int32_t operation,
        std::span<const std::uint8_t> head = {}, std::int64_t limit = -1, TFileIdentity expected = {});
    bool StageBytes(const std::string& target, std::span<const std::uint8_t> bytes);
    // The staged file of `target` (to rewrite its head before it takes the name); empty when none.
    std::string Staged(const std::string& target) const;
    bool IsStaged(const std::string& target) const { return !Staged(target).empty(); }
    // The file staged for `target` (device and inode, read in the set's folder right after it was
    // written), which the commit puts under the target's name; unknown when none is staged.
    TFileIdentity StagedIdentity(const std::string& target) const;
    // The set's one folder, open as a descriptor, for a file of `target`'s that a writer of its own
    // makes there (a fragment's cut); -1, the fault noted, when the folder at the target's name is
    // no longer it, as a staging would fail then.
    int HeldFolder(const std::string& target);
    // Writes `head` over the first bytes of the staged file of `target` (its prefix, before it
    // takes the name); false, the fault noted, when there is none or it cannot be written.
    bool WriteStagedHead(const std::string& target, std::span<const std::uint8_t> head);
    // Drops a staged file (it never takes its name).
    void Unstage(const std::string& target);
    // `target`, an existing file of the old set, leaves its name in the commit.
    void Drop(const std::string& target);

    // An action to run once the set is committed (re-opening a copy); dropped when the commit
    // fails.
    void AfterCommit(std::function<void()> action) { m_afterCommit.push_back(std::move(action)); }
    // `head` goes over the first bytes of `path`, a file the set keeps in place (a study saved
    // again), within the commit: after every second name is made and before anything takes a new
    // name, so that a head that cannot be written fails the commit with the old set whole. The
    // old bytes go back when a later step of the commit fails and the old set stays.
    // `expected`, when known, is the file the study opened under that name: the head is written
    // into that file only (the descriptor checked), and a name that leads elsewhere by then fails
    // the commit with FileErrorReplaced. A head that could not be put back leaves the fault's
    // LeftChanged naming its file.
    void RewriteHead(const std::string& path, std::vector<std::uint8_t> head, TFileIdentity expected = {});

    // The file and reason of the last step of the set that failed (a staging, or a step of the
    // commit, named by its target); empty when none did.
    const TWriteFault& Fault() const { return m_fault; }

    // Renames every staged file into place and removes the dropped ones; `studyFile` (when
    // staged) goes last, then the actions run in the order given. False after a failure, with the
    // folder rolled back as described above.
    bool Commit(const std::string& studyFile);
    // Removes every staged file.
    void Discard();

    TStudyFileOps& Files() { return m_files; }

private:
    struct Entry
    {
        std::string Target;
        std::string Staged; // empty for a dropped file
        std::string Alias; // the second name of the replaced file; empty when none
        bool Existed = false;
        bool Placed = false;
        bool Cleared = false; // the old study file, removed ahead of the renames
        TFileIdentity Identity; // of the staged file
    };

    struct HeadRewrite
    {
        std::string Path;
        std::vector<std::uint8_t> Head;
        TFileIdentity Expected;
        std::vector<std::uint8_t> Old; // what the head replaced, once written
    };

    bool placeAll(const std::string& studyFile);
    bool writeHeads();
    void restoreHeads();
    void noteFault(const std::string& target, int error);
    // Opens the folder of `target` as the set's one folder (held until the set ends) and checks it.
    bool openFolder(const std::string& target);
    // The set's folder is still the folder at its name and holds every lock held there; else the
    // fault is noted against `target`.
    bool folderStillOurs(const std::string& target);
    // Removes a staged file, or the list of changes, from the folder it was made in.
    bool removeInFolder(const std::string& path);
    void rollBack();
    void restorePlaced();
    std::string aliasName(const std::string& target) const;
    std::string commitList(const std::string& folder) const;

    TStudyFileOps& m_files;
    bool m_keepBackups;
    bool m_committed = false;
    std::vector<Entry> m_entries;
    std::vector<HeadRewrite> m_heads;
    std::vector<std::function<void()>> m_afterCommit;
    std::string m_folderPath; // as the targets name it, with its '/'
    int m_folder = -1;
    TWriteFault m_fault;
};

// Finishes or undoes a commit of the study `studyFile` (its ".rsh" path) that was stopped: with
// its list of changes the staged files still waiting take their names, the dropped files go and
// the list and the undo names are removed (the new set whole); without a list every staged file
// of the study's name is removed and an undo name goes back to its file only where that file is
// missing, else it is removed (the old set whole). Nothing happens in a folder without such
// files.
void RecoverStudyFiles(const std::string& studyFile, TStudyFileOps& files);
