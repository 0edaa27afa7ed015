/*
 * Works with a recorder reached in two ways, as a mounted card or over Bluetooth through a plug-in
 * library loaded at run time; LinkKind tells the other methods which one was found. FindDrive
 * finds the card and keeps the record path and label that GetDesktop, GetDeviceInfo and
 * ClearMemory use, while LoadData has the plug-in copy the recording and then writes its filtered
 * signal as a study file. Open keeps the first Bluetooth address that delivers data. StartProbe
 * listens to it on a thread that fills a frame store under m_probeLock, and GetProbe and
 * GetProbeSerie empty that store until StopProbe joins the thread.
 */
#include "dvxlink/drivers/valenta/valentadriver.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "dvxlink/drivers/transfer/otherfirms.h"
#include "dvxlink/drivers/transfer/recorderlink.h"
#include "dvxlink/drivers/valenta/mounttable.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/studyfile.h"
#include "dvxlink/kit/studyprefix.h"
#include "dvxlink/links/card/blockdevice.h"
#include "dvxlink/links/bluetooth/bthport.h"
#include "dvxlink/links/card/cardsupport.h"
#include "dvxlink/signal/filterhighpass.h"
#include "core/fileio.h"
#include "core/progresspacer.h"
#include "core/recordfields.h"
#include "core/registry.h"

namespace DVX {

namespace fs = std::filesystem;

namespace {

constexpr int PollMs = 1;
constexpr int StartPauseMs = 1000;
// Samples per channel in one read of the recording; the buffers given to the plug-in are exactly
// this long.
constexpr int SignalBlock = TValDriver::BlockSeconds * TValDriver::SignalRate;

// The plug-in's signal record.
struct TSignalRecord
{
    bool Pending = false;
    bool Data = false;
    std::uint32_t Serial = 0;
    std::array<std::int32_t, 3> Sample {};
};

// A null record gives the defaults, with neither flag set. Otherwise ValSignalRecordSize bytes
// must be readable: the flags lie at bytes 0 and 2, the serial at 4 and the samples at 8, 12 and
// 16.
TSignalRecord readRecord(const void* record)
{
    TSignalRecord r;
    if (!record)
        return r;
    const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(record), ValSignalRecordSize);
    r.Pending = core::GetU8(bytes, 0) != 0;
    r.Data = core::GetU8(bytes, 2) != 0;
    r.Serial = core::GetU32(bytes, 4);
    for (std::size_t c = 0; c < 3; ++c)
        r.Sample[c] = core::GetI32(bytes, 8 + 4 * c);
    return r;
}

// The product is formed in 64 bits so that it cannot overflow before the clamp: 100 gives -500,
// and 7000 gives -35000, which is held at -32768.
std::int16_t probeValue(std::int32_t sample)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(-5LL * sample, -32768, 32767));
}

// A sample of the plug-in's, kept far from the ends of int so that the arithmetic on it stays
// defined; a 12-bit recorder's values pass unchanged.
int plain(std::int32_t sample)
{
    return std::clamp<std::int32_t>(sample, -65536, 65536);
}

// A failure is ignored here. ClearMemory meets it when opening the file, and copyRecord leaves the
// finished copy as it is.
void makeWritable(const std::string& path)
{
    std::error_code error;
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, error);
}

bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    // The length test comes first because std::equal would otherwise read past a shorter text. The
    // casts keep negative char values away from toupper, where they are undefined.
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    });
}

} // namespace

// Packs a sample as the marker followed by three 32-bit values at offsets 4, 8 and 12, the layout
// that NextFrame reads back.
std::array<std::uint8_t, TValProbe::FrameSize> TValProbe::Frame(const std::array<std::int32_t, 3>& sample)
{
    std::array<std::uint8_t, FrameSize> frame {};
    core::PutU32(frame, 0, Marker);
    for (std::size_t c = 0; c < 3; ++c)
        core::PutU32(frame, 4 + 4 * c, static_cast<std::uint32_t>(sample[c]));
    return frame;
}

