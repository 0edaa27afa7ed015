#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "dvxlink/kit/basedriver.h"
#include "dvxlink/kit/commands.h"
#include "dvxlink/kit/converters.h"
#include "dvxlink/kit/setupblock.h"
#include "dvxlink/links/usb/adapterinfo.h"
#include "formats/tdvxcustomprofile.h"
#include "formats/tdvxdeviceinfo.h"
#include "formats/tdvxfuncprobe.h"
#include "core/datetime.h"

// What the maker's recorder drivers share whatever link they talk over: the recorder's side of a
// link as the drivers use it (a command call, the bytes the recorder sends on its own, the link's
// switch and its clock), the waits that run on that clock, and the clock and start-date rules that
// the first- and later-generation recorders have in common.
namespace DVX {

class TMemoryPieces;
class TUsbSupport;

// The link a driver's exchanges go through. Every wait of a driver runs on NowMs/Pause, so that a
// counted clock (the emulator's) makes the driver's time-outs run without real waiting.
class TRecorderLink
{
public:
    virtual ~TRecorderLink() = default;

    // One command frame: parameters out, `answerSize` answer bytes in; false when the recorder did
    // not answer or answered wrongly. `flags` as TUsbSupport::SendCommand takes them.
    virtual bool Command(
        std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int flags = 0)
        = 0;
    // The bytes the recorder has sent on its own since the last call (never waits).
    virtual std::vector<std::uint8_t> ReadPending() = 0;
    virtual void SetLinkActive(bool on) = 0;
    virtual void SetLatency(std::uint8_t ms) = 0;
    virtual void Purge() = 0;
    virtual void Pause(int ms) = 0;
    virtual std::int64_t NowMs() const = 0;
};

// The USB link as a recorder link; it does not own the link.
class TUsbRecorderLink final : public TRecorderLink
{
public:
    explicit TUsbRecorderLink(TUsbSupport& usb)
        : m_usb(usb)
    {
    }

    bool Command(
        std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize, int flags) override;
    std::vector<std::uint8_t> ReadPending() override;
    void SetLinkActive(bool on) override;
    void SetLatency(std::uint8_t ms) override;
    void Purge() override;
    void Pause(int ms) override; // on the transport's clock; a real sleep without an open port
    std::int64_t NowMs() const override;

private:
    TUsbSupport& m_usb;
};

// Waits for up to `expected` progress bytes of the recorder (a memory clear): at most `firstMs`
// for the first and `nextMs` after each later one, calling `onByte` with the count so far. Returns
// the count received.
int WaitProgressBytes(
    TRecorderLink& link, int expected, int firstMs, int nextMs, const std::function<void(int)>& onByte);

// The stored programme the recorder runs (0-7), asked with the programme query block; -1 when it
// runs none or did not answer.
int QueryActiveProfile(TRecorderLink& link);
// The first part of programme `index` (18 bytes) over bytes 2-19 of a set-up block; false (the
// block untouched) when the recorder did not answer.
bool ReadProfileFirstPart(TRecorderLink& link, int index, TSetupBlock& block);
// The second set-up block: of programme `index` (0-7, marked valid when read), or the recorder's
// own (index -1). False when the recorder did not answer.
bool ReadSecondBlock(TRecorderLink& link, int index, TSecondSetupBlock& block);

// Stored programme `index` read from and written to the recorder: its two blocks, the first of
// which the recorder answers with `firstAnswerSize` bytes on a write. The last-error code: -6 for
// an index outside 0-7 or no record, -2 when an exchange failed (a read leaves the record as it
// was), else 0.
std::int32_t ReadCustomProfile(TRecorderLink& link, int index, TdvxCustomProfile* profile);
std::int32_t WriteCustomProfile(TRecorderLink& link, int index, const TdvxCustomProfile* profile, int firstAnswerSize);

// The device export's raw command: sizes beyond any frame the recorder takes are refused rather
// than sent. True when the recorder answered.
bool BorderCommand(TRecorderLink& link, std::uint16_t cmd, void* params, std::uint32_t paramSize, void* answer,
    std::uint32_t answerSize);

// The next piece of a memory download over the USB link into `fd`, by block reads that ask for the
// extra byte; after a failed attempt a USB-to-SPI bridge is drained and reset. The last error to
// give, as TMemoryPieces::ReadPiece answers it.
int ReadUsbPiece(TMemoryPieces& pieces, TUsbSupport& usb, int fd);

// Lists the USB adapters and hands each to `open` (a driver's OpenAdapter) until one opens; true
// then.
bool OpenListedAdapter(const std::function<bool(const TAdapterInfo&)>& open);

// The firmware text of the device description: "%X.%X" of the version byte's nibbles, with the
// second module's after " / " on dual-module hardware; empty for a recorder that told version 0.
void PutFirmwareText(TdvxDeviceInfo& info, std::uint8_t firmware, std::uint8_t firmware2, bool dualModule);

// Unlocking the auscultatory method writes the four calibration words back: the recorder's own
// when it gives them, else `defaults`; each write is repeated up to three times until the
// recorder echoes the value. False when the recorder refused to open its calibration.
bool UnlockAusMethod(TRecorderLink& link, const std::uint16_t (&defaults)[4]);

// A probe's cuff pressure as the border shows it: it keeps its status bits (above bit 12) only when
// the SignalColor setting asks for them.
std::int16_t CuffPressure(std::int16_t raw);

// The first generation's four-value probe frame as a record over the previous one: an ECG probe's
// three leads (less 2048) and the scale word at 500 Hz; a blood-pressure probe's cuff pressure,
// status and value (less 2048) at 1000 Hz with the fourth word as the scale (kept when its high
// byte is 64 or more), or, on a dual-module recorder, as one of four values chosen by its top two
// bits (0: the scale; 1, 2, 3: leads 2, 1, 0, less 2048).
void FirstGenerationProbeRecord(const std::int16_t* v, bool ecg, bool dualModule, TdvxFuncProbe& r);

// The start of every GetProbeSerie: no records and nothing more yet, through the pointers that are
// given; false when `blocks` has no room for a record.
bool SerieHasRoom(const TdvxFuncProbe* blocks, int max, int* count, bool* more);

// A poll that found no new frame fills the time since the previous poll, at the probe's rate, with
// the last record marked as repeated: at most `max` records, `cut` when more were due. The count.
int RepeatLastRecord(
    const TdvxFuncProbe& last, std::int64_t elapsedMs, int rate, TdvxFuncProbe* blocks, int max, bool& cut);

// The polls of a live probe whose recorder streams frames on its own (the first-generation
// drivers): the driver brings what came into its store, turns frames into records and watches the
// recorder's silence; these give GetProbe and GetProbeSerie. A poll that finds no frame repeats
// the last record, GetProbe once and GetProbeSerie for the time since the previous poll at the
// probe's rate, and checks the silence. Both answer -6 unless the probe runs.
class TProbePolls
{
public:
    virtual ~TProbePolls() = default;

protected:
    void pollOne(TdvxFuncProbe* block, bool running, std::atomic<std::int32_t>& lastError);
    void pollSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more, bool running, int rate,
        std::atomic<std::int32_t>& lastError);

