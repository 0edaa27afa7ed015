#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace core {
class RegistryHive;
}

// The recorder library's settings: one value each for the whole process, read from the settings
// hive at start-up and by the reload export, and changed one by one by the configuration exports
// (which never write the hive). Every link, driver and unpacker reads them, from the caller's
// thread and from the search and link threads alike, so every value is read and written
// atomically (the log folder under a lock).
namespace DVX {

// The library's key in the settings hive of the current user.
inline constexpr std::string_view DriverConfigKey = "Software\\Qorvantis\\Dvxlink\\2.0";

class TDriverConfig
{
public:
    TDriverConfig() = default;
    TDriverConfig(const TDriverConfig&) = delete;
    TDriverConfig& operator=(const TDriverConfig&) = delete;

    // Reads every value of the library's key that exists, in table order; a missing key or value,
    // or a value of another type, keeps the current setting. Values are REG_DWORD (non-zero =
    // true for the flags) but LogPath, which is REG_SZ (REG_EXPAND_SZ accepted). Always true.
    bool Load(const core::RegistryHive& hive);

    // Back to the defaults (tests).
    void Reset();

    // "English" (false): English model names and texts.
    bool English() const { return m_english; }
    void SetEnglish(bool v) { m_english = v; }
    // "DebugMode" (false): the debug log is written.
    bool DebugMode() const { return m_debugMode; }
    void SetDebugMode(bool v) { m_debugMode = v; }
    // "BackupCopy" (false): a study file about to be rewritten is kept under a backup name first.
    bool BackupCopy() const { return m_backupCopy; }
    void SetBackupCopy(bool v) { m_backupCopy = v; }
    // "AlienSupport" (false): the search also tries the other firms' recorders.
    bool AlienSupport() const { return m_alienSupport; }
    void SetAlienSupport(bool v) { m_alienSupport = v; }
    // "SignalColor" (false): live-probe blocks keep the status bits of the channel values.
    bool SignalColor() const { return m_signalColor; }
    void SetSignalColor(bool v) { m_signalColor = v; }
    // "SkipSignals" (false): downloads read at most the first 0x4B800 bytes of the memory.
    bool SkipSignals() const { return m_skipSignals; }
    void SetSkipSignals(bool v) { m_skipSignals = v; }
    // "BpmLegacy" (true): the blood-pressure file is written in its older form (".ad").
    bool BpmLegacy() const { return m_bpmLegacy; }
    void SetBpmLegacy(bool v) { m_bpmLegacy = v; }
    // "MaxFailBlocks" (64): most damaged memory blocks a download and the unpacker read again.
    std::uint16_t MaxFailBlocks() const { return m_maxFailBlocks; }
    void SetMaxFailBlocks(std::uint16_t v) { m_maxFailBlocks = v; }
    // "Probe2000Hz" (false): live probe at 2000 Hz.
    bool Probe2000Hz() const { return m_probe2000Hz; }
    // "LogProbe" (false): the probe store writes its data to the debug log.
    bool LogProbe() const { return m_logProbe; }
    // "MergePace" (false): pacemaker channels are merged when unpacking.
    bool MergePace() const { return m_mergePace; }
    void SetMergePace(bool v) { m_mergePace = v; }
    // "ClipTailEcg" (true): the unpacker clips the end of the ECG.
    bool ClipTailEcg() const { return m_clipTailEcg; }
    void SetClipTailEcg(bool v) { m_clipTailEcg = v; }
    // "Filtration" (0): filter options of the unpacker; low 4 bits = mains rejection.
    std::uint32_t Filtration() const { return m_filtration; }
    void SetFiltration(std::uint32_t v) { m_filtration = v; }
    // "LinearPace" (false): pacemaker-record decoding option of the unpacker.
    bool LinearPace() const { return m_linearPace; }
    // "InquiryTimeslot" (4): length of a Bluetooth inquiry.
    int InquiryTimeslot() const { return m_inquiryTimeslot; }
    void SetInquiryTimeslot(int v) { m_inquiryTimeslot = v; }
    // "UseBthSockets" (false): Bluetooth connections through sockets.
    bool UseBthSockets() const { return m_useBthSockets; }
    void SetUseBthSockets(bool v) { m_useBthSockets = v; }
    // "ThirdsBthStacks" (false): the Bluetooth search also uses other vendors' stacks.
    bool ThirdsBthStacks() const { return m_thirdsBthStacks; }

    // "LogPath" (empty): folder of the debug log, ending in "/" when not empty. Setting a folder
    // that is not empty adds the "/" and creates the folder with its missing parents; when it can
    // neither be found nor created the setting becomes empty (the log then goes to the working
    // folder).
    std::string LogPath() const;
    void SetLogPath(std::string_view folder);