bool TValProbe::NextFrame(std::array<std::int32_t, 3>& sample)
{
    if (Length() < FrameSize)
        return false;
    const auto bytes = Data();
    // Searches byte by byte, so a stream that starts in the middle of a frame finds its place
    // again. Stray bytes before the marker are consumed along with the frame.
    for (int i = 0; i <= Length() - FrameSize; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (core::GetU32(bytes, at) != Marker)
            continue;
        for (std::size_t c = 0; c < 3; ++c)
            sample[c] = core::GetI32(bytes, at + 4 + 4 * c);
        Consume(i + FrameSize);
        return true;
    }
    // No marker was found, but the last FrameSize - 1 bytes may begin a frame and must stay. With
    // 16-byte frames and 20 bytes held, 5 go and 15 remain.
    Consume(Length() - FrameSize + 1);
    return false;
}

TValDriver::TValDriver(const std::string& folder, TDriverClock clock, std::string mountTable)
    : m_clock(std::move(clock))
    , m_mountTable(std::move(mountTable))
{
    // An empty folder leaves the plug-in unopened. The object is still usable, because its
    // functions are looked up and tested before they are called.
    if (!folder.empty())
        m_lib.Open(folder + "/" + PluginName);
}

TValDriver::~TValDriver()
{
    {
        std::lock_guard lock(m_addressLock);
        m_addresses.clear();
    }
    // Stops a running probe first: destroying a std::thread that is still joinable would terminate
    // the program.
    Close();
}

bool TValDriver::FindDrive()
{
    m_recordPath.clear();
    m_label.clear();
    LastError = DvxNoDevice;
    LinkKind = LinkNone;
    if (!PluginLoaded())
        return false;
    TCardSupport card;
    for (const std::string& name : BlockDevices().Names()) {
        TCardParameters p;
        if (!card.OpenDrive(name) || !card.GetParameters(p))
            continue;
        card.Close();
        const std::string mount = MountPointOf(m_mountTable, BlockDevices().Facts(name).DevNumbers);
        if (mount.empty())
            continue;
        const std::string file = (fs::path(mount) / RecordFileName).string();
        std::error_code error;
        // Either sign is enough, so a card with the right label but no recording is accepted too.
        // m_recordPath may therefore name a file that does not exist.
        if (fs::exists(file, error) || p.Label.rfind("HOLTER", 0) == 0) {
            m_recordPath = file;
            m_label = p.Label;
            LastError = DvxOk;
            LinkKind = LinkCard;
            return true;
        }
    }
    return false;
}

void TValDriver::ReadAddresses()
{
    // The list is gathered without the lock and moved in at the end, so the lock is held only
    // briefly. When Bluetooth does not answer, the empty list replaces the earlier addresses.
    std::vector<std::uint64_t> found;
    // In place of a radio that the system's Bluetooth API finds: BlueZ answering.
    if (BthBackend().ApiAvailable()) {
        const core::RegistryHive& hive = core::ProcessRegistry();
        for (const std::string& name : hive.valueNames(DriverConfigKey)) {
            if (!startsWithNoCase(name, "ValBthAddress"))
                continue;
            const auto value = hive.readValue(DriverConfigKey, name);
            // An address is stored as eight bytes; values of another size are skipped.
            if (value && value->data.size() == 8)
                found.push_back(core::GetU64(value->data, 0));
        }
    }
    std::lock_guard lock(m_addressLock);
    m_addresses = std::move(found);
}

std::vector<std::uint64_t> TValDriver::Addresses() const
{
    // Returns a copy, so Open can walk through it during slow plug-in calls without holding the
    // lock.
    std::lock_guard lock(m_addressLock);
    return m_addresses;
}

// Returning 1 ends the check and 0 lets it go on. A first record that is pending gives 0; a second
// one without data, or a first one that is not pending, gives 1.
int TValDriver::openCallback(const void* record, void* context)
{
    auto& self = *static_cast<TValDriver*>(context);
    const TSignalRecord r = readRecord(record);
    if (r.Data) {
        self.m_found = true;
        self.m_serial = r.Serial;
        return 1;
    }
    // One pending record is waited for; then the address is given up.
    return ++self.m_calls == 1 && r.Pending ? 0 : 1;
}

