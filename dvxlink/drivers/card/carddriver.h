#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dvxlink/drivers/transfer/eventcollector.h"
#include "dvxlink/kit/basedriver.h"
#include "dvxlink/links/card/cardsupport.h"
#include "core/datetime.h"

// The driver of a study that one of the maker's recorders wrote onto its memory card, read in a
// card reader of the computer (link kind 16). The card is found among the removable drives and
// must carry the maker's text in its set-up sector. The card's set-up block answers the device
// queries and takes the set-up of the next study; the download unpacks the ECG and copies the
// motion, sound and blood-pressure areas into their files.
namespace DVX {

class TCardDriver : public TBaseDriver
{
public:
    TCardDriver() = default;
    ~TCardDriver() override = default;

    // The first removable drive that holds the maker's card: last error 0 and link kind 16; else
    // last error -1 and link kind 255.
    bool Open() override;
    // An image of a card whose byte 0 is sector `firstSector`, under the same rules as Open.
    bool OpenImage(const std::string& path, std::uint32_t firstSector);
    // Closes the card and forgets the collected events: last error -1, link kind 255.
    void Close() override;
    void GetRamParams(int* kind, int* size) override; // 255 and 0: a card has no recorder memory
    // The description from the card's set-up block; -2 (nothing filled) without a card.
    void GetDeviceInfo(TdvxDeviceInfo* info) override;
    bool MemoryFull() override; // the card holds a study of some duration
    // Writes an empty set-up of the card's own recording kinds; -2 without a card.
    void ClearMemory() override;
    // The set-up block as the recorder's set-up record; -2 without a card.
    void GetDesktop(TdvxDesktopInfo* setup) override;
    // Writes the set-up block of the next study (sector 8449 only); -2 when that failed.
    void PutDesktop(TdvxDesktopInfo* setup) override;
    // The study into ".ecg" (with ".scr"), and the card's motion, sound and blood-pressure areas
    // into ".acc", ".wav" and ".ad" or ".bpx".
    // Last error 0; -3 without a set-up block, -5 when the ECG could not be unpacked, -2 or -3 when
    // an area could not be read from the card or written whole (that file is then dropped).
    void LoadData(const char* path, TdvxProgressCallback progress) override;
    // The card's first sound area into ".wav"; -6 without one.
    // -2 without a card, -2 or -3 when the area could not be read or the file written.
    void LoadAudioNote(const char* path, TdvxProgressCallback progress) override;
    // 0, the ECG step of the card's converter (10240 / 2^bits, 0 without ECG hardware) and 0.0025;
    // -2 without a card.
    void GetDacParams(double* bp, double* ecg, double* third) override;
    // The research code the recorder stored with the study's last segment (ECG studies only; else
    // 0); -2 without a card.
    int ResearchCode() override;
    // The screening the recorder made at the end of the study: its record in sector 8450 when that
    // carries the study's segment number, else the last one stored in the data blocks of the
    // study's last 32 minutes. -6 when the set-up says there is none, -2 without a card.
    void GetScreening(TdvxScreening* screening) override;
    // The events the last download's unpacker reported, in order (at most 64); last error 0.
    void GetEventTable(TdvxEvent* events) override;

    TCardSupport& Card() { return m_card; }
    TEventCollector& Events() { return m_events; }

    // The computer's local time as the driver reads it (the set-up's dates are checked against
    // it). Tests set a fixed clock; null restores the system's.
    void SetComputerClock(std::function<TDateTime()> clock) { m_computerClock = std::move(clock); }

private:
    bool opened(bool ok);
    // The card is open; else the last error becomes "no answer" and the caller gives up.
    bool cardOpen();
    // The download's steps: the ECG (with the screening) into ".ecg", the last error it leaves
    // (a file of the study that could not be written, or a card that could not be unpacked); then
    // the download mark and the card's areas, the last error they leave. `stopped`: the progress
    // callback stopped the unpacking.
    int unpackStudy(const std::string& path, TdvxProgressCallback progress, const TdvxDeviceInfo& info,
        const TdvxDesktopInfo& desktop, bool& stopped);
    int copyAreas(const std::string& path, TdvxProgressCallback progress, const TdvxDeviceInfo& info,
        const TdvxDesktopInfo& desktop);
    std::vector<TCardArea> recordedAreas();
    TDateTime computerTime() const;

    TCardSupport m_card;
    TEventCollector m_events;
    std::function<TDateTime()> m_computerClock;
};

} // namespace DVX
