/*
 * Copies a stretch of frames from one signal file into a new one behind an adjusted copy of the
 * source's prefix. The prefix gives the rate and the channel count, which turn sample numbers into
 * byte offsets. The data is then read straight into a shared mapping of a temporary file, which is
 * synced and renamed over the target as the last step that can fail. Every earlier failure after
 * the temporary file exists goes through one helper that removes it, so the target's name leads to
 * either the old file or a complete new one.
 */
#include "study/research/ecgcut.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/fileio.h"
#include "formats/studyfileprefix.h"
#include "foundation/pacedprogress.h"
#include "core/format.h"

namespace {

using formats::TStudyFilePrefix;
namespace field = formats::prefixfield;

constexpr double kRates[] = { 15.625, 31.25, 62.5, 125, 250, 500, 1000, 2000, 4000, 8000 };
constexpr std::size_t kBlock = 65536;

// Closes its descriptor on every way out of the cut. It must not be copied, as both copies would
// close the same number.
struct TFd
{
    int Fd = -1;
    ~TFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

// The folder part of a path: "a.ecg" gives ".", "/a.ecg" gives "/" and "/d/a.ecg" gives "/d".
std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
}

} // namespace

double ParseEcgHeaderRate(std::span<const std::uint8_t> prefix)
{
    const int shown = TStudyFilePrefix::FromBytes(prefix).DigitsNumber(field::Rate);
    // The field shows rounded numbers, so each known rate is rounded the same way before
    // comparing: 62.5 is found under 63 and 31.25 under 31. The exact rate is returned, because
    // frame offsets computed from the rounded one would drift over a long recording.
    for (double rate : kRates)
        if (shown != 0 && static_cast<int>(std::floor(rate + 0.5)) == shown)
            return rate;
    return 250.0;
}

int ParseEcgHeaderChannels(std::span<const std::uint8_t> prefix)
{
    const auto p = TStudyFilePrefix::FromBytes(prefix);
    const int channels = p.DigitsNumber(field::Channels);
    return channels != 0 ? channels : p.FirstDigitsNumber(field::LeadsText);
}