    // "ADCDepth" (0): override of the ADC resolution in bits. Only 0 (the device's own
    // resolution) and 10..16 are taken; any other value leaves the setting unchanged.
    int AdcDepth() const { return m_adcDepth; }
    void SetAdcDepth(int bits);

    // "MicDivider" (0) and "PlwDivider" (0): scale dividers of the blood-pressure file. The file
    // writer replaces a value of 0 or below by 240 and 680 for the rest of the process
    // (EffectiveMicDivider, EffectivePlwDivider).
    int MicDivider() const { return m_micDivider; }
    void SetMicDivider(int v) { m_micDivider = v; }
    int PlwDivider() const { return m_plwDivider; }
    void SetPlwDivider(int v) { m_plwDivider = v; }
    int EffectiveMicDivider();
    int EffectivePlwDivider();

private:
    std::atomic<bool> m_english { false };
    std::atomic<bool> m_debugMode { false };
    std::atomic<bool> m_backupCopy { false };
    std::atomic<bool> m_alienSupport { false };
    std::atomic<bool> m_signalColor { false };
    std::atomic<bool> m_skipSignals { false };
    std::atomic<bool> m_bpmLegacy { true };
    std::atomic<std::uint16_t> m_maxFailBlocks { 64 };
    std::atomic<bool> m_probe2000Hz { false };
    std::atomic<bool> m_logProbe { false };
    std::atomic<bool> m_mergePace { false };
    std::atomic<bool> m_clipTailEcg { true };
    std::atomic<std::uint32_t> m_filtration { 0 };
    std::atomic<bool> m_linearPace { false };
    std::atomic<int> m_inquiryTimeslot { 4 };
    std::atomic<bool> m_useBthSockets { false };
    std::atomic<bool> m_thirdsBthStacks { false };
    mutable std::mutex m_logPathLock;
    std::string m_logPath;
    std::atomic<int> m_adcDepth { 0 };
    std::atomic<int> m_micDivider { 0 };
    std::atomic<int> m_plwDivider { 0 };
};

// The process-wide settings.
TDriverConfig& Config();

// Reads the settings again from the process's settings hive. Always true.
bool LoadDriverConfig();

// The ADC override of the process-wide settings.
void SetAdcDepth(int bits);

// Device constants of the library's key (REG_DWORD), read from the process's settings hive at each
// use rather than at start-up, so that a value set for a real recorder takes effect at the next
// listing or download. Their defaults are placeholders of ours that real recorders need replaced by
// the maker's values.
//
// The maker's USB vendor and product numbers, matched in the hardware identifiers and interface
// paths of the USB devices (kind 2): "UsbVendorId" (0x0483) and "UsbProductId" (0x5740), low 16 bits.
std::uint16_t UsbVendorId();
std::uint16_t UsbProductId();
// The USB-to-SPI bridge's vendor and product numbers on the bus: "UsbBridgeVendorId" and
// "UsbBridgeProductId" (low 16 bits). Their default 0 means that no bridge is known: none is listed
// until the real numbers are set.
std::uint16_t UsbBridgeVendorId();
std::uint16_t UsbBridgeProductId();
// The 4-byte parameter of the auscultatory-lock command that opens the blood-pressure memory of the
// first-generation modules for reading: "BpMemoryGuard" (0x4D454D42), read at each download.
std::uint32_t BpMemoryGuard();
// The maker's 24-byte text that marks a memory card written by the maker's recorders (set-up sector
// bytes 385-408): "CardMakerText" (REG_SZ, default "QOR КАРТА ПАМЯТИ ХОЛТЕРА"), as CP1251 bytes,
// cut or zero-padded to 24. Whatever writes the cards must use the same text.
std::string CardMakerText();
// The maker's 7-byte mark that the blood-pressure monitors carry in their set-up block (monitor
// address 0x86AB): "MonitorMakerMark" (REG_SZ, default "QORABPM"), as CP1251 bytes, cut or
// zero-padded to 7. Read at each open and each set-up written; both must use the same mark.
std::string MonitorMakerMark();
// The PIN with which the maker's later-generation recorders pair over Bluetooth: "BthRecorderPin"
// (REG_SZ, default "8264"), read at each connection. It goes to the pairing agent of the device
// being connected and nowhere else: never into the debug log.
std::string BthRecorderPin();
// The pairing PIN of the other firm's Bluetooth recorder (Altonika): "AltonikaPin" (REG_SZ, default
// "3917"), read at each connection. It is handed only to the pairing agent that answers for the
// device being connected, and never written to the debug log.
std::string AltonikaPin();

} // namespace DVX
