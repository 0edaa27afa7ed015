// The download of TCardDriver: the ECG through the card unpacker, then the card's motion, sound and
// blood-pressure areas, and the download mark in sector 8448.
#include "dvxlink/drivers/card/carddownload.h"

#include <array>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "dvxlink/drivers/card/cardareas.h"
#include "dvxlink/drivers/card/carddriver.h"
#include "dvxlink/drivers/transfer/memorypieces.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/geometry.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/studyfile.h"
#include "dvxlink/kit/studyprefix.h"
#include "dvxlink/unpack/cardunpack.h"
#include "core/fileio.h"
#include "core/recordfields.h"

namespace DVX {

using StudyFiles::StudyFile;
using StudyFiles::withExt;

namespace {

constexpr std::uint32_t DownloadMarkSector = 8448;

} // namespace

void CardUnpackOptions(TUnpackOptions& o, const TRecorderDesktop& d, const TdvxDesktopInfo& desktop)
{
    const std::uint64_t a = d.CapabilitySet1();
    const std::uint64_t b = d.CapabilitySet2();
    const int ecg = RecorderEcgChannelCount(d);
    const int pace = RecorderPaceChannelCount(d);
    // Fewer than four ECG channels, or a set prefix flag, turn on inversion and unsigned output
    // together; four or more channels without the flag get neither.
    const bool plain = ecg < 4 || desktop.PrefixFlag != 0;
    o.InvertAll = plain ? 1 : 0;
    o.UnsignedOutput = plain ? 1 : 0;
    LaterGenerationInputOptions(o, a, b);
    // Bit n of the mask stands for channel n counted from zero: 4 is the third channel alone, 2
    // the second, 6 the second and third. The reduced 12-lead test comes first, because such a
    // recording also has three channels and could otherwise end in the case that gives 6.
    std::uint32_t mask = 0;
    if (ecg == 3 && RecorderIsReduced12Lead(d))
        mask = 4;
    else if (ecg == 2 && !OptionBit(b, 4))
        mask = 2;
    else if (ecg == 3 && !OptionBit(b, 4))
        mask = 6;
    // The pace channel follows the ECG channels, so three of them with mask 6 give 6 | 8 = 14. The
    // limit of 32 keeps the shift within the width of the mask.
    if (pace > 0 && ecg < 32 && (o.MergePace || pace == 1))
        mask |= std::uint32_t { 1 } << ecg;
    o.InvertMask = mask;
    o.NoFilter = desktop.PrefixFlag;
}

namespace {

// The 116-byte screening record as the study's ".scr", which the unpacker then extends.
void WriteScreeningFile(const std::string& path, const TdvxScreening& screening)
{
    // A failed create or write discards the file and is not reported, so the download goes on
    // without it.
    StudyFile scr;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&screening);
    if (scr.Create(withExt(path, ".scr"), {}) && scr.Write({ bytes, sizeof screening }))
        scr.Commit();
    else
        scr.Discard();
}

// Puts a fresh prefix over the first 1024 bytes of the unpacked signal.
void RewritePrefix(const std::string& ecgPath, const formats::TStudyFilePrefix& prefix)
{
    // Without O_TRUNC the samples behind the prefix stay as the unpacker wrote them, and without
    // O_CREAT a missing file is not made.
    const int fd = ::open(ecgPath.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    core::WriteAllAt(fd, prefix.Bytes(), 0);
    ::close(fd);
}

} // namespace

// Asks the card twice, first with a null list for the number of areas, then for the areas
// themselves. A failure of either call gives an empty list, which callers cannot tell from a card
// without areas.
std::vector<TCardArea> TCardDriver::recordedAreas()
{
    int count = 0;
    std::vector<TCardArea> areas;
    if (!m_card.FindRecordedAreas(nullptr, &count) || count <= 0)
        return areas;
    areas.resize(static_cast<std::size_t>(count));
    if (!m_card.FindRecordedAreas(areas.data(), &count))
        areas.clear();
    return areas;
}

int TCardDriver::unpackStudy(const std::string& path, TdvxProgressCallback progress, const TdvxDeviceInfo& info,
    const TdvxDesktopInfo& desktop, bool& stopped)
{
    const TRecorderDesktop& d = m_card.Desktop();
    TdvxScreening screening {};
    GetScreening(&screening);
    // GetScreening answers through LastError. It also ends with DvxOk when the set-up announces a
    // screening but no record is found, and the file then holds a zeroed record.
    if (LastError == DvxOk)
        WriteScreeningFile(path, screening);

    TCardUnpack unpack;
    CardUnpackOptions(unpack.Options, d, desktop);
    unpack.Options.Progress = progress;
    m_events.Attach(unpack.Options, this);
    const std::string ecgPath = withExt(path, ".ecg");
    if (!unpack.UnpackCard(&m_card, ecgPath))
        return unpack.FileFailed() ? DvxFileError : DvxUnpackError;
    stopped = unpack.Stopped();
    // The prefix can be replaced only once the unpacker has written the file; a stopped download
    // gets its new prefix too.
    if (desktop.PrefixFlag)
        RewritePrefix(ecgPath, StudyPrefixBuild(info, desktop, RecorderAdcBits(d)));
    return DvxOk;
}

int TCardDriver::copyAreas(
    const std::string& path, TdvxProgressCallback progress, const TdvxDeviceInfo& info, const TdvxDesktopInfo& desktop)
{
    const TRecorderDesktop& d = m_card.Desktop();
    std::array<std::uint8_t, CardSectorBytes> mark {};
    // The whole sector is read first, so that writing it back changes only the mark's own bytes.
    // If it cannot be read, no mark is written but the areas are still copied.
    const bool markRead = m_card.ReadSector(DownloadMarkSector, mark.data());
    const int segments = RecorderSegmentCount(d);
    // Each segment has a 16-bit slot, and all of them get the same segment number: three segments
    // fill bytes 0 to 5. This mark is written before any area is copied, so it does not depend on
    // their result.
    if (markRead && segments > 0) {
        for (int i = 0; i < segments; ++i)
            core::PutU16(mark, 2 * static_cast<std::size_t>(i), RecorderSegmentNumber(d));
        m_card.WriteSector(DownloadMarkSector, mark.data());
    }

    int error = DvxOk;
    bool stopped = false;
    for (const TCardArea& area : recordedAreas()) {
        if (area.Count == 0 || stopped)
            continue;
        TAreaCopy result = TAreaCopy::Done;
        switch (area.Kind) {
        case CardAreaMotion:
            result = CopyMotionArea(m_card, area, path, info, desktop, progress);
            break;
        case CardAreaBloodPressure:
            result = CopyBpArea(m_card, area, path, info, desktop, Config().BpmLegacy(), progress);
            break;
        case CardAreaSound:
            result = CopySoundArea(m_card, area, path, progress);
            break;
        default:
            break;
        }
        stopped = result == TAreaCopy::Stopped;
        // The first error is the one returned; later areas are still copied after it, whereas a
        // stop skips the rest.
        if (error == DvxOk)
            error = AreaCopyError(result);
    }

    // A study of blood pressure alone is marked by the number of its measurements' segment.
    const bool bp = desktop.OscillometricBp || desktop.AuscultatoryBp;
    // Unlike the mark of a study with segments, this one waits until the areas were copied without
    // error or stop.
    if (markRead && error == DvxOk && !stopped && segments == 0 && bp) {
        core::PutU16(mark, 0, core::GetU16(d.Bytes, 180));
        m_card.WriteSector(DownloadMarkSector, mark.data());
    }
    return error;
}

void TCardDriver::LoadData(const char* path, TdvxProgressCallback progress)
{
    // Set beforehand, so that a null path or a missing set-up sector returns with this error.
    LastError = DvxFileError;
    m_events.Clear();
    std::array<std::uint8_t, CardSectorBytes> sector {};
    if (!path || !m_card.GetDesktopSector(sector.data()))
        return;
    const std::string study(path);
    TdvxDesktopInfo desktop {};
    GetDesktop(&desktop);
    TdvxDeviceInfo info {};
    GetDeviceInfo(&info);

    // The result is kept in a local because GetDesktop and GetScreening set LastError on their own
    // account; it is stored only at the end.
    int error = DvxOk;
    bool stopped = false;
    if (desktop.EcgRecorded || HwIsC0Series(m_card.Desktop().HardwareCode()))
        error = unpackStudy(study, progress, info, desktop, stopped);
    // Byte 380: the recorder has not yet put its results on the card; its areas and the mark wait
    // for them. A download stopped during the ECG keeps what it wrote and goes no further.
    if (error == DvxOk && !stopped && !desktop.CardResultsPending)
        error = copyAreas(study, progress, info, desktop);
    LastError = error;
}

void TCardDriver::LoadAudioNote(const char* path, TdvxProgressCallback progress)
{
    if (!path) {
        LastError = DvxFileError;
        return;
    }
    if (!cardOpen())
        return;
    for (const TCardArea& area : recordedAreas()) {
        if (area.Kind == CardAreaSound && area.Count > 0) {
            LastError = AreaCopyError(CopySoundArea(m_card, area, path, progress));
            return;
        }
    }
    // Reached without a sound area that holds data, and also when the list of areas could not be
    // read.
    LastError = DvxNotSupported;
}

} // namespace DVX
