#pragma once

#include <array>
#include <cstdint>

#include "dvxlink/kit/basedriver.h"
#include "dvxlink/links/serial/comsupport.h"
#include "dvxlink/drivers/transfer/probestore.h"

// The driver of the other firm's AT-104 electrocardiograph on a serial port at 115200 baud. It
// serves only the live probe: a 12-lead view of the patient's ECG while the device is connected.
// The device streams a 4-byte header followed by 24 frames of eight signed 16-bit values (the two
// limb leads, then the six chest leads); the driver derives the other four limb leads itself.
//
// Every wait runs on the port's clock (TComSupport::Pause/NowMs), without message pumping.
namespace DVX {

// The probe's input: the bytes received, cut into 16-byte frames after each header.
class TAt104Probe : public TProbeStore
{
public:
    static constexpr int FrameSize = 16;
    static constexpr int FramesPerHeader = 24;

    // The oldest frame: without a frame expected the header is looked for first (everything up to
    // its end is consumed); a frame needs all its 16 bytes. False when none is whole yet.
    bool NextFrame(std::array<std::int16_t, 8>& values);
    void Clear()
    {
        Reset();
        m_expected = 0;
    }

private:
    int m_expected = 0;
};

class TAt104Driver final : public TBaseDriver
{
public:
    static constexpr int Rate = 250;

    ~TAt104Driver() override;

    bool Open() override; // every listed serial port with OpenCom
    // Infrared and Bluetooth ports (kinds 2, 3) are never opened; the device must answer the
    // identification request with its short answer or a frame header within 1000 ms.
    bool OpenCom(const TComInfo& port);
    void Close() override;
    void GetDeviceInfo(TdvxDeviceInfo* info) override;
    void GetDacParams(double* a, double* b, double* c) override;
    void GetDesktop(TdvxDesktopInfo* setup) override;

    // One frame each 4 ms at most; while the device is silent the last block comes back with
    // Repeated = 1, and after 2000 ms without data the last error is -2. The keep-alive request is
    // sent each second.
    void StartProbe() override;
    void GetProbe(TdvxFuncProbe* block) override;
    void GetProbeSerie(TdvxFuncProbe* blocks, int max, int* count, bool* more) override;
    void StopProbe() override;

    // The block of one frame (tests reach it too): I, II and the derived leads.
    static TdvxFuncProbe BlockFromFrame(const TdvxFuncProbe& last, const std::array<std::int16_t, 8>& x);
    TComSupport& Link() { return m_com; }

private:
    bool waitAnswer(int ms);
    void receive();
    void keepAlive();
    void silence(); // the no-data rule

    TComSupport m_com;
    TAt104Probe m_store;
    TdvxFuncProbe m_last {};
    bool m_probeOn = false;
    std::int64_t m_nextKeepAlive = 0;
    std::int64_t m_lastCallEnd = 0;
    std::int64_t m_nextFrame = 0;
    std::int64_t m_dataTime = 0;
    std::int64_t m_serieTime = 0;
};

} // namespace DVX
