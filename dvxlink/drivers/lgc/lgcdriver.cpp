/*
 * Drives a two-channel ECG recorder over a byte link: it identifies the recorder, sets its clock,
 * erases it, downloads its recording and shows its live signal. The variant read on opening
 * selects the page layout, retry behaviour and closing handshake used afterwards. A memory read
 * keeps a fixed order: ReadMemoryHeader sizes the transfer and resets the stream state, buffers
 * are fetched in sequence, and endTransfer ends the exchange. Sample values run on from page to
 * page, so no page can be skipped. LoadData makes this exchange twice, first through GetDesktop
 * for start and duration, then for the samples. Outcomes are left in LastError.
 */
#include "dvxlink/drivers/lgc/lgcdriver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "dvxlink/drivers/transfer/recorderlink.h"
#include "dvxlink/kit/checksums.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/studyfile.h"
#include "dvxlink/kit/studyprefix.h"
#include "core/progresspacer.h"
#include "core/recordfields.h"

namespace DVX {

namespace {

constexpr std::uint8_t LgcModelCode = 2;
constexpr int IdentityBytes = 8;
constexpr std::uint32_t MaxRecordedBytes = 43200000; // 24 h × 250 Hz × 2 channels of one byte
// Variant 2 transfers two bytes for each recorded one, so 4096 recorded bytes fill one page of
// 8192.
constexpr std::uint32_t HalfPageBytes = 4096;
constexpr std::uint32_t HeaderPageBytes = 1024;
constexpr int PageTries = 15;
constexpr std::uint32_t FullDayMinutes = 1440;
constexpr int ProbeRate = 250;
constexpr int ProbeSilenceMs = 2000;

} // namespace

TLgcDriver::~TLgcDriver()
{
    if (m_link.Mode() != 0)
        TLgcDriver::Close();
}

bool TLgcDriver::letters(char first, char second, bool echo, int pauseMs, int answerSize, void* answer)
{
    // The first letter goes into the low byte: 'A' (0x41) and 'N' (0x4E) give 0x4E41. An echo word
    // of 0 stands for no expected echo.
    const auto bytes
        = static_cast<std::uint16_t>(static_cast<std::uint8_t>(first) | static_cast<std::uint8_t>(second) << 8);
    return m_link.SendByteCommand(bytes, echo ? bytes : 0, pauseMs, answerSize, answer);
}

bool TLgcDriver::identify(TLinkKind kind)
{
    std::uint8_t id[IdentityBytes] = {};
    bool ok = letters('A', 'N', true);
    // Each identification byte is asked for with its own 'N'. All eight must arrive, although only
    // bytes 1 and 2 are used.
    for (int i = 0; ok && i < IdentityBytes; ++i)
        ok = m_link.WriteByte('N') && m_link.ReadByte(&id[i]);
    // The members are set only past this check, so a failed try leaves serial and variant at the 0
    // the open methods gave them, and the link closed for the next adapter or port.
    if (!ok || id[1] == 0 || (id[2] != 1 && id[2] != 2)) {
        m_link.Close();
        return false;
    }
    m_serial = id[1];
    m_variant = id[2];
    return openedOn(kind);
}

bool TLgcDriver::OpenFtdi(const TAdapterInfo& adapter)
{
    // Cleared before the link is tried, so that nothing of an earlier recorder survives a failed
    // open.
    m_serial = m_variant = 0;
    LinkKind = LinkNone;
    LastError = DvxNoDevice;
    return adapter.Kind == AdapterFtdi && m_link.OpenFtdi(&adapter) && identify(LinkUsb);
}

bool TLgcDriver::OpenCom(const TComInfo& port)
{
    m_serial = m_variant = 0;
    LinkKind = LinkNone;
    LastError = DvxNoDevice;
    return m_link.OpenCom(&port, false) && identify(LinkSerialBulk);
}

bool TLgcDriver::Open()
{
    if (OpenListedAdapter([this](const TAdapterInfo& adapter) { return OpenFtdi(adapter); }))
        return true;
    TComSupport ports;
    ports.Refresh();
    TComInfo port;
    while (ports.NextPort(&port))
        if (OpenCom(port))
            return true;
    return false;
}

void TLgcDriver::Close()
{
    closeAround(m_probeOn, [this] { m_link.Close(); });
}

void TLgcDriver::GetDeviceInfo(TdvxDeviceInfo* info)
{
    if (!info)
        return;
    // Zeroed first, so every field not set below reads 0. The values come from the identification;
    // nothing is asked of the recorder here.
    std::memset(info, 0, sizeof *info);
    info->LinkKind = static_cast<std::uint8_t>(LinkKind);
    info->DeviceType = LgcModelCode;
    std::snprintf(info->ModelName, sizeof info->ModelName, "%s", DeviceModelName(LgcModelCode));
    std::snprintf(info->SerialNumber, sizeof info->SerialNumber, "%u", m_serial);
    std::snprintf(info->Firmware, sizeof info->Firmware, "%X.0", m_variant);
    info->EcgFlags = 2;
    info->AdcBits = 10;
    LastError = DvxOk;
}

void TLgcDriver::SetTime(SYSTEMTIME* time)
{
    LastError = DvxNoAnswer;
    if (!time || !letters('A', 'T', true))
        return;
    // Six binary bytes, seconds first; the year goes without its century, so 2024 is sent as 24.
    const std::uint8_t clock[6] = { static_cast<std::uint8_t>(time->wSecond), static_cast<std::uint8_t>(time->wMinute),
        static_cast<std::uint8_t>(time->wHour), static_cast<std::uint8_t>(time->wDay),
        static_cast<std::uint8_t>(time->wMonth), static_cast<std::uint8_t>(time->wYear % 100) };
    if (m_link.Write(clock, 6) != 6)
        return;
    m_link.Pause(100);
    // The answer is read only to take it off the link; neither its length nor its content decides
    // the result.
    std::uint8_t answer[14];
    m_link.Read(answer, 14);
    m_link.Purge();
    LastError = DvxOk;
}

void TLgcDriver::ClearMemory()
{
    LastError = DvxNoAnswer;
    if (!letters('A', 'E', false, 200))
        return;
    // Success is settled once the command has been sent; the wait that follows only keeps the
    // caller from addressing a recorder that is still erasing.
    LastError = DvxOk;
    m_link.Pause(m_variant == 1 ? 45000 : 12000);
    m_link.Purge();
}

bool TLgcDriver::ReadMemoryHeader()
{
    LastError = DvxNoAnswer;
    m_cut = false;
    std::uint8_t header[18] = {};
    // Variant 2 echoes the 'S' as 0xAC, variant 1 as itself; the 'c' comes back unchanged from
    // both.
    const std::uint16_t echoes = m_variant == 1 ? 'S' | 'c' << 8 : 0xAC | 'c' << 8;
    if (!m_link.WriteByte(0) || !m_link.SendByteCommand('S' | 'c' << 8, echoes, 0, 18, header))
        return false;
    m_recorded = core::GetU32(header, 14);
    // The recorder gets its own four count bytes back as received, before the count is limited
    // below.
    m_link.Write(header + 14, 4);
    if (m_recorded > MaxRecordedBytes) {
        m_recorded = MaxRecordedBytes;
        m_cut = true;
    }
    if (m_variant == 1) {
        // For variant 1 the 1024-byte header shares the first page with samples. The largest
        // count, 43,200,000, gives 43,201,024 bytes and 5274 pages.
        m_total = std::uint64_t { m_recorded } + HeaderPageBytes;
        m_pages = (m_recorded + PageBytes - 1) / PageBytes;
    } else {
        // For variant 2 the header is a page of its own. A count of 10,000 gives 21,024 bytes and
        // 2 + 1 + 1 = 4 pages: the header, two full pages and one of 3616 bytes. A count of 0
        // still gives one page.
        m_total = 2 * std::uint64_t { m_recorded } + HeaderPageBytes;
        m_pages = m_recorded / HalfPageBytes + 1 + (m_recorded % HalfPageBytes != 0 ? 1 : 0);
    }
    // Both bit streams start afresh, since leftover bits or sample values of an earlier download
    // would corrupt the decoding. The first keeps the default request 'N'.
    m_streams[0] = Stream {};
    m_streams[1] = Stream {};
    m_streams[1].request = 'J';
    LastError = DvxOk;
    // endTransfer puts the latency back to 16, so every successful header read has to be followed
    // by it.
    m_link.SetLatency(8);
    m_link.Pause(100);
    return true;
}

bool TLgcDriver::fetchBuffer(std::uint8_t request, std::uint32_t size, std::vector<std::uint8_t>& out, bool unchecked)
{
    // The four extra bytes hold the check word and stay in `out` after success; callers must stop
    // at `size`.
    out.assign(size + 4, 0);
    for (int attempt = 0; attempt < PageTries; ++attempt) {
        if (attempt > 0 && m_variant == 2)
            m_link.Pause(100);
        const int want = static_cast<int>(size + 4);
        if (m_link.BulkRead(out.data(), want, false, attempt == 0 ? request : 0) != want)
            continue;
        const std::uint32_t stored = core::GetU32(out, size);
        // On a cut variant-2 recording a check word of all ones counts as a failed try, before any
        // checksum is compared.
        if (m_variant == 2 && m_cut && stored == 0xFFFFFFFFu)
            continue;
        if (unchecked || Crc32Matches({ out.data(), size }, stored))
            return true;
    }
    return false;
}

bool TLgcDriver::readStart()
{
    std::vector<std::uint8_t> page;
    // Variant 1 has the start inside its first full page, which is shorter only when the whole
    // transfer is; variant 2 has it in the separate header page.
    const std::uint32_t size
        = m_variant == 1 ? static_cast<std::uint32_t>(std::min<std::uint64_t>(PageBytes, m_total)) : HeaderPageBytes;
    if (!fetchBuffer('N', size, page))
        return false;
    m_start = {};
    m_start.wMinute = page[7];
    m_start.wHour = page[8];
    m_start.wDay = page[9];
    m_start.wMonth = page[10];
    if (m_variant == 2) {
        m_start.wYear = static_cast<std::uint16_t>(2000 + page[11]);
        // One page means the recorder gave a count of 0. With a valid start this is taken as a
        // full memory, so count and total are raised to the 24-hour values.
        if (core::IsValidSystemTime(m_start) && m_pages == 1) {
            m_recorded = MaxRecordedBytes;
            m_total = 2 * std::uint64_t { MaxRecordedBytes } + HeaderPageBytes;
        }
        return true;
    }
    // The recorder keeps no year: the current one, or the one before for a start still ahead.
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    m_start.wYear = static_cast<std::uint16_t>(local.tm_year + 1900);
    // Month, day, hour and minute become one number that sorts by time; 32 exceeds the longest
    // month, so days never run into the next. A start on 20 December read on 5 January compares 12
    // × 32 + 20 = 404 with 1 × 32 + 5 = 37 and gets the year before.
    const int startKey = ((m_start.wMonth * 32 + m_start.wDay) * 24 + m_start.wHour) * 60 + m_start.wMinute;
    const int nowKey = (((local.tm_mon + 1) * 32 + local.tm_mday) * 24 + local.tm_hour) * 60 + local.tm_min;
    if (startKey > nowKey)
        --m_start.wYear;
    return true;
}

void TLgcDriver::endTransfer(bool complete)
{
    if (m_variant == 1) {
        m_link.WriteByte(complete ? 'N' : 0);
        std::uint8_t echo = 0;
        // An echoed 'A' means the recorder is listening again, and a closing 0 with one byte of
        // answer ends the exchange.
        if (m_link.WriteByte('A') && m_link.ReadByte(&echo) && echo == 'A') {
            m_link.WriteByte(0);
            m_link.ReadByte(nullptr);
        } else {
            // Without the echo, leftover data is drained four bytes at a time, until a read comes
            // up short or 30 reads are done.
            std::uint8_t word[4];
            for (int i = 0; i < 30 && m_link.BulkRead(word, 4, false, 0) == 4; ++i)
                m_link.Pause(250);
        }
    } else {
        m_link.WriteByte('3');
    }
    m_link.Pause(200);
    m_link.Purge();
    m_link.SetLatency(16);
}

void TLgcDriver::GetDesktop(TdvxDesktopInfo* setup)
{
    if (!setup)
        return;
    std::memset(setup, 0, sizeof *setup);
    setup->EcgRecorded = 1;
    setup->ChannelCount = 2;
    if (!ReadMemoryHeader())
        return;
    // One minute is 250 × 60 = 15,000 samples per channel. A variant-1 page holds about 4096 per
    // channel, a variant-2 page 2048, so doubling the divisor lets both use HalfPageBytes.
    const std::uint32_t perMinute = m_variant == 1 ? 15000 : 2 * 15000;
    // The first page is left out of the count. A full variant-2 memory has 10,548 pages: 10,547 ×
    // 4096 / 30,000 gives 1440 minutes. Two pages or more count as at least one minute.
    std::uint32_t minutes = m_pages > 1 ? std::max<std::uint32_t>(1, (m_pages - 1) * HalfPageBytes / perMinute) : 0;
    // Zeroed so that a failed readStart leaves no date of an earlier call behind for the validity
    // checks below.
    m_start = {};
    // Variant 2 is asked even at 0 minutes, because a single page with a valid start stands for a
    // full memory.
    if (minutes > 0 || m_variant == 2) {
        readStart();
        m_link.Pause(100);
    }
    // A count over the limit together with an invalid start is doubtful. Variant 1 must then show,
    // in the next page, at least one word other than the two fill patterns; otherwise, and for
    // variant 2, the duration becomes 0.
    if (m_cut && !core::IsValidSystemTime(m_start)) {
        bool data = false;
        std::vector<std::uint8_t> page(PageBytes + 4);
        if (m_variant == 1
            && m_link.BulkRead(page.data(), static_cast<int>(page.size()), false, 'N') == static_cast<int>(page.size()))
            for (std::size_t i = 0; i < PageBytes / 4 && !data; ++i) {
                const std::uint32_t word = core::GetU32(page, 4 * i);
                data = word != 0xFFFFFFFFu && word != 0x1F1FFFFFu;
            }
        if (!data)
            minutes = 0;
    }
    // Ends the exchange begun by the header read; LoadData has to start its own with a new header
    // read.
    endTransfer(true);
    if (m_variant == 2 && minutes == 0 && core::IsValidSystemTime(m_start))
        minutes = FullDayMinutes;
    setup->DurationMinutes = static_cast<std::uint16_t>(minutes);
    if (minutes > 0) {
        setup->StudyStart.wYear = m_start.wYear;
        setup->StudyStart.wMonth = m_start.wMonth;
        setup->StudyStart.wDay = m_start.wDay;
        setup->StudyStart.wHour = m_start.wHour;
        setup->StudyStart.wMinute = m_start.wMinute;
    }
    LastError = DvxOk;
}

bool TLgcDriver::readPage1(std::uint32_t index, std::uint64_t done, std::vector<std::uint8_t>& frames)
{
    // The last page is only as long as the bytes still outstanding.
    const auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>(PageBytes, m_total - done));
    std::vector<std::uint8_t> page;
    if (!fetchBuffer('N', size, page, index + 1 == m_pages))
        return false;
    const auto putFrame = [&frames, this] {
        for (const std::int16_t v : m_channel) {
            frames.push_back(static_cast<std::uint8_t>(v));
            frames.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
        }
    };
    std::uint32_t at = 0;
    if (index == 0) {
        // Page 0 has the header, then one absolute value per channel, which is itself the first
        // frame. A full page 0 gives 1 + (8192 - 1028) / 2 = 3583 frames.
        m_channel[0] = static_cast<std::int16_t>(core::GetU16(page, HeaderPageBytes));
        m_channel[1] = static_cast<std::int16_t>(core::GetU16(page, HeaderPageBytes + 2));
        putFrame();
        at = HeaderPageBytes + 4;
    } else if (index % 8 == 0) {
        // Every eighth page restates the absolute values in bytes 4-7. They only reset the running
        // values and give no frame of their own; the differences follow from byte 8.
        m_channel[0] = static_cast<std::int16_t>(core::GetU16(page, 4));
        m_channel[1] = static_cast<std::int16_t>(core::GetU16(page, 6));
        at = 8;
    }
    // Each byte pair holds one signed 8-bit difference per channel, added to values that run on
    // from the page before.
    for (; at + 1 < size; at += 2) {
        m_channel[0] = static_cast<std::int16_t>(m_channel[0] + static_cast<std::int8_t>(page[at]));
        m_channel[1] = static_cast<std::int16_t>(m_channel[1] + static_cast<std::int8_t>(page[at + 1]));
        putFrame();
    }
    return true;
}

