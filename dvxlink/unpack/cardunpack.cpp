/*
 * Turns the contents of a recorder's memory card into the files of a study. UnpackCard reads the
 * set-up sector, picks the block layout and runs prepare, walk and finish in that order over one
 * Walk object. The walk hands each sector to a handler chosen by its flag byte; signalBlock fills
 * gaps, checks the block and decodes it into the signal writer. That writer's frame count is the
 * time base shared by marks, voice notes and pressure data, so the order of writing matters. The
 * signal and its sample files are committed only in finish, once the unpack has succeeded.
 */
#include "dvxlink/unpack/cardunpack.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include "dvxlink/kit/basedriver.h"
#include "dvxlink/kit/bits.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/debuglog.h"
#include "dvxlink/kit/fileutils.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/studyfile.h"
#include "dvxlink/kit/studyprefix.h"
#include "dvxlink/links/card/cardsupport.h"
#include "core/bytes.h"
#include "core/fileio.h"
#include "core/recordfields.h"

namespace DVX {
using StudyFiles::withExt;

namespace {

// A pressure record is split over two sectors: 430 + 406 = 836 bytes.
constexpr std::size_t BpRecordFirstPart = 430;
constexpr std::size_t BpRecordSecondPart = 406;
constexpr int LogRecordSize = 16;
// 15.625 is exact in binary, so SetReoCoefficients can compare against it with ==.
constexpr double RheogramLowRate = 15.625;

int clip16(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, -32768, 32767));
}

std::int32_t bigEndian(const std::uint8_t* p, int count)
{
    return BitsToInt(std::span(p, static_cast<std::size_t>(count)), count, false);
}

// A study file of 16-bit samples beside the signal: its prefix, then the values as they come,
// written under a temporary name until the unpack succeeds.
class TSampleFile
{
public:
    // On failure the object stays closed and Put and Commit do nothing, so a companion file that
    // cannot be made does not stop the unpack.
    bool Open(const std::string& path, const formats::TStudyFilePrefix& prefix)
    {
        m_file = std::make_unique<core::PartFile>(path);
        if (m_file->Create() < 0 || !core::WriteAll(m_file->Descriptor(), prefix.Bytes())) {
            m_file.reset();
            return false;
        }
        return true;
    }
    bool IsOpen() const { return m_file != nullptr; }
    void Put(int v)
    {
        if (!m_file)
            return;
        m_buffer.push_back(static_cast<std::uint8_t>(v));
        // The shift is done unsigned, so the two's complement bytes of a negative value come out
        // low byte first.
        m_buffer.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(v) >> 8));
        if (m_buffer.size() >= 1 << 16)
            flush();
    }
    void Commit()
    {
        if (!m_file)
            return;
        // Up to 64 KiB may still be waiting in the buffer.
        flush();
        BackupExistingFile(m_file->Target());
        if (m_ok)
            m_file->Commit(true);
        m_file.reset();
    }
    void Discard() { m_file.reset(); }

private:
    void flush()
    {
        // A companion that cannot be written is dropped at the end; the signal goes on.
        m_ok = m_ok && core::WriteAll(m_file->Descriptor(), m_buffer);
        // Cleared after a failure too, so memory stays bounded. m_ok never returns to true, so
        // nothing is appended after a lost piece.
        m_buffer.clear();
    }

    std::unique_ptr<core::PartFile> m_file;
    std::vector<std::uint8_t> m_buffer;
    bool m_ok = true;
};

// A rheogram or respiration channel: its high-pass and low-pass stages and the output offset.
struct TExtraChannel
{
    TSampleFile File;
    std::optional<TFilterHighpass> Highpass;
    std::optional<ReoFilter> Lowpass;
    int Offset = 0;

    // The high-pass gets the value unclipped, because a running sum of differences may drift
    // beyond 16 bits while the wave riding on it is small; clipping first would flatten that wave.
    // The offset comes last, after the filters, and the sum is clipped again.
    void Put(int value)
    {
        int v = clip16(value);
        if (Highpass) {
            Highpass->Push(value);
            v = Highpass->Output();
        }
        if (Lowpass)
            v = Lowpass->Apply(v);
        File.Put(clip16(static_cast<std::int64_t>(v) + Offset));
    }
};

} // namespace

