#pragma once

#include <cstdint>
#include <string>

#include "dvxlink/drivers/cm3/cm3probe.h"
#include "dvxlink/kit/basedriver.h"
#include "dvxlink/links/bluetooth/bthsupport.h"

// The driver of the other firm's Bluetooth recorder, the Altonika model (code 241). Once connected
// the recorder streams its ECG channels without being asked (cm3probe.h); the driver counts the
// channels from the first frame, describes the recorder and serves the live probe at the stream's
// own rate. It offers no download, clock, memory or blood-pressure operation (-6).
//
// Every wait runs on the link's clock (TBthSupport::Pause/NowMs). The recorder's pairing PIN is
// the setting AltonikaPin, handed only to the link's pairing agent.
namespace DVX {

class TCm3Driver final : public TBaseDriver
{
public:
    static constexpr std::uint8_t ModelCode = 241;
    // The limit of the waits for the first bytes, for a sync word, for a second's words, and the
    // silence after which the probe reports -2.
    static constexpr int WaitMs = 2400;

    explicit TCm3Driver(TBthBackend& backend = BthBackend());
    ~TCm3Driver() override;

    // "H" or "h" followed by a decimal number 1..999 (leading digits; what follows them is not
    // read).
    static bool IsAltonikaName(const std::string& name);

    // Connects to a device whose name passes the name test and counts the channels of the first
    // frame after a sync word; false (-1) for another name, a failed connection, a silent device
    // or a first frame without the channel tags (the link is then disconnected).
    bool OpenDevice(const TBthDevice& device);
    bool Open() override; // every paired device of the recorder classes in turn
    void Close() override;
    void GetDeviceInfo(TdvxDeviceInfo* info) override;
    void GetDacParams(double* a, double* b, double* c) override;
    void GetDesktop(TdvxDesktopInfo* setup) override;

    // The stream's rate is the number of sample words between two sync words per channel.
    // GetProbe hands out one sample per period of that rate: called early it waits for the
    // period, called late it drops the frames of the missed periods. While nothing new came, the
    // last sample comes back with Repeated = 1, and after WaitMs without stream bytes the last
    // error is -2. GetProbeSerie does not wait: the frames at hand, or as many repeated samples as
    // periods have passed since the last call (at most max, with `more` set when there were more).
    void StartProbe() override;
    void GetProbe(TdvxFuncProbe* block) override;
    void GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more) override;
    void StopProbe() override;

    int Channels() const { return m_channels; }
    const std::string& DeviceName() const { return m_deviceName; }
    bool Probing() const { return m_probing; }
    TBthSupport& Link() { return m_link; }

private:
    bool waitSync();
    bool waitPending(int bytes, int ms);
    void receive();
    bool takeFrame(TdvxFuncProbe* block);
    void handRepeated(TdvxFuncProbe* block);
    std::int64_t nowUs() { return m_link.NowMs() * 1000; }

    TBthSupport m_link;
    std::string m_deviceName;
    int m_channels = 0;
    TCm3Probe m_probe;
    std::int64_t m_lastInput = 0; // the times are in microseconds of the link's clock
    std::int64_t m_lastSample = 0;
    std::int64_t m_nextDue = -1;
    std::int64_t m_usPerSample = 4000;
    TdvxFuncProbe m_held {};
    bool m_probing = false;
};

} // namespace DVX
