#pragma once

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "recorder/dvxbinding.h"

namespace recordertest {

// The recorder library as the recorder windows meet it: one recorder, online or not, with its two
// records and the answers of the queries and actions. The user-interface thread's calls are
// logged by name (the connector's search calls are not).
class FakeRecorderDvx : public IDvx
{
public:
    std::atomic<bool> Online { false };
    TdvxDeviceInfo Device {};
    TdvxDesktopInfo Desktop {};
    bool MemoryFull = false;
    int MemoryFullError = 0; // the last error after DvxMemoryFull
    bool PowerLow = false;
    int ClearResult = 0;
    std::vector<int> ClearSteps { 0, 50, 100 }; // the percentages reported through DvxClearInfo's callback
    int SetTimeResult = 0;
    std::vector<SYSTEMTIME> TimesSet;
    // Shared with other logs of a test, so that calls of several parties show in one order.
    std::vector<std::string>* Log = &m_ownLog;

    FakeRecorderDvx()
    {
        Device.LinkKind = 1;
        Device.DeviceType = 20;
        std::strcpy(Device.ModelName, "Recorder");
        std::strcpy(Device.SerialNumber, "123456");
    }

    std::vector<std::string> Calls() const { return *Log; }
    bool Called(const std::string& name) const
    {
        for (const std::string& call : *Log)
            if (call == name)
                return true;
        return false;
    }

    bool DvxOpenDevice() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return Online;
    }
    bool DvxDeviceOnline() override { return Online; }
    void DvxCloseDevice() override { log("DvxCloseDevice"); }
    int DvxFreezeDevice() override
    {
        log("DvxFreezeDevice");
        return m_lastError;
    }
    int DvxLastError() override { return m_lastError; }
    void DvxDeviceInfo(TdvxDeviceInfo* info) override
    {
        log("DvxDeviceInfo");
        *info = Device;
        m_lastError = 0;
    }
    void DvxGetDesktop(TdvxDesktopInfo* setup) override
    {
        log("DvxGetDesktop");
        *setup = Desktop;
        m_lastError = 0;
    }
    bool DvxMemoryFull() override
    {
        log("DvxMemoryFull");
        m_lastError = MemoryFullError;
        return MemoryFull;
    }
    bool DvxPowerLow() override { return PowerLow; }
    void DvxClearInfo(TdvxClearCallback callback) override
    {
        log("DvxClearInfo");
        m_clearCallback = callback;
    }
    int DvxClearMemory() override
    {
        log("DvxClearMemory");
        if (m_clearCallback != nullptr)
            for (int step : ClearSteps)
                m_clearCallback(step);
        return m_lastError = ClearResult;
    }
    int DvxSetTime(SYSTEMTIME* time) override
    {
        log("DvxSetTime");
        TimesSet.push_back(*time);
        return m_lastError = SetTimeResult;
    }

private:
    void log(const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        Log->push_back(name);
    }

    std::mutex m_mutex;
    std::vector<std::string> m_ownLog;
    int m_lastError = 0;
    TdvxClearCallback m_clearCallback = nullptr;
};

} // namespace recordertest
