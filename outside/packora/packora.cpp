#include "outside/packora/packora.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/fileio.h"

#define PACKORA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// ---- The file list ----------------------------------------------------------------------------

// Splits the delimited-text list: items separated by ';', an item beginning with a double quote
// runs to its closing quote with inner quotes doubled. Unquoted items are taken whole (blanks
// included), so a plain ";" join of paths reads the same. Empty items are skipped. False on an
// unclosed quote or on text after a closing quote.
bool SplitFileList(const std::string& text, std::vector<std::string>& items)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i <= n) {
        std::string item;
        if (i < n && text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                item += text[i++];
            }
            if (!closed || (i < n && text[i] != ';'))
                return false;
        } else {
            while (i < n && text[i] != ';')
                item += text[i++];
        }
        if (!item.empty())
            items.push_back(std::move(item));
        ++i; // the delimiter, or past the end
    }
    return true;
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---- Progress -----------------------------------------------------------------------------------

struct TProgressState
{
    TPackoraProgress Routine = nullptr;
    void* Context = nullptr;
    std::int64_t Total = 0;
    bool Cancel = false;

    // Reports `done` bytes; true when the routine asked to cancel (now or before).
    bool Report(std::int64_t done)
    {
        if (Routine && !Cancel && Routine(Total, done, 0, 0, 0, 0, nullptr, nullptr, Context) == 1)
            Cancel = true;
        return Cancel;
    }
};

void ZipProgress(zip_t*, double fraction, void* state)
{
    auto* progress = static_cast<TProgressState*>(state);
    if (fraction < 0.0)
        fraction = 0.0;
    if (fraction > 1.0)
        fraction = 1.0;
    progress->Report(static_cast<std::int64_t>(fraction * static_cast<double>(progress->Total)));
}

int ZipCancel(zip_t*, void* state)
{
    return static_cast<TProgressState*>(state)->Cancel ? 1 : 0;
}

bool UsableParameters(const TPackoraParameters* parameters)
{
    return parameters && parameters->Size >= PackoraParametersSize;
}

void* OperationContext(const TPackoraParameters* parameters)
{
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(parameters->Operation));
}

// ---- Creating -----------------------------------------------------------------------------------

// A failed write leaves the system's reason in errno, as the C library's calls do (0 when the
// failure was no call of the system's): a caller can tell a full disk from a damaged source.
void LeaveSystemError(zip_error_t* error)
{
    errno = zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
}

// The folder part of `path` ("." for a bare name) and its last part.
void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    const auto slash = path.find_last_of('/');
    folder = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

int CreateTemporary(int folder, std::string& name);

// The archive libzip writes: a file made under a name of its own in the folder opened, written
// through its descriptor and put in place there by renameat when libzip commits it, so that a
// folder moved meanwhile, and another put at its name, change nothing of what is written where.
// Removed unless committed.
struct TArchiveTarget
{
    int Folder = -1;
    int Fd = -1;
    std::string Temporary;
    std::string Final;
    zip_uint64_t Position = 0;
    zip_uint64_t Size = 0;
    bool Committed = false;
    zip_error_t Error;

    TArchiveTarget() { zip_error_init(&Error); }
    ~TArchiveTarget()
    {
        // The reason of a failure stays what it was for the caller.
        const int why = errno;
        if (Fd >= 0)
            ::close(Fd);
        if (!Committed && !Temporary.empty())
            ::unlinkat(Folder, Temporary.c_str(), 0);
        if (Folder >= 0)
            ::close(Folder);
        zip_error_fini(&Error);
        errno = why;
    }
    TArchiveTarget(const TArchiveTarget&) = delete;
    TArchiveTarget& operator=(const TArchiveTarget&) = delete;

    zip_int64_t fail(int zipError, int systemError)
    {
        zip_error_set(&Error, zipError, systemError);
        return -1;
    }