bool TLgcDriver::readBits(Stream& stream, int n, int& out)
{
    out = 0;
    for (int i = 0; i < n; ++i) {
        if (stream.bitsLeft == 0) {
            // readPos starts at the buffer size, so the first bit asked for fetches the first
            // buffer. The limit also keeps the check word behind the data out of the stream.
            if (stream.readPos >= PageBytes) {
                if (!fetchBuffer(stream.request, PageBytes, stream.buffer))
                    return false;
                stream.readPos = 0;
            }
            stream.current = stream.buffer[stream.readPos++];
            stream.bitsLeft = 8;
        }
        // Bits are taken from the top of each byte: the first three of 0xB0 (10110000) give 101,
        // which is 5.
        out = out << 1 | (stream.current >> --stream.bitsLeft & 1);
    }
    return true;
}

bool TLgcDriver::nextSample(Stream& stream, int& out)
{
    constexpr int GroupSamples = 32;
    // Each group of 32 samples opens with 13 bits: the difference width less one, then the low 8
    // and high 2 bits of an absolute value from 0 to 1023. The other 31 samples are differences of
    // 1 to 8 bits.
    if (stream.inGroup == 0) {
        int code = 0, low = 0, high = 0;
        if (!readBits(stream, 3, code) || !readBits(stream, 8, low) || !readBits(stream, 2, high))
            return false;
        stream.width = code + 1;
        stream.value = low + 256 * high;
    } else {
        int bits = 0;
        if (!readBits(stream, stream.width, bits))
            return false;
        // Two's complement of `width` bits.
        if (bits & 1 << (stream.width - 1))
            bits -= 1 << stream.width;
        // With width 3 the bits 110 read as 6, become 6 - 8 = -2 and lower the running value by 2.
        stream.value += bits;
    }
    stream.inGroup = (stream.inGroup + 1) % GroupSamples;
    out = stream.value;
    return true;
}