    // -6 unless the probe runs; else 0 and what came brought into the store.
    bool pollBegins(bool running, std::atomic<std::int32_t>& lastError);

    virtual void pumpProbe() = 0; // what came, into the store
    virtual bool takeRecord(TdvxFuncProbe& out) = 0; // the next frame as a record (the last record)
    virtual void silenceCheck() = 0;
    virtual bool probeOverflow() const = 0; // the store lost bytes
    virtual std::int64_t probeNow() = 0; // the link's clock

    TdvxFuncProbe m_lastRecord {};
    std::int64_t m_lastCall = 0;
};

// The recorder's 9-byte clock block of a time: two zero bytes, then the packed time bytes of
// EncodeRecorderTime.
void MakeClockBlock(const SYSTEMTIME& time, std::uint8_t (&block)[9]);

// The set-clock command (0x123A) with the clock block of `time`, sent through a driver's
// `command(cmd, params, paramSize, answer, answerSize)`; true when the recorder answered.
template <class Command> bool SendClockBlock(const SYSTEMTIME& time, Command&& command)
{
    std::uint8_t block[9];
    MakeClockBlock(time, block);
    std::uint8_t answer[9] = {};
    return command(0x123A, block, 9, answer, 9);
}

// A driver's SetTime over SendClockBlock: the last error -2 before the exchange, 0 when the
// recorder took the block; a null time is not sent.
template <class Command>
void SetRecorderClock(const SYSTEMTIME* time, std::atomic<std::int32_t>& lastError, Command&& command)
{
    lastError = DvxNoAnswer;
    if (time && SendClockBlock(*time, command))
        lastError = DvxOk;
}

// How a first-generation driver's GetPower reads the recorder's supply.
struct TSupplyRead
{
    bool Supported = true; // false: the recorder has no reading to give
    bool BpModule = false; // the blood-pressure module's supply is switched on around the readings
    int Readings = 0; // battery queries, each 12 bits on a 10.24 V scale
    bool SkipZero = false; // a reading of 0 answers but does not count
    bool EcgDivider = false; // the ECG recorders' divider factor applies
};

// A first-generation GetPower: -6 and 0 when not supported. Else the last error -2 before the
// exchange; the readings through `command` (as for SendClockBlock), with the blood-pressure
// module's supply switched on before them and off after them, each switch followed by 100 ms
// (`pause`); the last error 0 when any reading answered. The mean of the counted readings in
// hundredths of a volt, 0 without any.
int ReadFirstGenerationSupply(const TSupplyRead& how, std::atomic<std::int32_t>& lastError,
    const std::function<bool(std::uint16_t cmd, const void* params, int paramSize, void* answer, int answerSize)>&
        command,
    const std::function<void(int ms)>& pause);

// What the header of a ".ad" file tells of the recorder that wrote it.
struct TBpHeaderFacts
{
    std::uint8_t HwCode = 0;
    std::uint8_t DeviceFlags = 0;
    std::uint64_t OptionsA = 0; // bytes 6-13
    std::uint64_t OptionsB = 0; // bytes 14-21 (zero for the recorders with one option set)
    std::uint8_t Firmware2 = 0;
    // The index capacity and data start from the memory's own word at 1854 when it holds a sane
    // count; otherwise (and always when false) those of the hardware.
    bool SlotsFromMemory = true;
};

// The 1024-byte header that takes the place of the blood-pressure memory's first 1024 bytes
// (`memory`, the first chunk read) in the ".ad" file, with the set-up fields of `setup`.
std::array<std::uint8_t, BpHeaderSize> MakeBpFileHeader(
    std::span<const std::uint8_t> memory, const TBpHeaderFacts& facts, const TdvxDesktopInfo& setup);

// A recording start whose year lies before the computer's current year (a recorder clock that
// lost its year) is put into the current year, or the year before when that start would lie in
// the future.
SYSTEMTIME RepairStartYear(SYSTEMTIME start, TDateTime now);

} // namespace DVX