// Works out how many frames a block holds. A block has the start values of the first frame, then
// 16-bit differences for the others, then the voice bytes of all frames. For a 498-byte payload, 3
// channels with 9 start bytes and 48 voice bytes per frame: room is 498 - 9 - 48 = 441, each
// further frame costs 6 + 48, so 8 differences make 9 frames, with voice at offset 57 and 489
// bytes used.
TCardBlockGeometry CardBlockGeometry(
    const TRecorderDesktop& d, const TBlockLayout& layout, bool bpGroups, int voiceBytesPerFrame)
{
    TCardBlockGeometry g;
    const bool c0 = HwIsC0Series(d.HardwareCode());
    const std::uint64_t a = d.CapabilitySet1();
    g.Payload = c0 ? 498 : CardBlockDataBytes;
    g.Channels = layout.ChannelCount;
    // With eight ECG leads and option 19 outside the C0 series, the rheogram is no extra channel:
    // it takes the place of a lead in the row, and decode lifts it out there.
    g.Rheogram = (d.Byte(17) & 0x08) && OptionBit(a, 18) && !(OptionBit(a, 19) && layout.EcgChannelCount() == 8 && !c0);
    g.Respiration = c0 && OptionBit(d.CapabilitySet3(), 15);
    const int extras = (g.Rheogram ? 1 : 0) + (g.Respiration ? 1 : 0);
    const int rate = RecorderEcgSampleRate(d);
    // Pressure groups come a thousand a second: 4 per frame at 250 Hz, which adds 36 bytes to each
    // frame.
    g.BpGroups = bpGroups && rate > 0 ? 1000 / rate : 0;
    g.StartBytes = layout.StartValueBytes() + 3 * extras + 9 * g.BpGroups;
    g.FrameBytes = 2 * g.Channels + 2 * extras + 9 * g.BpGroups;
    // A recorder without signal channels still fills its blocks with voice or pressure groups.
    if (g.FrameBytes + voiceBytesPerFrame <= 0)
        return g;
    // The first frame has no differences but does have voice, so its share is set aside before the
    // division.
    const int room = g.Payload - g.StartBytes - voiceBytesPerFrame;
    if (room < 0)
        return g;
    const int differences = room / (g.FrameBytes + voiceBytesPerFrame);
    g.Frames = differences + 1;
    g.VoiceOffset = g.StartBytes + differences * g.FrameBytes;
    g.VoiceBytes = voiceBytesPerFrame * g.Frames;
    g.UsedBytes = g.VoiceOffset + g.VoiceBytes;
    g.Fits = g.UsedBytes <= g.Payload;
    return g;
}

void SetReoCoefficients(ReoFilter& filter, double rate)
{
    struct Set
    {
        float B0, B1, A1, A2;
    };
    // Any other rate gets the coefficients that the ReoFilter constructor sets.
    const Set s = rate == RheogramLowRate ? Set { 0.1551f, 0.3101f, 0.6202f, -0.2404f }
        : rate == 500                     ? Set { 0.00034604f, 0.00069208f, 1.9467f, -0.94808f }
        : rate == 1000                    ? Set { 8.7656e-05f, 0.00017531f, 1.97334f, -0.97369f }
                                          : Set { 0.0013487f, 0.0026974f, 1.89346f, -0.89886f };
    const float b[3] = { s.B0, s.B1, s.B0 };
    const float a[3] = { -1.0f, s.A1, s.A2 };
    filter.SetCoefficients(b, a);
    filter.Gain = 1.0f;
}

// The state of one pass over a card, made anew by each UnpackCard. The pressure data and the voice
// container live in the unpacker itself and are cleared or closed in finish.
struct TCardUnpack::Walk
{
    explicit Walk(const TUnpackOptions& options)
        : out(options)
    {
    }

    TSignalWriter out;
    std::string path;
    TdvxDeviceInfo info {};
    TdvxDesktopInfo setup {};
    int rate = 250;
    int ecg = 0;
    int pace = 0;
    int bits = 12;
    std::uint32_t blocks = 0;
    std::uint16_t segment = 0;
    bool c0 = false;
    bool signal = false; // the set-up records signal channels
    bool signalRead = false; // a block's signal came into the ".ecg", not filler alone
    int progressKind = 1;
    std::optional<core::ProgressPacer> pacer;
    TExtraChannel reo;
    TExtraChannel rsp;
    TSampleFile acc;
    bool rheogramInEcg = false; // 8 leads carrying the rheogram in place of a lead
    // Descriptor of the ".scr" file, or -1 when screening records are to be skipped.
    int scr = -1;
    bool bpOn = false;
    // The minute of the first pressure record; in a study without signal channels the voice notes
    // are numbered from it.
    std::uint32_t firstBpMinute = 0;
    bool bpSeen = false;
    // Voice notes.
    std::unique_ptr<core::PartFile> voiceFile;
    TAudioStream audio;
    bool noteOpen = false;
    // The signal frame at which the open note began; it becomes the note's section number.
    std::int64_t noteStart = 0;
    // Bytes of packed 12-bit audio that go with one signal frame.
    int voicePerFrame = 0;
    // Segments: the entry whose blocks the walk is in.
    int segmentEntry = 0;
    int segmentCount = 0;
    std::int64_t segmentFiller = 0; // the filler of the segment gaps so far
    // Block checks.
    bool counterCheck = false;
    bool haveCounter = false;
    std::uint8_t counter = 0;
    // Event marks.
    bool markPending = false;
    std::uint8_t markKind = 0;
    // The frame of the latest mark still waiting to be reported.
    std::int64_t markAt = 0;
    // The ".log".
    std::vector<std::uint8_t> log;
    // The last gap found by the block counter, held until the next log record takes it.
    std::uint8_t gapBlocks = 0;
    std::uint16_t gapFrames = 0;
    std::uint32_t gapSector = 0;
    // Kept between blocks so that its memory is reused.
    std::vector<int> decoded;
};

TCardUnpack::TCardUnpack() = default;

