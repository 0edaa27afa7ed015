#include "tools/gallery/galleryrecorder.h"

#include <algorithm>

#include "dvxlink/api/dvxlink.h"
#include "dvxlink/kit/setupsample.h"
#include "dvxlink/links/card/blockdevice.h"
#include "dvxlink/links/h12emulator.h"
#include "dvxlink/links/usbemulator.h"
#include "recorder/deviceconnector.h"
#include "recorder/dvxbinding.h"

namespace gallery {

namespace {

// The recorder library's exports compiled into the gallery, in the binding the windows take.
TDvxEntries CompiledExports()
{
    TDvxEntries entries;
#define HOLTER_GALLERY_COMPILED(name) entries.name = &::name;
    HOLTER_DVX_EXPORTS(HOLTER_GALLERY_COMPILED)
#undef HOLTER_GALLERY_COMPILED
    return entries;
}

// No memory cards, whatever the machine has.
class NoBlockDevices final : public DVX::TBlockDevices
{
public:
    std::vector<std::string> Names() override { return {}; }
};

} // namespace

struct TGalleryRecorder::Parts
{
    DVXTEST::TRecorderEmulator Emulator;
    DVXTEST::TEmulatorBackend Backend { Emulator };
    DVXTEST::TBackendScope UsbScope { Backend };
    NoBlockDevices Cards;
    DVXTEST::TBackendScope CardScope { Cards };
    DVXTEST::TH12Recorder Recorder { Emulator };
    TDvxBinding Binding { CompiledExports() };
};

TGalleryRecorder::TGalleryRecorder()
    : m(std::make_unique<Parts>())
{
    // A twelve-lead capable model with option words, a pacemaker detector, the gain choice and the
    // duration limit.
    m->Recorder.Hw = 160;
    m->Recorder.Firmware = 0x31;
    m->Recorder.DeviceFlags = 0x05;
    m->Recorder.OptionsA = (1ull << 12) | (1ull << 17) | (1ull << 27);
    m->Recorder.OptionsB = (1ull << 4) | (1ull << 10) | (1ull << 17);
    m->Backend.AttachOnly(1);
    m->Binding.DvxSetFTDIInitCode(0x83);
    m->Binding.DvxFindOrder(1, 0, 0, 0);
    if (Open()) {
        TdvxDesktopInfo previous = DVXTEST::sampleSetup();
        previous.ExtBpSetting1 = previous.ExtBpSetting2 = 0;
        previous.OscillometricBp = previous.AuscultatoryBp = 0;
        m->Binding.DvxPutDesktop(&previous);
    }
}

TGalleryRecorder::~TGalleryRecorder()
{
    // A search pass still running could open the recorder again after the close: the searches
    // end first.
    FinishDeviceConnectors();
    m->Binding.DvxCloseDevice();
}

IDvx& TGalleryRecorder::Dvx()
{
    return m->Binding;
}

bool TGalleryRecorder::Open()
{
    for (int i = 0; i < 20 && !m->Binding.DvxDeviceOnline(); ++i)
        m->Binding.DvxOpenDevice();
    return m->Binding.DvxDeviceOnline();
}

void TGalleryRecorder::Record(int minutes)
{
    DVXTEST::TH12Recorder& recorder = m->Recorder;
    recorder.Setup.resize(std::max<std::size_t>(recorder.Setup.size(), 96));
    recorder.Setup[0] = 1; // the recorder holds a recording
    recorder.Setup[1] = 0x80 | 0x40 | 0x20; // of three leads
    SYSTEMTIME stamp {};
    if (Open()) {
        TdvxDesktopInfo stored {};
        m->Binding.DvxGetDesktop(&stored);
        stamp = stored.NameStamp;
    }
    if (stamp.wYear == 0)
        stamp = DVXTEST::at(2025, 3, 4, 9, 0);
    recorder.SetRecording(stamp.wYear, stamp.wMonth, stamp.wDay, stamp.wHour, std::min(59, stamp.wMinute + 1), minutes);
}

} // namespace gallery
