#include "tools/gallery/galleryrecorder.h"

#include <algorithm>

#include "dvxlink/kit/setupsample.h"
#include "recorderlink/emulatedusbrecorder.h"

namespace gallery {

struct TGalleryRecorder::Parts
{
    DVXTEST::TEmulatedUsbRecorder Usb;
};

TGalleryRecorder::TGalleryRecorder()
    : m(std::make_unique<Parts>())
{
    // A twelve-lead capable model with option words, a pacemaker detector, the gain choice and the
    // duration limit, holding the set-up of an earlier study.
    m->Usb.OfferGainAndDurationLimit();
    m->Usb.PutPreviousStudySetUp();
}

TGalleryRecorder::~TGalleryRecorder() = default;

IDvx& TGalleryRecorder::Dvx()
{
    return m->Usb.Dvx;
}

bool TGalleryRecorder::Open()
{
    return m->Usb.Open();
}

void TGalleryRecorder::Record(int minutes)
{
    DVXTEST::TH12Recorder& recorder = m->Usb.Recorder;
    recorder.Setup.resize(std::max<std::size_t>(recorder.Setup.size(), 96));
    recorder.Setup[0] = 1; // the recorder holds a recording
    recorder.Setup[1] = 0x80 | 0x40 | 0x20; // of three leads
    SYSTEMTIME stamp {};
    if (Open()) {
        TdvxDesktopInfo stored {};
        m->Usb.Dvx.DvxGetDesktop(&stored);
        stamp = stored.NameStamp;
    }
    if (stamp.wYear == 0)
        stamp = DVXTEST::at(2025, 3, 4, 9, 0);
    recorder.SetRecording(stamp.wYear, stamp.wMonth, stamp.wDay, stamp.wHour, std::min(59, stamp.wMinute + 1), minutes);
}

} // namespace gallery