TCutResult CutEcgFragment(const std::string& source, const std::string& target, std::int32_t from, std::int32_t to,
    const TTimeBase& study, IProgress* progress, std::int32_t operation, TFileIdentity expected, TFileIdentity* written,
    int targetFolder)
{
    // An error of 0 would read as success, so a failure without a reason becomes FileErrorUnknown.
    const auto atSource = [](int error) { return TCutResult { error != 0 ? error : FileErrorUnknown, true }; };
    const auto atTarget = [](int error) { return TCutResult { error != 0 ? error : FileErrorUnknown, false }; };
    TFd in;
    struct stat info
    {
    };
    bool notRegular = false;
    in.Fd = core::OpenRegularForReading(AT_FDCWD, source, info, notRegular);
    if (in.Fd < 0)
        return atSource(notRegular ? FileErrorNotRegular : errno);
    // Checked on the descriptor that the cut reads: a file renamed over the name after this
    // cannot slip into the cut.
    if (expected.Known()
        && (static_cast<std::uint64_t>(info.st_dev) != expected.Device
            || static_cast<std::uint64_t>(info.st_ino) != expected.Inode))
        return atSource(FileErrorReplaced);
    const auto size = static_cast<std::int64_t>(info.st_size);
    const auto prefixSize = static_cast<std::int64_t>(formats::StudyFilePrefixSize);
    TStudyFilePrefix prefix;
    if (size < prefixSize)
        return atSource(FileErrorNotSignal);
    // Cleared first so that a read that ends early without a system error can be told apart: errno
    // still 0 then means the file became shorter than its size said.
    errno = 0;
    if (!core::ReadAllAt(in.Fd, std::span(prefix.MutableBytes().data(), formats::StudyFilePrefixSize), 0))
        return atSource(errno != 0 ? errno : FileErrorShrank);
    if (!prefix.HasMagic(10))
        return atSource(FileErrorNotSignal);
    const double rate = ParseEcgHeaderRate(prefix.Bytes());
    const int channels = ParseEcgHeaderChannels(prefix.Bytes());
    if (channels <= 0)
        return atSource(FileErrorNotSignal);

    const TDateTime start = SampleToDateTime(study, from);
    prefix.SetBytes(field::StartDate, core::DateToStr(start));
    prefix.SetBytes(field::StartTime, core::TimeToStr(start));

    // Samples are 4 ms apart, so from x 0.004 is seconds and times the rate gives frames: sample
    // 250 at 500 a second is frame 500.
    const auto first = static_cast<std::int64_t>(std::trunc(static_cast<double>(from) * rate * 0.004));
    // `to` is inclusive: its whole 4 ms belong to the stretch, so at a higher file rate every
    // frame inside them is taken (samples 0..249 are 500 frames at 500 a second).
    const auto last = static_cast<std::int64_t>(std::trunc((static_cast<double>(to) + 1.0) * rate * 0.004)) - 1;
    const std::int64_t frame = 2LL * channels;
    // Drops an incomplete frame at the end: with 2 channels a frame is 4 bytes, so 10 bytes of
    // data count as 8.
    const std::int64_t wholeEnd = prefixSize + frame * ((size - prefixSize) / frame);
    // A negative `from` starts at the first frame instead of reaching into the prefix.
    const std::int64_t startOffset = std::max(prefixSize, first * frame + prefixSize);
    std::int64_t endOffset = (last + 1) * frame + prefixSize;
    if (endOffset > wholeEnd)
        endOffset = wholeEnd;
    if (endOffset <= startOffset)
        return atSource(FileErrorNoFrames);
    const std::int64_t count = endOffset - startOffset;
    const std::int64_t length = count + prefixSize;

    // Build the new file under a temporary name beside the target (in the folder given, wherever
    // it is now, else in the target's folder by name); its room is reserved first, so writing
    // through the mapping can never meet a full disk.
    const int folder = targetFolder >= 0 ? targetFolder : AT_FDCWD;
    // Without a slash, npos + 1 wraps to 0 and the whole target is taken as the name.
    const std::string name = targetFolder >= 0 ? target.substr(target.find_last_of('/') + 1) : target;
    const std::string beside = targetFolder >= 0 ? std::string() : FolderOf(target) + "/";
    // Shared by all calls in the process, so cuts running at once get different names; the process
    // id separates processes.
    static std::atomic<unsigned> counter { 0 };
    std::string temporary;
    TFd out;
    for (int attempt = 0; attempt < 100 && out.Fd < 0; ++attempt) {
        temporary = beside + ".ecgcut-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        // O_EXCL makes sure that the file is new, so an existing file or link of that name is
        // never written through.
        out.Fd = ::openat(folder, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        // A name already taken or an interrupted call is tried again with the next number; other
        // errors would only repeat.
        if (out.Fd < 0 && errno != EEXIST && errno != EINTR)
            break;
    }
    if (out.Fd < 0)
        return atTarget(errno);
    ::fchmod(out.Fd, 0644);
    // For use only until the rename, while the temporary name still exists.
    auto fail = [&](TCutResult result) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return result;
    };
    // posix_fallocate returns its error number and does not set errno. It also gives the file its
    // full length, which the mapping needs: touching pages past the end of a file raises SIGBUS.
    if (const int reserved = ::posix_fallocate(out.Fd, 0, static_cast<off_t>(length)); reserved != 0)
        return fail(atTarget(reserved));
    void* view = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ | PROT_WRITE, MAP_SHARED, out.Fd, 0);
    if (view == MAP_FAILED)
        return fail(atTarget(errno));
    auto* bytes = static_cast<std::uint8_t*>(view);
    std::memcpy(bytes, prefix.Bytes().data(), formats::StudyFilePrefixSize);

    TCutResult result;
    TPacedProgress paced(progress, operation);
    for (std::int64_t done = 0; done < count;) {
        const auto block = static_cast<std::size_t>(std::min<std::int64_t>(count - done, kBlock));
        errno = 0;
        if (!core::ReadAllAt(
                in.Fd, std::span(bytes + prefixSize + done, block), static_cast<std::int64_t>(startOffset + done))) {
            result = atSource(errno != 0 ? errno : FileErrorShrank);
            break;
        }
        done += static_cast<std::int64_t>(block);
        // The user's stop is reported as a target failure, and the cleanup below then removes the
        // partial file.
        if (paced.StepThenRestart(done, count)) {
            result = atTarget(FileErrorStopped);
            break;
        }
    }
    // The mapping and then the file are flushed before the rename, so that the target's name does
    // not come to lead to data that failed to reach the disk.
    if (result && ::msync(view, static_cast<std::size_t>(length), MS_SYNC) != 0)
        result = atTarget(errno);
    ::munmap(view, static_cast<std::size_t>(length));
    if (result && ::fsync(out.Fd) != 0)
        result = atTarget(errno);
    struct stat made
    {
    };
    // Asked before the rename, while a failure can still be undone. Renaming keeps the device and
    // inode, so the identity holds for the target too.
    if (result && ::fstat(out.Fd, &made) != 0)
        result = atTarget(errno);
    // The rename replaces an existing target in one step, and both names are in the same folder,
    // so it never has to cross file systems.
    if (result && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)
        result = atTarget(errno);
    if (!result)
        return fail(result);
    if (written != nullptr)
        *written = TFileIdentity { static_cast<std::uint64_t>(made.st_dev), static_cast<std::uint64_t>(made.st_ino) };
    return result;
}