bool TLgcDriver::readPage2(std::uint32_t index, std::uint64_t done, std::vector<std::uint8_t>& frames)
{
    // The header page is fetched to move the recorder on to the samples and gives no frames.
    if (index == 0) {
        std::vector<std::uint8_t> header;
        return fetchBuffer('N', HeaderPageBytes, header);
    }
    const auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>(PageBytes, m_total - done));
    // A page here means 2048 frames of output, not one buffer: the channels are packed separately,
    // so each stream fetches its next buffer whenever its own bits run out.
    for (std::uint32_t i = 0; i < size / 4; ++i) {
        int values[2] = {};
        if (!nextSample(m_streams[0], values[0]) || !nextSample(m_streams[1], values[1])) {
            m_link.WriteByte('3');
            // Frames already decoded for this page are dropped, so the filler covers the whole
            // page; the bytes 0xFF 0x01 are 511, low byte first.
            frames.clear();
            for (std::uint32_t f = 0; f < size / 4; ++f)
                for (int c = 0; c < 2; ++c) {
                    frames.push_back(0xFF);
                    frames.push_back(0x01);
                }
            return false;
        }
        for (const int v : values) {
            frames.push_back(static_cast<std::uint8_t>(v));
            frames.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(v) >> 8));
        }
    }
    return true;
}