bool TValDriver::Open()
{
    m_found = false;
    LastError = DvxNoDevice;
    LinkKind = LinkNone;
    if (!m_lib.Function<ValCheckSignalFn>("_CheckSignal"))
        return false;
    ReadAddresses();
    for (const std::uint64_t address : Addresses()) {
        // The count of records without data starts anew for each address, so each gets its own
        // wait.
        m_calls = 0;
        const auto check = m_lib.Function<ValCheckSignalFn>("_CheckSignal");
        if (!check)
            break;
        // The 64-bit address goes in as two halves, the low one first. m_found is read right after
        // the call, so the callback has to run before it returns.
        check(static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(address >> 32), 1, openCallback, this);
        if (m_found) {
            m_address = address;
            LinkKind = LinkBluetooth;
            LastError = DvxOk;
            break;
        }
    }
    return m_found;
}

void TValDriver::Close()
{
    // The probe thread uses this object, so it is stopped before the state is cleared. StopProbe
    // also sets LastError to DvxOk, which is why DvxNoDevice is stored after it.
    if (m_probing)
        StopProbe();
    m_recordPath.clear();
    m_label.clear();
    LastError = DvxNoDevice;
    LinkKind = LinkNone;
    m_serial = 0;
    m_found = false;
    m_calls = 0;
}

void TValDriver::GetDeviceInfo(TdvxDeviceInfo* info)
{
    std::string serial;
    if (LinkKind == LinkBluetooth) {
        serial = std::to_string(m_serial);
    } else {
        // The serial runs from the first digit other than zero to the end of the label:
        // "HOLTER00123" gives "123". A label without such a digit gives an empty serial.
        const auto digit = std::find_if(m_label.begin(), m_label.end(), [](char c) { return c >= '1' && c <= '9'; });
        serial.assign(digit, m_label.end());
    }
    DescribeOtherFirmRecorder(*info, LinkKind, ModelCode, "(C) Компания Нео", serial, 4);
    LastError = DvxOk;
}

void TValDriver::GetRamParams(int* kind, int* size)
{
    if (kind)
        *kind = 255;
    if (size)
        *size = 0;
    LastError = DvxOk;
}

void TValDriver::GetDacParams(double* bp, double* ecg, double* third)
{
    if (bp)
        *bp = 0;
    if (ecg)
        *ecg = 2.5;
    if (third)
        *third = 0;
    LastError = DvxOk;
}

void TValDriver::GetDesktop(TdvxDesktopInfo* setup)
{
    *setup = TdvxDesktopInfo {};
    setup->EcgRecorded = 1;
    setup->ChannelCount = 4;
    setup->PacemakerChannel = 1;
    setup->PacemakerChannels = 1;
    setup->EcgRate = SignalRate;
    // A Bluetooth recorder counts as having a recording without a check. On a card, the first 1024
    // bytes must be readable in full and hold at least one non-zero byte.
    bool recorded = LinkKind == LinkBluetooth;
    if (!recorded && !m_recordPath.empty()) {
        std::array<std::uint8_t, 1024> head {};
        recorded = core::ReadFileHead(m_recordPath, head) == head.size()
            && std::any_of(head.begin(), head.end(), [](std::uint8_t b) { return b != 0; });
    }
    if (recorded) {
        // The length is not known yet, so a full day of 24 * 60 minutes stands in and is marked
        // uncertain. writeSignal puts in the length that the plug-in reports.
        setup->DurationMinutes = 1440;
        setup->DurationUncertain = 1;
        setup->StartTimeUnknown = 1;
    }
    LastError = DvxOk;
}

void TValDriver::ClearMemory()
{
    if (LinkKind != LinkCard) {
        LastError = LinkKind == LinkBluetooth ? DvxNotSupported : DvxNoDevice;
        return;
    }
    makeWritable(m_recordPath);
    // With O_DSYNC a write returns only after its data have reached the device, so the zeros are
    // not just left in the cache when the file is removed.
    const int fd = ::open(m_recordPath.c_str(), O_WRONLY | O_CREAT | O_DSYNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        LastError = DvxFileError;
        return;
    }
    // The recorder's data are overwritten before the file goes.
    if (::ftruncate(fd, static_cast<off_t>(ClearedFileBytes)) == 0) {
        const std::vector<std::uint8_t> zeros(ClearWriteBytes, 0);
        constexpr int Writes = static_cast<int>(ClearedFileBytes / ClearWriteBytes);
        for (int i = 0; i < Writes && core::WriteAll(fd, zeros); ++i)
            if (i % 10 == 0 && ClearCallback)
                ClearCallback(i * 100 / Writes);
    }
    ::close(fd);
    std::error_code error;
    fs::remove(m_recordPath, error);
    // The loop's percentages stay below 100; the full value is reported only after the removal.
    if (ClearCallback)
        ClearCallback(100);
    LastError = DvxOk;
}

