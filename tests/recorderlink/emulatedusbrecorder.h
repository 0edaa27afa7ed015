#pragma once

#include <string>
#include <vector>

#include "dvxlink/api/dvxlink.h"
#include "dvxlink/kit/setupsample.h"
#include "dvxlink/links/card/blockdevice.h"
#include "dvxlink/links/h12emulator.h"
#include "dvxlink/links/usbemulator.h"
#include "recorder/deviceconnector.h"
#include "recorder/dvxbinding.h"

// The recorder windows talking to a recorder with no hardware attached: a later-generation
// recorder behind a USB adapter, both emulated, reached through the recorder library's own exports
// compiled into the program (dvxlink/api/exports.cpp and the emulators' sources). One at a time:
// it installs the library's USB and card backends for its lifetime.
namespace DVXTEST {

// The recorder library's exports compiled into this program, in the binding the windows take.
inline TDvxEntries CompiledExports()
{
    TDvxEntries entries;
#define HOLTER_DVX_COMPILED(name) entries.name = &::name;
    HOLTER_DVX_EXPORTS(HOLTER_DVX_COMPILED)
#undef HOLTER_DVX_COMPILED
    return entries;
}

// No memory cards, whatever the machine has.
class TNoBlockDevices final : public DVX::TBlockDevices
{
public:
    std::vector<std::string> Names() override { return {}; }
};

class TEmulatedUsbRecorder
{
public:
    TRecorderEmulator Emulator;
    TEmulatorBackend Backend { Emulator };
    TBackendScope UsbScope { Backend };
    TNoBlockDevices Cards;
    TBackendScope CardScope { Cards };
    TH12Recorder Recorder { Emulator };
    TDvxBinding Dvx { CompiledExports() };

    TEmulatedUsbRecorder()
    {
        Recorder.DeviceFlags = 0x05; // option words, patient-cable detection
        Backend.AttachOnly(1);
        Dvx.DvxSetFTDIInitCode(0x83);
        // Only the USB adapters are searched.
        Dvx.DvxFindOrder(1, 0, 0, 0);
    }
    ~TEmulatedUsbRecorder() { Close(); }
    TEmulatedUsbRecorder(const TEmulatedUsbRecorder&) = delete;
    TEmulatedUsbRecorder& operator=(const TEmulatedUsbRecorder&) = delete;

    // A twelve-lead capable model whose option words offer the gain (B bit 4) and the duration
    // limit (A bit 27).
    void OfferGainAndDurationLimit()
    {
        Recorder.Hw = 160;
        Recorder.Firmware = 0x31;
        Recorder.OptionsA = (1ull << 12) | (1ull << 17) | (1ull << 27);
        Recorder.OptionsB = (1ull << 4) | (1ull << 10) | (1ull << 17);
    }

    // Opens the recorder from this thread when no search has; false when it cannot be reached.
    bool Open()
    {
        for (int i = 0; i < 20 && !Dvx.DvxDeviceOnline(); ++i)
            Dvx.DvxOpenDevice();
        return Dvx.DvxDeviceOnline();
    }

    // Opens the recorder and gives it the set-up of an earlier study, so that it reads as a
    // recorder with its memory card in (an empty set-up block reads as a missing card); false when
    // the recorder cannot be reached or refuses it.
    bool PutPreviousStudySetUp()
    {
        if (!Open())
            return false;
        TdvxDesktopInfo previous = sampleSetup();
        previous.ExtBpSetting1 = previous.ExtBpSetting2 = 0;
        previous.OscillometricBp = previous.AuscultatoryBp = 0;
        return Dvx.DvxPutDesktop(&previous) == 0;
    }

    // A search pass still running could open the recorder again after the close, leaving the
    // library holding this emulator: the searches end first.
    void Close()
    {
        FinishDeviceConnectors();
        Dvx.DvxCloseDevice();
    }
};

} // namespace DVXTEST