void TLgcDriver::LoadData(const char* path, TdvxProgressCallback progress)
{
    // Without a callback the answer is true, so the download goes on; a callback stops it by
    // returning false.
    const auto report = [progress](int percent) { return !progress || progress(2, percent); };
    if (!path) {
        LastError = DvxFileError;
        return;
    }
    report(0);
    TdvxDeviceInfo device {};
    GetDeviceInfo(&device);
    TdvxDesktopInfo desktop {};
    GetDesktop(&desktop);
    report(0);
    if (LastError != DvxOk)
        return;
    const formats::TStudyFilePrefix prefix = StudyPrefixBuild(device, desktop, 10);
    StudyFiles::StudyFile ecg;
    // Preset so that a failed Create returns with the file error; the header read below then sets
    // its own result, and the loop depends on that being DvxOk.
    LastError = DvxFileError;
    if (!ecg.Create(StudyFiles::withExt(path, ".ecg"), prefix.Bytes()))
        return;
    if (!ReadMemoryHeader()) {
        ecg.Discard();
        return;
    }
    core::ProgressPacer pace(
        core::ProgressPacer::Start::Waits, [this] { return static_cast<std::uint32_t>(m_link.NowMs()); });
    std::vector<std::uint8_t> frames;
    std::uint64_t done = 0;
    bool stopped = false;
    for (std::uint32_t index = 0; index < m_pages && LastError == DvxOk; ++index) {
        frames.clear();
        if (!(m_variant == 1 ? readPage1(index, done, frames) : readPage2(index, done, frames))) {
            // A failing end of a cut recording, or its last page, only ends the download.
            if (index == 0 || !(m_cut || index + 1 == m_pages))
                LastError = DvxNoAnswer;
            else
                done = m_total;
            // Variant 2 tells the recorder and keeps the page's place with frames of 511.
            if (m_variant == 2 && !frames.empty())
                ecg.Write(frames);
            break;
        }
        // Counts transferred bytes, not written ones. For a variant-2 count of 10,000 it runs
        // 1024, 9216, 17,408 and 21,024, the last step limited to what remains.
        done += std::min<std::uint64_t>(index == 0 && m_variant == 2 ? HeaderPageBytes : PageBytes, m_total - done);
        if (!ecg.Write(frames)) {
            LastError = DvxFileError;
            break;
        }
        if (index == 0)
            m_link.Pause(100);
        if (pace.Due() && !report(static_cast<int>(std::uint64_t { index } * 100 / m_pages))) {
            // A stop by the caller is no error: LastError stays DvxOk and the pages written so far
            // are kept.
            stopped = true;
            break;
        }
    }
    const std::int32_t error = LastError;
    // A tolerated failure at the end has set `done` to the total, so the recorder is told the
    // transfer is complete.
    endTransfer(done >= m_total);
    if (!stopped && error == DvxOk)
        report(100);
    // A download cut short by the link keeps what came; a file that could not be written, or to
    // which nothing came, is dropped.
    if (error == DvxFileError || done == 0) {
        ecg.Discard();
        return;
    }
    if (!ecg.Commit())
        LastError = DvxFileError;
}

