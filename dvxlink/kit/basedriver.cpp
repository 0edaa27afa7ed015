/*
 * Supplies the fallback behaviour that a driver inherits for each operation it does not override:
 * mostly an error code in LastError and a false or zero result, with the caller's data left alone.
 * Besides these fallbacks it holds the shared openings of a set-up query, an event-table query and
 * a download, which a driver calls first and whose false result means it should return at once.
 * LastError is the state that joins them, since the later steps of an operation overwrite what the
 * opening stored.
 */
#include "dvxlink/kit/basedriver.h"

#include <cstring>

namespace DVX {

bool TBaseDriver::Open()
{
    LastError = DvxNoDevice;
    return false;
}

void TBaseDriver::Close()
{
    LastError = DvxNoDevice;
}

void TBaseDriver::Freeze() { }

bool TBaseDriver::SendCommand(std::uint16_t, void*, std::uint32_t, void*, std::uint32_t)
{
    LastError = DvxNotSupported;
    return false;
}

void TBaseDriver::GetDeviceInfo(TdvxDeviceInfo*)
{
    LastError = DvxNotSupported;
}

void TBaseDriver::GetRamParams(int* a, int* b)
{
    // Each pointer is tested by itself, so a caller may ask for just one of the two values.
    if (a)
        *a = 0;
    if (b)
        *b = 0;
    LastError = DvxNotSupported;
}

bool TBaseDriver::desktopAsked(TdvxDesktopInfo* setup)
{
    // A null record returns before LastError is touched, so the code of the previous operation
    // stays.
    if (!setup)
        return false;
    // Zeroing comes before the exchange, so a recorder that fails to answer leaves an empty set-up
    // and not the caller's old bytes.
    std::memset(setup, 0, sizeof *setup);
    LastError = DvxNoAnswer;
    return true;
}

bool TBaseDriver::eventTableDue(TdvxEvent* events, bool downloaded)
{
    if (!events)
        return false;
    if (!downloaded) {
        // Clears TdvxEventTableSize entries whatever the caller wanted, so the array passed in
        // must have at least that many.
        std::memset(events, 0, sizeof(TdvxEvent) * TdvxEventTableSize);
        LastError = DvxNotSupported;
        return false;
    }
    // LastError is left as it was here; the driver that fills the table sets it.
    return true;
}

bool TBaseDriver::downloadFacts(const char* path, TdvxDeviceInfo& device, TdvxDesktopInfo& setup)
{
    if (!path) {
        LastError = DvxFileError;
        return false;
    }
    // Both calls are virtual and reach the driver's own versions. With the GetDesktop of this
    // class LastError ends as -6, so the download does not start.
    GetDeviceInfo(&device);
    GetDesktop(&setup);
    return LastError == DvxOk;
}

TdvxDeviceInfo TBaseDriver::LoggedFacts()
{
    // Starts from zeros, so a driver that does not fill the description yields an empty one.
    TdvxDeviceInfo info {};
    GetDeviceInfo(&info);
    int a = 0;
    int b = 0;
    GetRamParams(&a, &b);
    // Only the low 8 bits fit the field: 3 stays 3, while 256 would become 0. LastError is
    // afterwards whatever GetRamParams left there.
    info.ExtraChannels = static_cast<std::uint8_t>(a);
    return info;
}

void TBaseDriver::SetTime(SYSTEMTIME*)
{
    LastError = DvxNotSupported;
}

bool TBaseDriver::MemoryFull()
{
    LastError = DvxNotSupported;
    return false;
}

void TBaseDriver::ClearMemory()
{
    LastError = DvxNotSupported;
}

int TBaseDriver::GetPower()
{
    LastError = DvxNotSupported;
    return 0;
}

bool TBaseDriver::PowerLow()
{
    LastError = DvxNotSupported;
    return false;
}

void TBaseDriver::GetDacParams(double*, double*, double*)
{
    LastError = DvxNotSupported;
}

void TBaseDriver::LockAusMethod(bool)
{
    LastError = DvxNotSupported;
}

bool TBaseDriver::AusMethodLocked()
{
    LastError = DvxNotSupported;
    return false;
}

bool TBaseDriver::ConnectedAusSensor()
{
    LastError = DvxNotSupported;
    return false;
}

void TBaseDriver::GetDesktop(TdvxDesktopInfo*)
{
    LastError = DvxNotSupported;
}

void TBaseDriver::PutDesktop(TdvxDesktopInfo*)
{
    LastError = DvxNotSupported;
}

void TBaseDriver::LoadData(const char*, TdvxProgressCallback)
{
    LastError = DvxNotSupported;
}

void TBaseDriver::ReadBlock(std::uint32_t, void*) { }

void TBaseDriver::LoadAudioNote(const char*, TdvxProgressCallback)
{
    LastError = DvxNotSupported;
}

int TBaseDriver::ResearchCode()
{
    LastError = DvxNotSupported;
    return 0;
}

void TBaseDriver::GetEventTable(TdvxEvent*)
{
    LastError = DvxNotSupported;
}

void TBaseDriver::GetScreening(TdvxScreening*)
{
    LastError = DvxNotSupported;
}

void TBaseDriver::StartProbe()
{
    LastError = DvxNotSupported;
}

void TBaseDriver::GetProbe(TdvxFuncProbe*)
{
    LastError = DvxNotSupported;
}

void TBaseDriver::GetProbeSerie(TdvxFuncProbe*, int, int*, bool*)
{
    LastError = DvxNotSupported;
}

void TBaseDriver::GetSteady(TdvxSteadyComponent* steady)
{
    if (steady)
        std::memset(steady, 0, sizeof *steady);
    LastError = DvxNotSupported;
}

void TBaseDriver::PressMeasure(TdvxMeasureCallback)
{
    LastError = DvxNotSupported;
}

void TBaseDriver::BreakMeasure()
{
    LastError = DvxNotSupported;
}

bool TBaseDriver::BreakSupported()
{
    return false;
}

void TBaseDriver::StopProbe()
{
    LastError = DvxNotSupported;
}

int TBaseDriver::ConnectedCable()
{
    LastError = DvxNotSupported;
    return 0;
}

void TBaseDriver::OverrideCable(int)
{
    LastError = DvxNotSupported;
}

void TBaseDriver::GetCustomProfile(int, TdvxCustomProfile*)
{
    LastError = DvxNotSupported;
}

void TBaseDriver::PutCustomProfile(int, TdvxCustomProfile*)
{
    LastError = DvxNotSupported;
}

} // namespace DVX