    zip_int64_t command(void* data, zip_uint64_t length, zip_source_cmd_t cmd)
    {
        switch (cmd) {
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE,
                ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, ZIP_SOURCE_SUPPORTS, -1);
        case ZIP_SOURCE_STAT:
            // A new archive: nothing of an earlier file of the name is read.
            return fail(ZIP_ER_READ, ENOENT);
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&Error, data, length);
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE:
            return 0;
        case ZIP_SOURCE_READ:
        case ZIP_SOURCE_SEEK:
        case ZIP_SOURCE_TELL:
            return 0;
        case ZIP_SOURCE_BEGIN_WRITE:
            if (::ftruncate(Fd, 0) != 0)
                return fail(ZIP_ER_WRITE, errno);
            Position = Size = 0;
            return 0;
        case ZIP_SOURCE_WRITE: {
            errno = 0;
            if (!core::WriteAllAt(Fd, { static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length) },
                    static_cast<std::int64_t>(Position)))
                return fail(ZIP_ER_WRITE, errno != 0 ? errno : ENOSPC);
            Position += length;
            Size = std::max(Size, Position);
            return static_cast<zip_int64_t>(length);
        }
        case ZIP_SOURCE_SEEK_WRITE: {
            const zip_int64_t at = zip_source_seek_compute_offset(Position, Size, data, length, &Error);
            if (at < 0)
                return -1;
            Position = static_cast<zip_uint64_t>(at);
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE:
            return static_cast<zip_int64_t>(Position);
        case ZIP_SOURCE_COMMIT_WRITE:
            // The data reach the disk before the name points at them.
            if (::fsync(Fd) != 0)
                return fail(ZIP_ER_WRITE, errno);
            if (::renameat(Folder, Temporary.c_str(), Folder, Final.c_str()) != 0)
                return fail(ZIP_ER_RENAME, errno);
            Committed = true;
            ::fsync(Folder);
            return 0;
        default:
            return fail(ZIP_ER_OPNOTSUPP, 0);
        }
    }

    static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd)
    {
        return static_cast<TArchiveTarget*>(state)->command(data, length, cmd);
    }
};

std::int32_t CreateArchive(const char* zipPath, const char* fileList, const TPackoraParameters* parameters)
{
    if (!zipPath || !*zipPath || !fileList || !UsableParameters(parameters))
        return PackoraBadArguments;
    std::vector<std::string> files;
    if (!SplitFileList(fileList, files) || files.empty())
        return PackoraBadArguments;

    TProgressState progress;
    progress.Routine = parameters->Progress;
    progress.Context = OperationContext(parameters);
    std::set<std::string> names;
    for (const auto& file : files) {
        const std::string name = BaseName(file);
        // Opened as every read of a file from outside is: a FIFO at the name is refused at once.
        const core::RegularFile source(file);
        if (name.empty() || !names.insert(name).second || !source.IsOpen())
            return PackoraBadSource;
        progress.Total += static_cast<std::int64_t>(source.Size());
    }
    if (progress.Report(0))
        return PackoraCancelled;

    std::string folderPath;
    TArchiveTarget target;
    SplitPath(zipPath, folderPath, target.Final);
    // The folder is opened once: a folder that is not there is the reason (ENOENT) only then.
    target.Folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (target.Folder < 0 || target.Final.empty() || target.Final == "." || target.Final == "..") {
        errno = target.Folder < 0 ? errno : EISDIR;
        return PackoraWriteFailed;
    }
    target.Fd = CreateTemporary(target.Folder, target.Temporary);
    if (target.Fd < 0)
        return PackoraWriteFailed;

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* written = zip_source_function_create(&TArchiveTarget::Callback, &target, &error);
    zip_t* archive = written ? zip_open_from_source(written, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
    if (!archive) {
        if (written)
            zip_source_free(written);
        LeaveSystemError(&error);
        zip_error_fini(&error);
        return PackoraWriteFailed;
    }
    zip_error_fini(&error);
    const std::uint32_t level = parameters->Compression > 9 ? 9 : parameters->Compression;
    for (const auto& file : files) {
        zip_source_t* source = zip_source_file(archive, file.c_str(), 0, -1);
        if (!source) {
            zip_discard(archive);
            return PackoraBadSource;
        }
        const zip_int64_t index = zip_file_add(archive, BaseName(file).c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return PackoraWriteFailed;
        }
        const zip_int32_t method = level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, level) != 0) {
            zip_discard(archive);
            return PackoraWriteFailed;
        }
    }
    zip_register_progress_callback_with_state(archive, 0.001, ZipProgress, nullptr, &progress);
    zip_register_cancel_callback_with_state(archive, ZipCancel, nullptr, &progress);
    if (zip_close(archive) != 0) {
        const bool cancelled = progress.Cancel || zip_error_code_zip(zip_get_error(archive)) == ZIP_ER_CANCELLED;
        zip_error_t failed;
        zip_error_init(&failed);
        zip_error_set(
            &failed, zip_error_code_zip(zip_get_error(archive)), zip_error_code_system(zip_get_error(archive)));
        zip_discard(archive);
        LeaveSystemError(&failed);
        zip_error_fini(&failed);
        return cancelled ? PackoraCancelled : PackoraWriteFailed;
    }
    return PackoraOk;
}