int TValDriver::copyCallback(int percent, void* context)
{
    auto& self = *static_cast<TValDriver*>(context);
    // A stop is remembered: once report has returned false it is not called again, and each later
    // call of the plug-in gets 1.
    self.m_copyStopped = self.m_copyStopped || !self.report(8, percent);
    return self.m_copyStopped ? 1 : 0;
}

// The plug-in copies the recording under a temporary name in the study's folder; the copy
// replaces the study's ".mh8" (kept as its backup) only when it is complete.
bool TValDriver::copyRecord(const std::string& study)
{
    const std::string target = study + ".mh8";
    const std::string folder = fs::path(study).parent_path().string();
    // Keeping the temporary file in the study's own folder lets the final rename stay within one
    // file system. A study path without a folder uses the current one.
    const std::string temp = TempFileName(folder.empty() ? "." : folder);
    if (temp.empty()) {
        LastError = DvxFileError;
        return false;
    }
    m_copyStopped = false;
    if (const auto getRecord = m_lib.Function<ValGetRecordFn>("_GetRecord"))
        getRecord(temp.c_str(), copyCallback, this);
    std::error_code error;
    fs::remove(temp, error);
    const std::string copy = temp + ".mh8";
    // LastError keeps the DvxOk set by LoadData here, which is how LoadData tells a stop by the
    // user from a failure and reports no error.
    if (m_copyStopped) {
        fs::remove(copy, error);
        return false;
    }
    report(8, 100);
    // The backup is tried only once the copy is known to exist, so a failed copy leaves the
    // earlier study in place.
    if (!fs::is_regular_file(copy, error) || !BackupExistingFile(target)) {
        fs::remove(copy, error);
        LastError = DvxFileError;
        return false;
    }
    fs::rename(copy, target, error);
    if (error) {
        fs::remove(copy, error);
        LastError = DvxFileError;
        return false;
    }
    makeWritable(target);
    return true;
}

void TValDriver::LoadData(const char* path, TdvxProgressCallback progress)
{
    LastError = DvxNoDevice;
    // All five functions are required before anything starts, so that a long copy is not made with
    // a plug-in that cannot read it back.
    for (const char* name : { "_OpenRecord", "_GetRecord", "_GetRecordLength", "_CloseRecord", "_GetSignal" })
        if (!m_lib.Symbol(name))
            return;
    if (LinkKind == LinkBluetooth) {
        LastError = DvxNotSupported;
        return;
    }
    LastError = DvxOk;
    m_progress = progress;
    const std::string study = StripFileExt(path);
    if (!copyRecord(study)) {
        if (LastError != DvxOk)
            report(2, 0);
        m_progress = nullptr;
        return;
    }
    const auto openRecord = m_lib.Function<ValOpenRecordFn>("_OpenRecord");
    const std::intptr_t handle = openRecord ? openRecord(study.c_str()) : 0;
    // Both 0 and -1 count as a failed open; such a handle is not passed on or closed.
    if (handle == 0 || handle == -1) {
        LastError = DvxFileError;
        report(2, 0);
    } else {
        writeSignal(study, handle);
    }
    m_progress = nullptr;
}