void TLgcDriver::PutDesktop(TdvxDesktopInfo* setup)
{
    if (!setup)
        return;
    const TdvxSystemTime& stamp = setup->NameStamp;
    // Day of week and milliseconds stay 0; SetTime sends neither. Its LastError is the result of
    // this call.
    SYSTEMTIME time {};
    time.wYear = stamp.wYear;
    time.wMonth = stamp.wMonth;
    time.wDay = stamp.wDay;
    time.wHour = stamp.wHour;
    time.wMinute = stamp.wMinute;
    time.wSecond = stamp.wSecond;
    SetTime(&time);
}

void TLgcDriver::GetDacParams(double*, double* b, double*)
{
    if (b)
        *b = 10.0;
    LastError = DvxOk;
}

bool TLgcProbe::NextFrame(std::uint16_t (&values)[2])
{
    const auto data = Data();
    const int length = Length();
    int at = 0;
    // Looks for the two start bytes and passes over anything before them. Nothing else marks a
    // frame, so the search begins anew on every call.
    while (at + 1 < length && !(data[at] == 0xFE && data[at + 1] == 0xFF))
        ++at;
    if (at + 1 >= length) {
        // No frame start: only a 0xFE at the end may still begin one.
        Consume(length > 0 && data[length - 1] == 0xFE ? length - 1 : length);
        return false;
    }
    // The frame has started but is not all here. With 07 FE FF 10 02 waiting, the 07 is consumed
    // and the other four bytes stay for the next refill.
    if (at + FrameBytes > length) {
        Consume(at);
        return false;
    }
    // The values are read before Consume gives up their bytes. The seventh byte of the frame is
    // consumed unread.
    values[0] = core::GetU16(data, static_cast<std::size_t>(at + 2));
    values[1] = core::GetU16(data, static_cast<std::size_t>(at + 4));
    Consume(at + FrameBytes);
    return true;
}

