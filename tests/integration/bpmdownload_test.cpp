// A blood-pressure monitor's memory downloaded through the recorder library's monitor driver, then
// read by the program's monitor-dump reader.
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "abpm/bpmdumpreader.h"
#include "abpm/pcpprotocol.h"
#include "dvxlink/drivers/mdp/mdpdriver.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/links/bpmonitorpeer.h"
#include "dvxlink/links/usbemulator.h"
#include "dvxlink/scratch.h"

using namespace DVX;
using namespace DVXTEST;

// The peer's memory is filled by hand, downloaded to a file by the driver and parsed from that
// file, so driver and reader must agree on the layout.
TEST(MonitorDownload, TheSavedImageIsReadByTheProgramsDumpReader)
{
    TEmulatorSerialBackend backend;
    TBackendScope scope(backend);
    TBpMonitorPeer peer;
    // The key must equal the device path given to OpenCom below, or the driver would not reach
    // this peer.
    backend.Peers["/dev/ttyS3"] = &peer;
    const std::string mark = MonitorMakerMark();
    // Lies within the block filled below, at offset 0x6AB from 0x8000.
    std::memcpy(&peer.Memory[0x86AB], mark.data(), mark.size());
    auto* block = &peer.Memory[0x8000];
    block[TBpmDumpFile::Count] = 3;
    block[TBpmDumpFile::StartMinute] = 30;
    block[TBpmDumpFile::StartHour] = 9;
    block[TBpmDumpFile::StartDay] = 14;
    block[TBpmDumpFile::StartMonth] = 2;
    peer.Put16(0x8000 + TBpmDumpFile::StartYear, 2024);
    // The shift binds first: 700 | 2048 = 2748. As 700 is below 1024, it keeps the low ten bits to
    // itself, and the reader must get it back out.
    peer.Put16(0x8000 + TBpmDumpFile::SerialWord, 700 | 2 << 10);
    std::memcpy(block + TBpmDumpFile::Name, "PETROV", 6);
    for (int i = 0; i < 3; ++i) {
        // Records lie end to end, RecordSize bytes apart; the first bytes become 120, 121, 122 and
        // the second 0, 15, 30.
        std::uint8_t* r = block + TBpmDumpFile::Records + TBpmDumpFile::RecordSize * i;
        r[0] = static_cast<std::uint8_t>(120 + i);
        r[1] = static_cast<std::uint8_t>(15 * i);
        r[2] = 80;
        r[3] = 70;
    }

    TMdpDriver driver;
    ASSERT_TRUE(driver.OpenCom({ "ttyS3", "/dev/ttyS3", "", 0, "" }));
    const auto folder = ScratchFolder();
    driver.LoadData((folder / "monitor.ecg").string().c_str(), nullptr);
    ASSERT_EQ(driver.LastError, DvxOk);

    TPcpProtocol image;
    // LoadData was given the ".ecg" name; the monitor's image is read from the ".bpm" beside it.
    ASSERT_TRUE(abpm::ReadMonitorDump(image, (folder / "monitor.bpm").string()));
    EXPECT_EQ(image.RecordCount(), 3);
    EXPECT_NE(image.Text(TPcpProtocol::MonitorSerial).find("700"), std::string::npos)
        << image.Text(TPcpProtocol::MonitorSerial);
}