TCardUnpack::~TCardUnpack()
{
    m_bp.Clear();
    m_voice.Close();
}

// The frames that stand in for a block that is lost or bad. Its flags cannot be believed, so it is
// taken as one without voice or pressure groups. The result is 0 when the geometry does not fit,
// and filler then writes nothing.
int TCardUnpack::plainBlockFrames() const
{
    if (!m_layout)
        return 0;
    if (m_layout->RawMode)
        return m_layout->SamplesPerBlock();
    const TCardBlockGeometry g = CardBlockGeometry(m_desktop, *m_layout, false, 0);
    return g.Fits ? g.Frames : 0;
}

bool TCardUnpack::filler(Walk& w, std::int64_t frames)
{
    if (frames <= 0)
        return true;
    if (!w.out.WriteFiller(frames)) {
        // Tells a failure to write apart from a failure to read the card.
        m_fileFailed = true;
        return false;
    }
    return true;
}

void TCardUnpack::report(std::uint8_t kind, std::uint32_t value)
{
    if (!Options.EventCallback)
        return;
    TdvxEvent event {};
    event.Kind = kind;
    event.Value = value;
    Options.EventCallback(Options.EventContext, &event, Options.Driver);
}

bool TCardUnpack::prepare(Walk& w, const std::string& path)
{
    const TRecorderDesktop& d = m_desktop;
    w.path = path;
    w.rate = RecorderEcgSampleRate(d);
    w.ecg = RecorderEcgChannelCount(d);
    w.pace = RecorderPaceChannelCount(d);
    w.bits = RecorderAdcBits(d);
    w.blocks = RecorderSegmentBlocks(d);
    w.segment = RecorderSegmentNumber(d);
    w.segmentCount = RecorderSegmentCount(d);
    w.c0 = HwIsC0Series(d.HardwareCode());
    w.signal = w.ecg + w.pace > 0;
    w.counterCheck = OptionBit(d.CapabilitySet1(), 25);
    if (Options.Driver) {
        Options.Driver->GetDeviceInfo(&w.info);
        Options.Driver->GetDesktop(&w.setup);
    }
    w.progressKind = w.setup.EcgRecorded ? 2 : 1;

    // The signal file, its prefix from the device and the set-up with the output's geometry.
    const bool merge = Options.MergePace && w.pace > 0;
    const int outBits = Options.AdcOverride ? Options.AdcOverride : w.bits;
    TdvxDesktopInfo ecgSetup = w.setup;
    // Merging folds the pacemaker channels into one: 3 ECG and 3 pacemaker channels give 4 in the
    // file instead of 6.
    ecgSetup.ChannelCount = static_cast<std::uint8_t>(merge ? w.ecg + 1 : w.ecg + w.pace);
    ecgSetup.PacemakerChannels = static_cast<std::uint8_t>(merge ? 1 : w.pace);
    ecgSetup.PacemakerChannel = w.pace > 0 ? 1 : 0;
    ecgSetup.EcgRate = static_cast<std::uint16_t>(w.rate);
    TSourceGeometry source;
    source.Rate = w.rate;
    source.Channels = w.ecg + w.pace;
    source.Aux = w.pace;
    source.Bits = w.bits;
    source.SignedStart = true;
    source.FrameValues = m_layout->ChannelCount;
    source.AuxMask = m_layout->PaceMask;
    source.AuxBits = m_layout->RawMode ? w.bits : 12;
    // A scale of 0 means none was set.
    source.AuxScale = Options.Scale == 0 ? 1.0 : Options.Scale;
    source.Unfiltered = Options.NoFilter != 0;
    if (!w.out.Open(path, StudyPrefixBuild(w.info, ecgSetup, outBits), source)) {
        m_fileFailed = true;
        return false;
    }

    const std::uint32_t filtration = Config().Filtration();
    // Gives a companion file's path and a prefix with its own channel count, rate and bits. The
    // pacemaker fields are zeroed because these files carry no such channels.
    const auto companion = [&](const char* ext, int channels, int rate, int bits) {
        TdvxDesktopInfo s = w.setup;
        s.ChannelCount = static_cast<std::uint8_t>(channels);
        s.PacemakerChannel = 0;
        s.PacemakerChannels = 0;
        s.EcgRate = static_cast<std::uint16_t>(rate);
        return std::pair(withExt(path, ext), StudyPrefixBuild(w.info, s, bits));
    };
    const auto extra = [&](TExtraChannel& channel, const char* ext, double rate, int bits, int offset) {
        // The two switches have opposite senses: bit 14 turns the high-pass off, bit 16 turns the
        // low-pass on. Bit 10 selects the high-pass's start fill.
        if (!((filtration >> 14) & 1)) {
            channel.Highpass.emplace(((filtration >> 10) & 1) != 0);
            // At 250 Hz the window is 250 x 0.512 / 0.04 = 3200 samples, or 12.8 seconds.
            channel.Highpass->Setup(rate, 0.04, 1.0);
        }
        if ((filtration >> 16) & 1) {
            channel.Lowpass.emplace();
            SetReoCoefficients(*channel.Lowpass, rate);
        }
        channel.Offset = offset;
        const auto [file, prefix] = companion(ext, 1, static_cast<int>(rate), bits);
        channel.File.Open(file, prefix);
    };
    // Lifts signed samples into the positive range: 2047 for 12 bits.
    const int halfScale = (1 << (w.bits - 1)) - 1;
    if (w.setup.RheogramChannel) {
        // With option 18 the rheogram comes at the ECG rate in the signal blocks; without it,
        // slowly in the motion blocks.
        if (OptionBit(d.CapabilitySet1(), 18))
            extra(w.reo, ".reo", w.rate, w.bits, halfScale);
        else
            extra(w.reo, ".reo", RheogramLowRate, 12, 0);
        w.rheogramInEcg = !w.c0 && !m_layout->RawMode && w.ecg == 8 && OptionBit(d.CapabilitySet1(), 19);
    }
    if (w.setup.RespirationChannel)
        extra(w.rsp, ".rsp", w.rate, w.bits, halfScale);
    if (w.setup.MotionChannel) {
        auto [file, prefix] = companion(".acc", 3, 15, 10);
        if (w.setup.AccelLeadM)
            prefix.SetBytes(formats::prefixfield::LeadSystem, "M");
        w.acc.Open(file, prefix);
    }
    if (w.setup.OscillometricBp || w.setup.AuscultatoryBp) {
        const auto [file, prefix] = companion(".ad", 0, RecorderBpSignalRate(d), 12);
        m_bp.Begin(prefix, d, Options.Progress);
        w.bpOn = true;
    }
    const std::string scr = withExt(path, ".scr");
    // Opened without O_CREAT: screening records are appended only to a file that is already there,
    // and O_NOFOLLOW refuses a symbolic link.
    w.scr = ::open(scr.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    w.audio.DeviceType = w.info.DeviceType;
    w.audio.OptionSetB = d.CapabilitySet2();
    // Two samples pack into 3 bytes, so 16000 Hz beside 250 frames a second gives 16000 x 3 / 2 /
    // 250 = 96 bytes per frame. The max guards against a rate of 0.
    w.voicePerFrame = AudioSampleRate(w.info.DeviceType, d.CapabilitySet2()) * 3 / 2 / std::max(w.rate, 1);
    if (Config().DebugMode()) {
        core::ByteWriter log(w.log);
        const char magic[] = "QOR LogIO V2";
        // The size includes the terminating zero, so 13 bytes are written. From here on a log that
        // is not empty is what tells signalBlock and finish to keep one.
        log.bytes(std::span(reinterpret_cast<const std::uint8_t*>(magic), sizeof magic));
        TdvxDeviceInfo info = w.info;
        info.ExtraChannels = 255;
        log.bytes(std::span(reinterpret_cast<const std::uint8_t*>(&info), sizeof info));
        w.log.resize(w.log.size() + 512, 0xFF);
        w.log.resize(w.log.size() + BadBlockTableSize, 0);
    }
    w.pacer.emplace(core::ProgressPacer::Start::Waits, m_clock);
    return true;
}

// Joins the two sectors of a pressure record and passes it on. `index` belongs to the walk's loop
// and is moved onto the second sector, which would otherwise be handled again as a record of its
// own.
void TCardUnpack::bpRecord(Walk& w, TCardSupport& card, std::uint32_t& index, const std::uint8_t* sector)
{
    std::uint8_t next[CardSectorBytes] {};
    const bool paired = index + 1 < w.blocks && card.ReadSector(CardFirstDataSector + index + 1, next)
        && (next[CardBlockDataBytes] & CardBlockBpRecord);
    if (paired)
        ++index; // the pair's second sector is taken with it, whether or not it is kept
    if (!w.bpOn)
        return;
    if (!paired) {
        // Without its second half the record is unusable, but the measurement must still be ended.
        m_bp.EndMeasurement({});
        return;
    }
    std::array<std::uint8_t, BpResultSize> record {};
    std::memcpy(record.data(), sector, BpRecordFirstPart);
    std::memcpy(record.data() + BpRecordFirstPart, next, BpRecordSecondPart);
    // Ties the measurement to the signal by the number of frames written so far.
    core::PutU32(record, 4, static_cast<std::uint32_t>(w.out.FileFrames()));
    core::PutU16(record, 828, w.segment);
    const std::uint8_t hw = m_desktop.HardwareCode();
    if (hw != 200 && hw != 208)
        core::PutU16(record, 826, static_cast<std::uint16_t>(core::GetU16(record, 826) * 2));
    m_bp.EndMeasurement(record);
    const std::uint32_t minute = core::GetU32(record, 8);
    if (!w.bpSeen) {
        w.bpSeen = true;
        w.firstBpMinute = minute;
    }
    // Without a signal there is no frame count to number a note by, so the time since the first
    // measurement is used, at 15000 a minute (250 a second): 2 minutes give 30000. A minute equal
    // to or before the first gives 0.
    if (!w.signal && w.noteOpen) {
        const std::int64_t since = static_cast<std::int64_t>(minute) - w.firstBpMinute;
        closeNote(w, since >= 1 ? static_cast<std::uint32_t>(since * 15000) : 0);
    }
}

void TCardUnpack::screening(Walk& w, const std::uint8_t* sector)
{
    if (w.scr < 0)
        return;
    // Records are 10 bytes each, so 400 or 500 bytes of the sector are taken.
    const std::size_t records = (sector[CardBlockDataBytes] & 0x08) ? 40 : 50;
    core::WriteAll(w.scr, std::span(sector, records * 10));
}

void TCardUnpack::motionBlock(Walk& w, const std::uint8_t* sector)
{
    for (int k = 0; k < 168; ++k)
        w.acc.Put((static_cast<std::int16_t>(core::GetU16(std::span(sector, CardBlockDataBytes), 2 * k)) >> 6) + 512);
    // With option 18 the rheogram is taken from the signal blocks, so it is not read here as well.
    if (OptionBit(m_desktop.CapabilitySet1(), 18) || !w.reo.File.IsOpen())
        return;
    for (int k = 0; k < 56; ++k) {
        const std::int32_t v = bigEndian(sector + 336 + 3 * k, 3);
        // Values in the signed 18-bit range lose three bits, so -131072 gives -16384; anything
        // outside it is clipped to 16 bits.
        w.reo.Put(v >= -(1 << 17) && v < (1 << 17) ? v >> 3 : clip16(v));
    }
}

// Ends the open note and adds its audio to the container as section `number`. A note without audio
// is dropped.
void TCardUnpack::closeNote(Walk& w, std::uint32_t number)
{
    w.noteOpen = false;
    if (w.audio.Bytes.empty())
        return;
    // The container comes with its first note: a study without notes has none.
    if (!w.voiceFile) {
        w.voiceFile = std::make_unique<core::PartFile>(withExt(w.path, ".wvс"));
        if (w.voiceFile->Create() < 0 || !m_voice.Create(w.voiceFile->PartName()))
            m_voice.Close();
    }
    // After a failed creation voiceFile stays set, so it is not tried again: this note and the
    // later ones are dropped while the signal goes on.
    if (!m_voice.IsOpen()) {
        w.audio.Clear();
        return;
    }
    const std::string wav = TempFileName(std::filesystem::path(w.path).parent_path().string());
    if (!wav.empty() && SaveAudioToWav(w.audio, wav))
        m_voice.AddFileSection(number, wav);
    // The file only carries the audio into the container and is removed whether or not that
    // worked.
    if (!wav.empty())
        ::unlink(wav.c_str());
    w.audio.Clear();
}

// Consecutive voiced blocks gather into one note; signalBlock closes it at the first signal block
// without voice.
void TCardUnpack::voice(Walk& w, const std::uint8_t* sector, const TCardBlockGeometry& g)
{
    if (!w.noteOpen) {
        w.noteOpen = true;
        w.noteStart = w.out.FileFrames();
        w.audio.Clear();
    }
    if (g.Fits && g.VoiceBytes > 0)
        AppendAudioSamples12(w.audio, std::span(sector + g.VoiceOffset, static_cast<std::size_t>(g.VoiceBytes)));
}

bool TCardUnpack::segmentGap(Walk& w, std::uint32_t index)
{
    // A loop, since one step of the walk may pass the end of more than one segment.
    while (w.segmentEntry + 1 < w.segmentCount && index >= RecorderSegmentEntry(m_desktop, w.segmentEntry).Blocks) {
        ++w.segmentEntry;
        const auto time = [&](int entry) {
            SYSTEMTIME t {};
            DeviceTimeToSystemTime(std::span<const std::uint8_t, 6>(m_desktop.Bytes.data() + 256 + 16 * entry, 6), t);
            return t;
        };
        // Frames due by the recorder's clock since the first segment, less those already written.
        // At 250 Hz, a segment starting 600 s after the first with 140000 frames written needs
        // 150000 - 140000 = 10000 frames of filler.
        const std::int64_t gap = SystemTimeSpan(time(0), time(w.segmentEntry), w.rate) - w.out.FileFrames();
        if (gap < 1)
            continue;
        if (w.segmentFiller + gap > MaxTimelineGapSeconds * w.rate) {
            // No recording pauses that long, in one stretch or in several: the recorder's clock is
            // at fault, and filler for it would be invented signal.
            Log("%t Card unpack: segment %d starts %lld frames later; the study is lost there", w.segmentEntry,
                static_cast<long long>(gap));
            return false;
        }
        // Reported before the filler goes in, so that the event points at the start of the pause.
        report(2, static_cast<std::uint32_t>(w.out.FileFrames()));
        if (!filler(w, gap))
            return false;
        w.segmentFiller += gap;
    }
    return true;
}

// Holds a mark back until it can be reported with its final kind. decode has already run, so the
// frame count here is the end of the current block.
void TCardUnpack::marks(Walk& w, const std::uint8_t* sector)
{
    if (!Options.EventCallback)
        return;
    if (sector[CardBlockDataBytes] & CardBlockMark) {
        // The event's kind is one byte: a typed mark past 155 saturates rather than wrapping into
        // a recorder value or an unused entry.
        const std::uint8_t kind = sector[506] ? static_cast<std::uint8_t>(std::min(sector[506] + 100, 255)) : 1;
        // A typed mark replaces the pending kind, while a plain one leaves a typed kind alone. The
        // time below moves to the latest mark either way.
        if (!w.markPending || kind > 100)
            w.markKind = kind;
        w.markPending = true;
        w.markAt = w.out.FileFrames();
        return;
    }
    // A typed mark goes out at the next block without a mark. A plain one waits more than 10
    // seconds, 2500 frames at 250 Hz, in case a typed mark follows.
    if (w.markPending && (w.markKind > 100 || w.out.FileFrames() - w.markAt > 10LL * w.rate)) {
        report(w.markKind, static_cast<std::uint32_t>(w.markAt));
        w.markPending = false;
    }
}

// Unpacks one block into rows of one value per channel and writes them. On the way it feeds the
// rheogram, respiration and pressure outputs. It fails only when the signal cannot be written.
bool TCardUnpack::decode(Walk& w, const std::uint8_t* sector, const TCardBlockGeometry& g)
{
    const TBlockLayout& layout = *m_layout;
    const int n = layout.ChannelCount;
    auto& out = w.decoded;
    if (layout.RawMode) {
        const int frames = layout.SamplesPerBlock();
        std::vector<int> ecgAt;
        for (int c = 0; c < n && ecgAt.size() < 8; ++c)
            if (!layout.IsPaceChannel(c))
                ecgAt.push_back(c);
        out.resize(static_cast<std::size_t>(frames * n));
        const auto data = std::span(sector, CardBlockDataBytes);
        for (int f = 0; f < frames; ++f) {
            int* row = &out[static_cast<std::size_t>(f * n)];
            for (int c = 0; c < n; ++c)
                row[c] = static_cast<std::int16_t>(core::GetU16(data, static_cast<std::size_t>(2 * (f * n + c))));
            if (w.ecg == 8) {
                // The recorder stores the chest leads against the limb leads' sum.
                const int third = (row[ecgAt[0]] + row[ecgAt[1]]) / 3;
                for (std::size_t e = 2; e < ecgAt.size(); ++e)
                    row[ecgAt[e]] -= third;
            }
        }
        return w.out.Write(out, static_cast<std::size_t>(frames));
    }
    // The start values are corrected in a copy, because the caller still reads marks and log bytes
    // from the sector.
    std::uint8_t block[CardBlockDataBytes];
    std::memcpy(block, sector, CardBlockDataBytes);
    FixBlockStartValues(std::span(block, static_cast<std::size_t>(layout.StartValueBytes())), m_desktop);
    out.resize(static_cast<std::size_t>(g.Frames * n));
    int extra[2] = {};
    const int extras = (g.Rheogram ? 1 : 0) + (g.Respiration ? 1 : 0);
    // The rheogram comes first when both are present; respiration alone takes the first place.
    TExtraChannel* extraOut[2] = { g.Rheogram ? &w.reo : &w.rsp, &w.rsp };
    const std::uint8_t* p = block;
    for (int c = 0; c < n; ++c) {
        // Pacemaker channels start with 2 bytes, the others with 3. The pointer `p` runs through
        // the whole block from here, so each part must be read in the order in which it is stored.
        const int width = layout.IsPaceChannel(c) ? 2 : 3;
        out[static_cast<std::size_t>(c)] = bigEndian(p, width);
        p += width;
    }
    for (int x = 0; x < extras; ++x, p += 3)
        extra[x] = bigEndian(p, 3);
    const auto bpGroups = [&](std::int64_t frame) {
        // `p` moves past the groups even when pressure is not being collected; otherwise the
        // differences after them would be read from the wrong place.
        for (int k = 0; k < g.BpGroups; ++k, p += 9)
            if (w.bpOn)
                m_bp.AddMeasureData(
                    static_cast<int>(frame), bigEndian(p + 4, 3), bigEndian(p + 7, 2), bigEndian(p, 3), p[3]);
    };
    // The block is written only at the end, so this is the number of its first frame.
    const std::int64_t first = w.out.FileFrames();
    bpGroups(first);
    const int reoAt = w.pace + 3;
    const auto takeRheogram = [&](int* row) {
        if (!w.rheogramInEcg || reoAt + 1 >= n)
            return;
        w.reo.Put(row[reoAt]);
        // The mean of the two neighbours fills the lead's place: 100 and 140 give 120.
        row[reoAt] = (row[reoAt - 1] + row[reoAt + 1]) / 2;
    };
    // The ECG channels' own values: the rheogram's place in a row is overwritten after its use.
    std::array<int, 32> running {};
    // The layout must have no more than 32 channels, the size of this array and the width of the
    // pacemaker mask.
    std::copy_n(out.begin(), n, running.begin());
    const std::uint32_t paceMask = layout.PaceMask;
    for (int x = 0; x < extras; ++x)
        extraOut[x]->Put(extra[x]);
    takeRheogram(out.data());
    for (int f = 1; f < g.Frames; ++f) {
        int* row = out.data() + static_cast<std::size_t>(f * n);
        for (int c = 0; c < n; ++c, p += 2) {
            const int v = bigEndian(p, 2);
            // Pacemaker channels store each value whole; the others store differences. A start of
            // 1000 followed by +5 and -3 gives 1005 and 1002.
            row[c] = ((paceMask >> c) & 1) ? v : (running[static_cast<std::size_t>(c)] += v);
        }
        for (int x = 0; x < extras; ++x, p += 2) {
            extra[x] += bigEndian(p, 2);
            extraOut[x]->Put(extra[x]);
        }
        bpGroups(first + f);
        // Must follow the running sums, since it overwrites the rheogram's column in the row.
        takeRheogram(row);
    }
    return w.out.Write(out, static_cast<std::size_t>(g.Frames));
}

// Handles one signal block: voice first, then filler for a segment pause and for lost blocks, then
// the check, and only then the decoding, so that the block lands at its right time. False ends the
// walk; a bad block alone does not.
bool TCardUnpack::signalBlock(Walk& w, std::uint32_t index, const std::uint8_t* sector)
{
    const std::uint8_t flags = sector[CardBlockDataBytes];
    const bool voiced = (flags & CardBlockVoice) != 0;
    const bool bpGroups = (flags & CardBlockBpGroups) != 0;
    const TBlockLayout& layout = *m_layout;
    TCardBlockGeometry g;
    // Raw blocks hold whole frames of 16-bit values with no start values, so the geometry is
    // filled in directly.
    if (layout.RawMode) {
        g.Fits = true;
        g.Channels = layout.ChannelCount;
        g.FrameBytes = 2 * g.Channels;
        g.Frames = layout.SamplesPerBlock();
        g.UsedBytes = g.Frames * g.FrameBytes;
    } else {
        g = CardBlockGeometry(m_desktop, layout, bpGroups, voiced ? w.voicePerFrame : 0);
    }
    if (voiced)
        voice(w, sector, g);
    else if (w.noteOpen)
        closeNote(w, static_cast<std::uint32_t>(w.noteStart));
    if (!segmentGap(w, index))
        return false;

    if (w.counterCheck) {
        const std::uint8_t counter = sector[510];
        // The cast makes the step wrap with the one-byte counter: 254 followed by 1 gives 3, which
        // means two blocks are missing.
        const int step = static_cast<std::uint8_t>(counter - w.counter);
        if (w.haveCounter && step >= 2 && w.signal) {
            const std::int64_t frames = static_cast<std::int64_t>(step - 1) * plainBlockFrames();
            if (!filler(w, frames))
                return false;
            w.gapBlocks = static_cast<std::uint8_t>(step - 1);
            w.gapFrames = static_cast<std::uint16_t>(frames);
            w.gapSector = index;
        }
        w.haveCounter = true;
        w.counter = counter;
    }
    // A bad block is filler in its place, and nothing else of it is believed: not its mark, not
    // its ".log" record. A set-up whose block geometry runs past the data bytes makes every block
    // a bad one.
    if (w.signal && !g.Fits)
        return filler(w, plainBlockFrames());
    // Recorders with a counter keep it in byte 510, where the others keep the sum, so only one of
    // the two checks can apply.
    if (w.signal && !w.counterCheck) {
        const bool exempt
            = OptionBit(m_desktop.CapabilitySet1(), 18) && w.setup.RheogramChannel && w.ecg + w.pace == w.pace + 3;
        // The plain sum of the used bytes, cut to 16 bits, is compared with the low-byte-first
        // word at 510.
        std::uint32_t sum = 0;
        for (int k = 0; k < g.UsedBytes; ++k)
            sum += sector[k];
        const bool good
            = g.UsedBytes == 0 || static_cast<std::uint16_t>(sum) == core::GetU16(std::span(sector, 512), 510);
        if (!good && !exempt)
            return filler(w, g.Frames);
    }
    // Without signal channels a block still carries the pressure groups. A failed write fails the
    // unpack whatever else the block carries.
    if (g.Fits) {
        if (!decode(w, sector, g)) {
            m_fileFailed = true;
            return false;
        }
        w.signalRead = true;
    }
    marks(w, sector);
    if (!w.log.empty()) {
        std::uint8_t r[LogRecordSize] {};
        r[0] = sector[507];
        core::PutU32(r, 1, static_cast<std::uint32_t>(w.out.FileFrames()));
        if (w.counterCheck) {
            r[5] = w.gapBlocks;
            core::PutU16(r, 6, w.gapFrames);
            core::PutU32(r, 8, w.gapSector);
            r[12] = sector[511];
            // Cleared so that a gap appears in one log record only.
            w.gapBlocks = 0;
            w.gapFrames = 0;
            w.gapSector = 0;
        }
        w.log.insert(w.log.end(), r, r + LogRecordSize);
    }
    return true;
}

// Goes through the segment's blocks in card order. It returns false when the card or a write
// fails. A stop by the progress callback sets m_stopped but returns true, so finish keeps what was
// read so far.
bool TCardUnpack::walk(Walk& w, TCardSupport& card)
{
    std::uint8_t sector[CardSectorBytes];
    // Reads block i into `sector` and accepts it only if it carries this segment's number.
    const auto ours = [&](std::uint32_t i) {
        return card.ReadSector(CardFirstDataSector + i, sector)
            && core::GetU16(std::span(sector, 512), 508) == w.segment;
    };
    for (std::uint32_t i = 0; i < w.blocks; ++i) {
        if (!ours(i)) {
            std::uint32_t j = i + 1;
            // The sum is formed in 64 bits so that it cannot wrap, and the search ends at the
            // segment's last block.
            const std::uint32_t last
                = std::min<std::uint64_t>(static_cast<std::uint64_t>(i) + CardSegmentLookAhead, w.blocks - 1ULL);
            while (j <= last && !ours(j))
                ++j;
            if (j > last) {
                Log("%t Card unpack: no sector of segment %u after block %u", w.segment, i);
                return false;
            }
            // `sector` already holds this block from the search. Where the recorder counts its
            // blocks, signalBlock sees the jump and fills in the skipped ones.
            i = j;
        }
        const std::uint8_t flags = sector[CardBlockDataBytes];
        // The order decides when several flags are set: a pressure record goes before screening,
        // and screening before motion.
        if (flags & CardBlockBpRecord)
            bpRecord(w, card, i, sector);
        else if (flags & CardBlockScreening)
            screening(w, sector);
        else if (flags & CardBlockMotion)
            motionBlock(w, sector);
        else if (!signalBlock(w, i, sector))
            return false;
        if (Options.Progress && w.pacer->Due()
            && !Options.Progress(w.progressKind, static_cast<int>(static_cast<std::uint64_t>(i) * 100 / w.blocks))) {
            m_stopped = true;
            break;
        }
    }
    return true;
}

// Ends the pass whether or not the walk succeeded: it closes what is open, then commits or
// discards the files. The order of the steps decides what survives a failure.
bool TCardUnpack::finish(Walk& w, bool ok)
{
    if (ok && w.noteOpen)
        closeNote(w, static_cast<std::uint32_t>(w.noteStart));
    // Marks a failed step as a file failure and passes its result through.
    const auto written = [this](bool done) {
        m_fileFailed = m_fileFailed || !done;
        return done;
    };
    // Every block bad, and the signal filler alone: no ECG. The measurements the walk collected
    // are no less valid for it: they are kept, and the unpack fails for the ECG alone.
    const bool fillerAlone = ok && w.signal && !w.signalRead && w.out.FileFrames() > 0;
    if (fillerAlone)
        Log("%t Card unpack: not one of %u blocks holds a readable signal", w.blocks);
    ok = ok && written(w.out.ClipTail());
    m_framesWritten = w.out.FileFrames();
    if (ok && !fillerAlone && Options.Progress)
        Options.Progress(w.progressKind, 100);
    if (w.scr >= 0)
        ::close(w.scr);
    const bool bpFile = ok && !m_bp.Measurements().empty();
    // The ".ad" goes first: a disk too full for it fails the unpack before any file of the study
    // is replaced, and its earlier ".ad" stays. A save the callback stopped is a stopped walk.
    if (bpFile && !m_bp.SaveToFile(withExt(w.path, ".ad"))) {
        if (m_bp.Stopped())
            m_stopped = true;
        else
            ok = written(false);
    }
    // Only now does a signal of filler alone count as a failure; the pressure file above has
    // already been saved.
    ok = ok && !fillerAlone;
    // A study of blood pressure alone keeps its measurements, not an empty signal.
    if (ok && (w.signal || !bpFile))
        ok = written(w.out.Commit());
    else
        w.out.Discard();
    // The companions follow the signal, so a failed unpack does not replace them.
    if (ok) {
        w.reo.File.Commit();
        w.rsp.File.Commit();
        w.acc.Commit();
    }
    const bool notes = !m_voice.Sections().empty();
    // Closed before the file gets its final name, so that nothing is still writing to it.
    m_voice.Close();
    if (w.voiceFile && ok && notes) {
        BackupExistingFile(w.voiceFile->Target());
        w.voiceFile->Commit(true);
    }
    w.voiceFile.reset();
    m_bp.Clear();
    // A mark still waiting has no later block to send it out.
    if (ok && w.markPending)
        report(w.markKind, static_cast<std::uint32_t>(w.markAt));
    w.audio.Clear();
    // Written even when the unpack failed, and its own failure does not change the result.
    if (!w.log.empty()) {
        const std::string log = withExt(w.path, ".log");
        BackupExistingFile(log);
        core::WriteFileAtomically(log, w.log);
    }
    return ok;
}

bool TCardUnpack::UnpackCard(TCardSupport* card, const std::string& path)
{
    // Reset before the first check, so that an early return does not leave the results of the
    // previous card.
    m_framesWritten = 0;
    m_stopped = false;
    m_fileFailed = false;
    m_layout = nullptr;
    if (!card || !card->IsOpen() || !card->GetDesktopSector(m_desktop.Bytes.data()))
        return false;
    m_layout = RecorderBlockLayout(m_desktop);
    if (!m_layout)
        return false;
    Walk w(Options);
    if (!prepare(w, path)) {
        m_bp.Clear();
        return false;
    }
    // A failed walk still goes through finish, which does the cleaning up.
    return finish(w, walk(w, *card));
}

} // namespace DVX