void TValDriver::writeSignal(const std::string& study, std::intptr_t handle)
{
    const auto closeRecord = [this, handle] {
        if (const auto close = m_lib.Function<ValCloseRecordFn>("_CloseRecord"))
            close(handle);
    };
    const auto lengthOf = m_lib.Function<ValGetRecordLengthFn>("_GetRecordLength");
    // A missing function or a negative answer becomes 0. The block loop then does not run, and its
    // division by length is not reached.
    const int length = std::max(lengthOf ? lengthOf(handle) : 0, 0);
    TdvxDeviceInfo device {};
    TdvxDesktopInfo desktop {};
    GetDeviceInfo(&device);
    GetDesktop(&desktop);
    // The plug-in's length is in seconds: 86400 gives 1440 minutes. The cap keeps the value within
    // the 16-bit field.
    desktop.DurationMinutes = static_cast<std::uint16_t>(std::min(length / 60, 0xFFFF));
    StudyFiles::StudyFile ecg;
    if (!ecg.Create(study + ".ecg", StudyPrefixBuild(device, desktop, 12).Bytes())) {
        LastError = DvxFileError;
        closeRecord();
        report(2, 0);
        return;
    }

    const bool startFill = (Config().Filtration() & 1) != 0;
    // There is one filter per ECG channel, set up once before the loop, so that its state runs on
    // from block to block without a seam.
    std::array<TFilterHighpass, 3> filters { TFilterHighpass(startFill), TFilterHighpass(startFill),
        TFilterHighpass(startFill) };
    for (TFilterHighpass& f : filters)
        f.Setup(SignalRate, 0.0512, 1.6);
    std::array<std::vector<std::int32_t>, 4> ch;
    for (auto& c : ch)
        c.assign(SignalBlock, 0);
    std::vector<std::uint8_t> frames;
    core::ProgressPacer pace(
        core::ProgressPacer::Start::Waits, [this] { return static_cast<std::uint32_t>(m_clock.NowMs()); });
    bool writeFailed = false;
    for (int start = 0; start < length; start += BlockSeconds) {
        const auto getSignal = m_lib.Function<ValGetSignalFn>("_GetSignal");
        // The plug-in is outside input: it is never trusted past the buffers it was given.
        const int seconds = getSignal
            ? std::min(getSignal(handle, start, BlockSeconds, ch[0].data(), ch[1].data(), ch[2].data(), ch[3].data()),
                BlockSeconds)
            : 0;
        // Zero or a negative count ends the signal, even before the announced length is reached. A
        // shorter block is written with just the seconds it holds.
        if (seconds <= 0)
            break;
        const int samples = seconds * SignalRate;
        // Four channels of two bytes each make 8 bytes per sample; put advances through exactly
        // this space, low byte first.
        frames.resize(static_cast<std::size_t>(samples) * 8);
        std::uint8_t* out = frames.data();
        const auto put = [&out](int value) {
            *out++ = static_cast<std::uint8_t>(value);
            *out++ = static_cast<std::uint8_t>(value >> 8);
        };
        for (std::size_t i = 0; i < static_cast<std::size_t>(samples); ++i) {
            for (std::size_t c = 0; c < 3; ++c) {
                // The sample is centred on zero for the filter, then put back around 2048 with its
                // sign reversed: a filter output of 100 is written as 1948.
                filters[c].Push(plain(ch[c][i]) - 2048);
                put(2048 - filters[c].Output());
            }
            // The fourth channel bypasses the filter and is only mirrored: 2048 becomes 2560.
            put(4608 - plain(ch[3][i]));
        }
        if (!ecg.Write(frames)) {
            writeFailed = true;
            break;
        }
        if (pace.Due() && !report(2, static_cast<int>(std::int64_t { start } * 100 / length)))
            break;
    }
    closeRecord();
    if (writeFailed || !ecg.Commit()) {
        // A cut signal is never handed over as the study.
        ecg.Discard();
        LastError = DvxFileError;
        report(2, 0);
        return;
    }
    report(2, 100);
    LastError = DvxOk;
}

// Runs on the probe thread, so the store is touched only under the lock. The stop flag is seen
// only when the plug-in calls back, so the join in StopProbe may wait for the next record.
int TValDriver::probeCallback(const void* record, void* context)
{
    auto& self = *static_cast<TValDriver*>(context);
    const TSignalRecord r = readRecord(record);
    if (r.Data) {
        const auto frame = TValProbe::Frame(r.Sample);
        std::lock_guard lock(self.m_probeLock);
        self.m_probe.Append(frame.data(), static_cast<unsigned>(frame.size()));
    }
    return self.m_stopSignal ? 1 : 0;
}