void TLgcDriver::StartProbe()
{
    LastError = DvxNoAnswer;
    // Calls that come before the first frame repeat this empty block, so it must already carry the
    // rate.
    m_lastBlock = {};
    m_lastBlock.Rate = ProbeRate;
    if (!m_link.SendByteCommand('A' | 'P' << 8, 'A', 0, 0, nullptr))
        return;
    m_link.SetLatency(2);
    m_probe.Reset();
    m_probeOn = true;
    // Both clocks start now, so the silence limit runs from the start of the probe even if no data
    // ever comes.
    m_lastCall = m_lastData = m_link.NowMs();
    LastError = DvxOk;
    m_link.Purge();
}

void TLgcDriver::fillProbe()
{
    if (m_probe.Refill(
            TLgcProbe::FrameBytes, [this](std::vector<std::uint8_t>& bytes) { return m_link.ReadPending(bytes); }))
        m_lastData = m_link.NowMs();
}

bool TLgcDriver::takeBlock(TdvxFuncProbe& out)
{
    std::uint16_t values[2];
    if (!m_probe.NextFrame(values))
        return false;
    // Starting from the last block keeps the rate and any other field not set here.
    TdvxFuncProbe block = m_lastBlock;
    // The signal is turned over and scaled by four: 0 gives 2047, 511 gives 3 and 1023 gives
    // -2045.
    block.Channels[0] = static_cast<std::int16_t>(2047 - 4 * values[0]);
    block.Channels[1] = static_cast<std::int16_t>(2047 - 4 * values[1]);
    block.Repeated = 0;
    // Bytes still in the store after this frame, limited to what the 16-bit field can hold.
    block.Waiting = static_cast<std::int16_t>(std::min(m_probe.Length(), 0x7FFF));
    m_lastBlock = block;
    out = block;
    return true;
}