// ---- Reading ------------------------------------------------------------------------------------

struct TArchive
{
    zip_t* Handle = nullptr;
    ~TArchive()
    {
        if (Handle)
            zip_discard(Handle);
    }
};

bool OpenForReading(const char* zipPath, TArchive& archive)
{
    if (!zipPath || !*zipPath)
        return false;
    int error = 0;
    archive.Handle = zip_open(zipPath, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    return archive.Handle != nullptr;
}

// A name that, joined to a folder, names a file directly inside it.
bool PlainFileName(const char* name)
{
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    for (const char* p = name; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

// Directory and link entries made on Unix carry their file type in the external attributes.
bool PlainFileEntry(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    if (system != ZIP_OPSYS_UNIX)
        return true;
    const zip_uint32_t type = (attributes >> 16) & S_IFMT;
    return type == 0 || type == S_IFREG;
}

struct TTempFile
{
    std::string Name; // inside the target folder
    std::string Final;
};

std::atomic<unsigned> g_tempCounter { 0 };

// Creates a new file under a name of its own inside the folder; never follows a link.
int CreateTemporary(int folder, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        char buffer[64];
        std::snprintf(
            buffer, sizeof buffer, ".packora-%ld-%u.part", static_cast<long>(::getpid()), g_tempCounter.fetch_add(1));
        const int fd = ::openat(folder, buffer, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            name = buffer;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Every item, or only those of `only` when given, none larger than `limit` bytes.
std::int32_t ExtractArchive(const char* zipPath, const char* folderPath, const TPackoraParameters* parameters,
    const std::set<std::string>* only = nullptr, std::uint64_t limit = UINT64_MAX)
{
    if (!zipPath || !*zipPath || !folderPath || !*folderPath || !UsableParameters(parameters))
        return PackoraBadArguments;
    TArchive archive;
    if (!OpenForReading(zipPath, archive))
        return PackoraBadSource;
    const zip_int64_t count = zip_get_num_entries(archive.Handle, 0);
    if (count < 0)
        return PackoraBadSource;

    // Check every item before writing anything.
    struct TItem
    {
        zip_uint64_t Index;
        std::string Name;
        zip_uint64_t Size;
    };
    std::vector<TItem> items;
    std::set<std::string> names;
    std::uint64_t declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(archive.Handle, index, ZIP_FL_ENC_GUESS);
        if (only != nullptr && (name == nullptr || only->count(name) == 0))
            continue;
        if (!PlainFileName(name) || !PlainFileEntry(archive.Handle, index) || !names.insert(name).second)
            return PackoraBadItemName;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.Handle, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return PackoraBadSource;
        if (stat.size > limit)
            return PackoraTooLarge;
        declared = stat.size > UINT64_MAX - declared ? UINT64_MAX : declared + stat.size;
        items.push_back({ index, name, stat.size });
    }
    if (only != nullptr && names.size() != only->size())
        return PackoraBadSource;

    const int folder = ::open(folderPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return PackoraWriteFailed;
    struct statvfs space
    {
    };
    if (::fstatvfs(folder, &space) == 0) {
        const std::uint64_t room = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
        if (declared > room) {
            ::close(folder);
            return PackoraNoRoom;
        }
    }

    TProgressState progress;
    progress.Routine = parameters->Progress;
    progress.Context = OperationContext(parameters);
    progress.Total = declared > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(declared);

    std::vector<TTempFile> written;
    auto discard = [&](std::int32_t result) {
        for (const auto& temp : written)
            ::unlinkat(folder, temp.Name.c_str(), 0);
        ::close(folder);
        return result;
    };
    if (progress.Report(0))
        return discard(PackoraCancelled);

    std::vector<std::uint8_t> buffer(1 << 16);
    std::int64_t done = 0;
    std::int64_t reported = 0;
    for (const auto& item : items) {
        TTempFile temp;
        temp.Final = item.Name;
        const int fd = CreateTemporary(folder, temp.Name);
        if (fd < 0)
            return discard(PackoraWriteFailed);
        written.push_back(temp);
        zip_file_t* entry = zip_fopen_index(archive.Handle, item.Index, 0);
        if (!entry) {
            ::close(fd);
            return discard(PackoraDamagedItem);
        }
        std::int32_t failure = PackoraOk;
        zip_uint64_t got = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
            if (n < 0) {
                failure = PackoraDamagedItem;
                break;
            }
            if (n == 0)
                break;
            got += static_cast<zip_uint64_t>(n);
            if (got > item.Size) {
                failure = PackoraDamagedItem;
                break;
            }
            if (!core::WriteAll(fd, { buffer.data(), static_cast<std::size_t>(n) })) {
                failure = PackoraWriteFailed;
                break;
            }
            done += n;
            if (done - reported >= (1 << 20)) {
                reported = done;
                if (progress.Report(done)) {
                    failure = PackoraCancelled;
                    break;
                }
            }
        }
        if (zip_fclose(entry) != 0 && failure == PackoraOk)
            failure = PackoraDamagedItem;
        if (failure == PackoraOk && got != item.Size)
            failure = PackoraDamagedItem;
        if (failure == PackoraOk && ::fsync(fd) != 0)
            failure = PackoraWriteFailed;
        if (::close(fd) != 0 && failure == PackoraOk)
            failure = PackoraWriteFailed;
        if (failure != PackoraOk)
            return discard(failure);
    }
    if (progress.Report(done))
        return discard(PackoraCancelled);

    // Every item is whole: put them in place. A rename over an existing link replaces the link.
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (::renameat(folder, written[i].Name.c_str(), folder, written[i].Final.c_str()) != 0) {
            written.erase(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(i));
            return discard(PackoraWriteFailed);
        }
    }
    ::fsync(folder);
    ::close(folder);
    return PackoraOk;
}

// The item names of the archive listed last. The program asks for the items one by one, from index
// 0 upward; reading the archive anew for each would make listing it cost the square of its items
// (minutes for a few thousand). So index 0 reads the archive and the later indexes take its names
// while the file is still the one read (same file, size and times).
struct TListing
{
    std::mutex Lock;
    bool Valid = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified {};
    timespec Changed {};
    std::vector<std::string> Names; // as stored; empty for an item without a usable name
};

TListing& lastListing()
{
    static TListing listing;
    return listing;
}

bool sameFile(const TListing& listing, const struct stat& info)
{
    return listing.Valid && listing.Device == info.st_dev && listing.Inode == info.st_ino
        && listing.Size == info.st_size && listing.Modified.tv_sec == info.st_mtim.tv_sec
        && listing.Modified.tv_nsec == info.st_mtim.tv_nsec && listing.Changed.tv_sec == info.st_ctim.tv_sec
        && listing.Changed.tv_nsec == info.st_ctim.tv_nsec;
}

// Reads the names of the archive open on `fd` (taken over) into the listing; false when it is no
// consistent archive.
bool readListing(int fd, const struct stat& info, TListing& listing)
{
    listing.Valid = false;
    listing.Names.clear();
    int error = 0;
    zip_t* handle = zip_fdopen(fd, ZIP_CHECKCONS, &error);
    if (handle == nullptr) {
        ::close(fd);
        return false;
    }
    TArchive archive;
    archive.Handle = handle;
    const zip_int64_t count = zip_get_num_entries(handle, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(handle, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        listing.Names.emplace_back(name != nullptr ? name : "");
    }
    listing.Device = info.st_dev;
    listing.Inode = info.st_ino;
    listing.Size = info.st_size;
    listing.Modified = info.st_mtim;
    listing.Changed = info.st_ctim;
    listing.Valid = true;
    return true;
}

bool EnumerateItem(const char* zipPath, std::int32_t index, char* nameBuffer)
{
    if (!nameBuffer || index < 0 || !zipPath || !*zipPath)
        return false;
    const int fd = ::open(zipPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    TListing& listing = lastListing();
    std::lock_guard lock(listing.Lock);
    if (index > 0 && sameFile(listing, info))
        ::close(fd);
    else if (!readListing(fd, info, listing))
        return false;
    if (static_cast<std::size_t>(index) >= listing.Names.size())
        return false;
    const std::string& name = listing.Names[static_cast<std::size_t>(index)];
    nameBuffer[0] = '\0';
    if (name.size() < static_cast<std::size_t>(PackoraNameBufferSize))
        std::memcpy(nameBuffer, name.c_str(), name.size() + 1);
    return true;
}

std::int32_t ReadItemHead(const char* zipPath, const char* itemName, std::uint8_t* buffer, std::int32_t bufferSize,
    std::int32_t* headBytes, std::int64_t* size, std::int64_t* packedSize)
{
    if (!itemName || !*itemName || !buffer || bufferSize < 0 || !headBytes || !size || !packedSize)
        return PackoraBadArguments;
    *headBytes = 0;
    *size = 0;
    *packedSize = 0;
    TArchive archive;
    if (!OpenForReading(zipPath, archive))
        return PackoraBadSource;
    const zip_int64_t count = zip_get_num_entries(archive.Handle, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(archive.Handle, index, ZIP_FL_ENC_GUESS);
        if (name == nullptr || std::strcmp(name, itemName) != 0)
            continue;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (!PlainFileName(name) || !PlainFileEntry(archive.Handle, index)
            || zip_stat_index(archive.Handle, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)
            || !(stat.valid & ZIP_STAT_COMP_SIZE) || stat.size > static_cast<zip_uint64_t>(INT64_MAX)
            || stat.comp_size > static_cast<zip_uint64_t>(INT64_MAX))
            return PackoraBadSource;
        zip_file_t* entry = zip_fopen_index(archive.Handle, index, 0);
        if (!entry)
            return PackoraDamagedItem;
        std::int32_t got = 0;
        while (got < bufferSize) {
            const zip_int64_t n = zip_fread(entry, buffer + got, static_cast<zip_uint64_t>(bufferSize - got));
            if (n < 0) {
                zip_fclose(entry);
                return PackoraDamagedItem;
            }
            if (n == 0)
                break;
            got += static_cast<std::int32_t>(n);
        }
        zip_fclose(entry);
        *headBytes = got;
        *size = static_cast<std::int64_t>(stat.size);
        *packedSize = static_cast<std::int64_t>(stat.comp_size);
        return PackoraOk;
    }
    return PackoraBadSource;
}

// An entry's work behind the library border, where no exception may pass: what it answers, or
// `failed` when it throws.
template <typename Result, typename Work> Result Guarded(Result failed, Work work)
{
    try {
        return work();
    } catch (...) {
        return failed;
    }
}

} // namespace

PACKORA_EXPORT std::int32_t ZipItemHead(const char* zipPath, const char* itemName, std::uint8_t* buffer,
    std::int32_t bufferSize, std::int32_t* headBytes, std::int64_t* size, std::int64_t* packedSize)
{
    return Guarded(PackoraBadSource,
        [&] { return ReadItemHead(zipPath, itemName, buffer, bufferSize, headBytes, size, packedSize); });
}

PACKORA_EXPORT std::int32_t CreateZip(const char* zipPath, const char* fileList, const TPackoraParameters* parameters)
{
    return Guarded(PackoraWriteFailed, [&] { return CreateArchive(zipPath, fileList, parameters); });
}

PACKORA_EXPORT bool EnumerateZipItems(const char* zipPath, std::int32_t index, char* nameBuffer)
{
    return Guarded(false, [&] { return EnumerateItem(zipPath, index, nameBuffer); });
}

PACKORA_EXPORT std::int32_t ExtractZip(const char* zipPath, const char* folder, const TPackoraParameters* parameters)
{
    return Guarded(PackoraWriteFailed, [&] { return ExtractArchive(zipPath, folder, parameters); });
}

PACKORA_EXPORT std::int32_t ExtractZipItems(const char* zipPath, const char* folder, const char* itemList,
    std::int64_t itemLimit, const TPackoraParameters* parameters)
{
    return Guarded(PackoraWriteFailed, [&] {
        std::vector<std::string> listed;
        if (itemList == nullptr || itemLimit < 0 || !SplitFileList(itemList, listed) || listed.empty())
            return PackoraBadArguments;
        const std::set<std::string> only(listed.begin(), listed.end());
        if (only.size() != listed.size())
            return PackoraBadArguments;
        return ExtractArchive(zipPath, folder, parameters, &only, static_cast<std::uint64_t>(itemLimit));
    });
}

// The decorated names under which the program looks the entries up.
PACKORA_EXPORT std::int32_t CreateZipDecorated(const char*, const char*, const TPackoraParameters*) __asm__(
    "_CreateZip") __attribute__((alias("CreateZip")));
PACKORA_EXPORT bool EnumerateZipItemsDecorated(const char*, std::int32_t, char*) __asm__("_EnumerateZipItems")
    __attribute__((alias("EnumerateZipItems")));
PACKORA_EXPORT std::int32_t ExtractZipDecorated(const char*, const char*, const TPackoraParameters*) __asm__(
    "_ExtractZip") __attribute__((alias("ExtractZip")));
PACKORA_EXPORT std::int32_t ExtractZipItemsDecorated(const char*, const char*, const char*, std::int64_t,
    const TPackoraParameters*) __asm__("_ExtractZipItems") __attribute__((alias("ExtractZipItems")));
PACKORA_EXPORT std::int32_t ZipItemHeadDecorated(const char*, const char*, std::uint8_t*, std::int32_t, std::int32_t*,
    std::int64_t*, std::int64_t*) __asm__("_ZipItemHead") __attribute__((alias("ZipItemHead")));
