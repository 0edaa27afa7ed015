// The run-time entries of libwfdb.so over the reading core of this folder.
#include "outside/wfdb/wfdb.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "core/mappedfile.h"

// The build may hide symbols by default; this attribute keeps an entry visible so that it can be
// bound by name at run time.
#define WFDB_EXPORT __attribute__((visibility("default")))

namespace {

// Annotation files beyond this size are refused rather than decoded into memory: a day of beats
// takes well under a megabyte.
constexpr std::size_t MaxAnnotationFileBytes = 256u << 20;

// What the last successful isigopen leaves for later calls. The text pointers given to the caller
// point into Signals, so this object must stay unchanged until the next isigopen or wfdbquit.
struct OpenRecord
{
    bool Open = false;
    wfdb::Header Header;
    std::vector<wfdb::SignalInfo> Signals; // the signals handed out (a segment's for multi-segment)
};

// One annotation file, decoded whole by annopen. getann only walks Items with Next, so no file is
// kept open between calls.
struct Annotator
{
    std::vector<wfdb::Annotation> Items;
    std::size_t Next = 0;
    bool Damaged = false; // the stream stops being readable after Items
    // Kept per annotator, so reading one annotator does not overwrite the text handed out by
    // another.
    std::vector<std::uint8_t> Aux; // the text of the last annotation handed out
};

// Everything the entries share. It is touched only inside locked(), which holds Lock for the whole
// of an entry's work.
struct State
{
    std::mutex Lock;
    std::vector<std::string> Folders;
    OpenRecord Record;
    std::vector<std::string> Info;
    std::size_t NextInfo = 0;
    std::vector<Annotator> Annotators;
};

State& state()
{
    // Built on the first call; C++ makes the initialisation of a local static thread-safe, which
    // matters because Lock itself lives inside and cannot guard it.
    static State s;
    return s;
}

// A folder or device with the wanted name is no hit, so the search in locate goes on to the next
// folder. stat follows symbolic links, so a link to a regular file counts.
bool isFile(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The path of "<record><suffix>": a relative record is looked up in the setwfdb folders.
std::string locate(const State& s, const std::string& record, const std::string& suffix)
{
    // With folders "/a" and "/b", record "100" and suffix ".hea" this tries "/a/100.hea", then
    // "/b/100.hea"; the first existing file wins. Otherwise "100.hea" is left to the process's
    // current directory.
    if (!record.empty() && record.front() != '/')
        for (const std::string& folder : s.Folders)
            if (std::string candidate = folder + "/" + record + suffix; isFile(candidate))
                return candidate;
    return record + suffix;
}

// Keeps the final slash so that a file name can be appended directly: "/db/100.hea" gives "/db/",
// and "100.hea" gives an empty string.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// 0, -1 (cannot read) or -2 (damaged).
int readHeader(const State& s, const char* record, wfdb::Header& out, std::string* headerPath = nullptr)
{
    if (record == nullptr || *record == '\0')
        return -1;
    const std::string path = locate(s, record, ".hea");
    // Callers need the path actually found, since the segment headers are looked up beside it and
    // the record name may have been resolved through a setwfdb folder.
    if (headerPath != nullptr)
        *headerPath = path;
    const wfdb::Status st = wfdb::ReadHeaderFile(path, out);
    // Only a file that cannot be opened gives -1; every other failure, an empty header included,
    // counts as damage.
    if (st.Code == wfdb::StatusCode::CannotOpen)
        return -1;
    return st.Ok() ? 0 : -2;
}

// The signals of a multi-segment record are described by its segments' headers: the layout
// segment (length 0) when there is one, else the first segment whose header reads. Each header is
// read once however often the list names it: a list naming one large header (the record's own)
// a hundred thousand times would otherwise read it as often.
bool segmentSignals(const std::string& headerPath, const wfdb::Header& h, std::vector<wfdb::SignalInfo>& out)
{
    const std::string folder = folderOf(headerPath);
    std::set<std::string_view> tried;
    for (const wfdb::SegmentInfo& seg : h.Segments) {
        // A gap "~" has no header, and a name with a slash could lead out of the record's folder.
        // `tried` holds views into h.Segments, so h must not change during the loop.
        if (seg.Name == "~" || seg.Name.find('/') != std::string::npos || !tried.insert(seg.Name).second)
            continue;
        wfdb::Header part;
        // A segment that is itself multi-segment is passed over, which keeps the lookup one level
        // deep and free of recursion.
        if (!wfdb::ReadHeaderFile(folder + seg.Name + ".hea", part).Ok() || part.SegmentCount != 0)
            continue;
        if (part.Signals.empty())
            continue;
        out = part.Signals;
        return true;
    }
    return false;
}

// Hands out pointers into `s`, so `s` must be an element held in the library's state, not a local
// copy.
void fill(const wfdb::SignalInfo& s, int group, std::int64_t frames, WfdbSignalInfo& out)
{
    out.FileName = s.FileName.c_str();
    out.Description = s.Description.c_str();
    out.Units = s.Units.c_str();
    // Without a gain in the header s.Gain holds the default 200; the caller gets 0 instead and can
    // tell that the signal is uncalibrated.
    out.Gain = s.GainGiven ? s.Gain : 0.0;
    out.InitialValue = s.InitialValue;
    out.Group = group;
    out.Format = s.Format;
    out.SamplesPerFrame = s.SamplesPerFrame;
    out.BlockSize = s.BlockSize;
    out.AdcResolution = s.AdcResolution;
    out.AdcZero = s.AdcZero;
    out.Baseline = s.Baseline;
    out.SampleCount = frames < 0 ? 0 : frames;
    out.Checksum = s.Checksum;
}

// Ends the life of every text pointer handed out so far. Folders is left alone on purpose, as
// wfdbquit promises.
void closeAll(State& s)
{
    s.Record = OpenRecord {};
    s.Info.clear();
    s.NextInfo = 0;
    s.Annotators.clear();
}

// An entry's work on the library's state, under its lock. No exception may cross the C border: a
// failure to allocate (or any other exception) gives `failed`.
template <class R, class Work> R locked(R failed, Work work) noexcept
{
    // The state is fetched and locked inside the try, so an exception from either also ends in
    // `failed`. The guard releases the lock before the handler runs.
    try {
        State& s = state();
        std::lock_guard lock(s.Lock);
        return work(s);
    } catch (...) {
        return failed;
    }
}

// The same for an entry without a result.
template <class Work> void locked(Work work) noexcept
{
    locked(0, [&](State& s) {
        work(s);
        return 0;
    });
}

} // namespace

extern "C" {

WFDB_EXPORT int isigopen(const char* record, WfdbSignalInfo* info, int count)
{
    return locked(-1, [&](State& s) {
        // The new record is built aside, so a failure on the way leaves the previous open record
        // and its texts intact.
        OpenRecord opened;
        std::string headerPath;
        if (int r = readHeader(s, record, opened.Header, &headerPath); r != 0)
            return r;
        const wfdb::Header& h = opened.Header;
        if (h.SegmentCount > 0) {
            if (h.SignalCount > 0 && !segmentSignals(headerPath, h, opened.Signals))
                return -2;
        } else {
            opened.Signals = h.Signals;
        }
        // A segment's header may describe fewer signals than the record line declares: 3 declared
        // and 2 described gives 2, which keeps the indexing below in range.
        const int signals = h.SegmentCount > 0 ? std::min<int>(h.SignalCount, static_cast<int>(opened.Signals.size()))
                                               : static_cast<int>(opened.Signals.size());
        // This must come before fill: the pointers have to refer to the strings in s.Record. It
        // also drops the previous record, so older pointers end here, even when the caller only
        // asks for the count.
        s.Record = std::move(opened);
        s.Record.Open = true;
        s.Info = s.Record.Header.Info;
        s.NextInfo = 0;
        if (info == nullptr || count < 1)
            return signals;

        const int filled = std::min(count, signals);
        std::vector<std::string> files;
        for (int i = 0; i < filled; ++i) {
            const wfdb::SignalInfo& sig = s.Record.Signals[static_cast<std::size_t>(i)];
            auto it = std::find(files.begin(), files.end(), sig.FileName);
            // The position in `files` is the group number: files a.dat, a.dat, b.dat give 0, 0, 1.
            // It is taken before push_back, which may invalidate the iterator.
            const int group = static_cast<int>(it - files.begin());
            if (it == files.end())
                files.push_back(sig.FileName);
            fill(sig, group, s.Record.Header.SamplesPerSignal, info[i]);
        }
        return filled;
    });
}

WFDB_EXPORT double sampfreq(const char* record)
{
    return locked(-1.0, [&](State& s) -> double {
        if (record == nullptr)
            return s.Record.Open ? s.Record.Header.SamplingFrequency : -1.0;
        wfdb::Header h;
        // The codes -1 and -2 travel to the caller as doubles.
        if (int r = readHeader(s, record, h); r != 0)
            return r;
        return h.SamplingFrequency;
    });
}

WFDB_EXPORT const char* getinfo(const char* record)
{
    return locked(static_cast<const char*>(nullptr), [&](State& s) -> const char* {
        if (record != nullptr) {
            wfdb::Header h;
            // Cleared before reading, so after a failure getinfo(nullptr) answers null instead of
            // continuing with the strings of an earlier record.
            s.Info.clear();
            s.NextInfo = 0;
            if (readHeader(s, record, h) != 0)
                return nullptr;
            s.Info = std::move(h.Info);
        }
        if (s.NextInfo >= s.Info.size())
            return nullptr;
        return s.Info[s.NextInfo++].c_str();
    });
}

WFDB_EXPORT int annopen(const char* record, const WfdbAnnotatorInfo* annotators, unsigned count)
{
    return locked(-3, [&](State& s) {
        // The old annotators close first, so after any failure below none is open.
        s.Annotators.clear();
        if (record == nullptr || *record == '\0' || (annotators == nullptr && count > 0))
            return -3;
        // Filled aside and stored only when every annotator has opened; if the third fails, the
        // first two are dropped with it.
        std::vector<Annotator> opened(count);
        for (unsigned i = 0; i < count; ++i) {
            const WfdbAnnotatorInfo& a = annotators[i];
            if (a.Name == nullptr || *a.Name == '\0' || a.State != WfdbRead)
                return -4;
            core::MappedFile file;
            if (file.Open(locate(s, record, std::string(".") + a.Name)) != 0 || file.Size() > MaxAnnotationFileBytes)
                return -3;
            // A damaged stream is still accepted: getann hands out the annotations decoded before
            // the damage and only then answers -3.
            const wfdb::Status st = wfdb::ParseAnnotations(file.Data(), opened[i].Items);
            opened[i].Damaged = !st.Ok();
        }
        s.Annotators = std::move(opened);
        return 0;
    });
}

WFDB_EXPORT int getann(unsigned number, WfdbAnnotation* out)
{
    return locked(-3, [&](State& s) {
        if (out == nullptr || number >= s.Annotators.size())
            return -3;
        Annotator& a = s.Annotators[number];
        // Next stays at the end, so further calls repeat the same answer.
        if (a.Next >= a.Items.size())
            return a.Damaged ? -3 : -1;
        const wfdb::Annotation& item = a.Items[a.Next++];
        out->Time = item.Time;
        out->Type = static_cast<std::int8_t>(item.Type);
        out->Subtype = static_cast<std::int8_t>(item.Subtype);
        out->Channel = static_cast<std::uint8_t>(item.Channel);
        out->Number = static_cast<std::int8_t>(item.Number);
        out->Aux = nullptr;
        if (!item.Aux.empty()) {
            // The length must fit the leading byte. The text "(N" becomes the bytes 2, '(', 'N',
            // 0.
            const std::size_t len = std::min(item.Aux.size(), wfdb::MaxAuxBytes);
            a.Aux.assign(1, static_cast<std::uint8_t>(len));
            a.Aux.insert(a.Aux.end(), item.Aux.begin(), item.Aux.begin() + static_cast<std::ptrdiff_t>(len));
            a.Aux.push_back(0);
            out->Aux = a.Aux.data();
        }
        return 0;
    });
}

WFDB_EXPORT void setwfdb(const char* path)
{
    locked([&](State& s) {
        s.Folders.clear();
        if (path == nullptr)
            return;
        std::string folder;
        for (const char* p = path;; ++p) {
            const char c = *p;
            if (c == '\0' || c == ' ' || c == ':' || c == ';' || c == '\t') {
                // "/db//" becomes "/db", while the root folder "/" keeps its only slash.
                while (folder.size() > 1 && folder.back() == '/')
                    folder.pop_back();
                // Neighbouring separators give empty names, which are dropped here.
                if (!folder.empty())
                    s.Folders.push_back(folder);
                folder.clear();
                // The closing zero acts as a separator too, so the last folder is stored before
                // the loop ends.
                if (c == '\0')
                    break;
            } else {
                folder += c;
            }
        }
    });
}

WFDB_EXPORT void wfdbquit(void)
{
    locked([&](State& s) { closeAll(s); });
}

} // extern "C"