void TLgcDriver::silenceCheck()
{
    if (m_link.NowMs() - m_lastData > ProbeSilenceMs)
        LastError = DvxNoAnswer;
}

void TLgcDriver::GetProbe(TdvxFuncProbe* block)
{
    if (!block)
        return;
    LastError = DvxOk;
    fillProbe();
    if (takeBlock(*block))
        return;
    *block = m_lastBlock;
    // The caller still gets a usable block; only LastError shows that the silence has lasted too
    // long.
    block->Repeated = 1;
    block->Waiting = static_cast<std::int16_t>(std::min(m_probe.Length(), 0x7FFF));
    silenceCheck();
}

void TLgcDriver::GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more)
{
    LastError = DvxOk;
    int n = 0;
    bool cut = false;
    fillProbe();
    while (blocks && n < max && takeBlock(blocks[n]))
        ++n;
    // True when enough bytes for another frame are left. With null `blocks` nothing is taken, and
    // this still tells whether data waits.
    cut = m_probe.Length() > TLgcProbe::FrameBytes - 1;
    const std::int64_t now = m_link.NowMs();
    // Repeats are made only when not a single new frame came, using the time since the previous
    // call of this method.
    if (n == 0 && blocks) {
        n = RepeatLastRecord(m_lastBlock, now - m_lastCall, ProbeRate, blocks, max, cut);
        silenceCheck();
    }
    m_lastCall = now;
    if (count)
        *count = n;
    if (more)
        *more = cut;
}

void TLgcDriver::StopProbe()
{
    // The FTDI adapter's two vendor calls that enclose this have no counterpart in libftdi1.
    m_link.SetLatency(16);
    m_link.Purge();
    m_link.WriteByte('R');
    m_link.WriteByte('R');
    m_link.Pause(100);
    // Drops what the recorder still sent before it stopped, so that it is not taken for the answer
    // to the next command.
    m_link.Purge();
    m_probeOn = false;
    LastError = DvxOk;
}

} // namespace DVX