void TValDriver::StartProbe()
{
    LastError = DvxNoAnswer;
    if (m_probing || !m_lib.Function<ValCheckSignalFn>("_CheckSignal"))
        return;
    m_held = TdvxFuncProbe {};
    m_held.Rate = ProbeRate;
    m_msPerSample = 1000 / ProbeRate;
    m_clock.Pause(StartPauseMs);
    {
        std::lock_guard lock(m_probeLock);
        // Frames left from an earlier probe are dropped before the new thread can add its own.
        m_probe.Reset();
    }
    // Must be cleared before the thread starts, or its first callback would end the new probe at
    // once.
    m_stopSignal = false;
    try {
        m_probeThread = std::thread([this] {
            if (const auto check = m_lib.Function<ValCheckSignalFn>("_CheckSignal"))
                check(static_cast<std::uint32_t>(m_address), static_cast<std::uint32_t>(m_address >> 32), 1,
                    probeCallback, this);
        });
    } catch (...) {
        // The thread could not be started: m_probing stays false and LastError remains
        // DvxNoAnswer.
        return;
    }
    m_probing = true;
    m_clock.Pause(StartPauseMs);
    // The clocks start after the pause, so the time the link needs to come up is not counted as
    // silence.
    m_lastData = m_lastCall = m_clock.NowMs();
    // A value that is not positive makes the first GetProbe return without waiting.
    m_nextDue = -1;
    LastError = DvxOk;
}

bool TValDriver::takeFrame(TdvxFuncProbe* block, std::int64_t now)
{
    std::array<std::int32_t, 3> sample {};
    {
        std::lock_guard lock(m_probeLock);
        if (!m_probe.NextFrame(sample))
            return false;
    }
    *block = m_held;
    for (std::size_t c = 0; c < 3; ++c)
        block->Channels[c] = probeValue(sample[c]);
    block->Repeated = 0;
    // Kept so that a later call without a new frame can repeat it.
    m_held = *block;
    m_lastData = now;
    return true;
}

void TValDriver::GetProbe(TdvxFuncProbe* block)
{
    // Holds the caller to one record per sample period. The next due time is counted from this
    // call and not from the last due time, so a late caller does not get a burst of calls without
    // waiting.
    if (m_nextDue > 0)
        while (m_clock.NowMs() < m_nextDue)
            m_clock.Pause(PollMs);
    const std::int64_t now = m_clock.NowMs();
    m_nextDue = now + m_msPerSample;
    LastError = DvxOk;
    if (!takeFrame(block, now)) {
        *block = m_held;
        block->Repeated = 1;
        if (now - m_lastData > NoDataMs)
            LastError = DvxNoAnswer;
    }
    m_lastCall = now;
}

void TValDriver::GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more)
{
    LastError = DvxOk;
    const std::int64_t now = m_clock.NowMs();
    int n = 0;
    while (n < max && takeFrame(&blocks[n], now))
        ++n;
    bool left;
    {
        std::lock_guard lock(m_probeLock);
        // Judged by length alone: enough bytes for one frame count as more to come, before any
        // marker is looked for.
        left = m_probe.Length() >= TValProbe::FrameSize;
    }
    if (n == 0) {
        // Counted from the last call, so that a caller polling a silent recorder gets the
        // periods it missed once, not again at every call.
        bool cut = false;
        n = RepeatLastRecord(m_held, now - m_lastCall, ProbeRate, blocks, max, cut);
        left = left || cut;
        if (now - m_lastData > NoDataMs)
            LastError = DvxNoAnswer;
    }
    if (count)
        *count = n;
    if (more)
        *more = left;
    m_lastCall = now;
}

void TValDriver::StopProbe()
{
    // The flag has to be set before the join, because the callback ends the plug-in's call only
    // when it sees it. Without a running thread the join is skipped, so a second stop does no
    // harm.
    m_stopSignal = true;
    if (m_probeThread.joinable())
        m_probeThread.join();
    m_probing = false;
    LastError = DvxOk;
}

} // namespace DVX
