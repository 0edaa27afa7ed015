/*
 * Holds the process-wide driver settings and reads them from the settings hive. Load copies the
 * stored values into the atomic members of the one object that Config returns, and later readers
 * use those members without touching the hive. The device constants at the end take the other
 * path: each call reads the hive again and falls back to a default. The log folder is the one
 * setting kept under a mutex, because a string cannot be read and replaced atomically.
 */
#include "dvxlink/kit/config.h"

#include <filesystem>
#include <optional>

#include "core/bytes.h"
#include "core/codepage.h"
#include "core/registry.h"

namespace DVX {

namespace {

// Yields nothing unless the value exists, is a REG_DWORD and holds exactly 4 bytes, so callers can
// tell an absent value from a stored 0.
std::optional<std::uint32_t> readDword(const core::RegistryHive& hive, std::string_view name)
{
    const auto value = hive.readValue(DriverConfigKey, name);
    if (!value || value->type != core::REG_DWORD || value->data.size() != 4)
        return std::nullopt;
    return core::ByteReader(value->data).u32(name);
}

std::uint32_t dwordNow(std::string_view name, std::uint32_t fallback)
{
    return readDword(core::ProcessRegistry(), name).value_or(fallback);
}

// The text ends at the first zero byte, which drops a stored terminator and whatever follows it. A
// value that exists but is empty comes back as an empty string, not as absent, so the callers'
// value_or defaults do not replace it.
std::optional<std::string> readText(const core::RegistryHive& hive, std::string_view name)
{
    const auto value = hive.readValue(DriverConfigKey, name);
    if (!value || (value->type != core::REG_SZ && value->type != core::REG_EXPAND_SZ))
        return std::nullopt;
    std::string text(value->data.begin(), value->data.end());
    if (const auto zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    return text;
}

} // namespace

// Settings are stored one after another, not as one step, so a thread reading during a reload can
// see some new and some old values.
bool TDriverConfig::Load(const core::RegistryHive& hive)
{
    if (!hive.keyExists(DriverConfigKey))
        return true;
    const auto flag = [&hive](std::string_view name, std::atomic<bool>& target) {
        if (const auto v = readDword(hive, name))
            target = *v != 0;
    };
    flag("English", m_english);
    flag("DebugMode", m_debugMode);
    flag("BackupCopy", m_backupCopy);
    flag("AlienSupport", m_alienSupport);
    flag("SignalColor", m_signalColor);
    flag("SkipSignals", m_skipSignals);
    flag("BpmLegacy", m_bpmLegacy);
    // Only the low 16 bits are kept: a stored 65537 becomes 1.
    if (const auto v = readDword(hive, "MaxFailBlocks"))
        m_maxFailBlocks = static_cast<std::uint16_t>(*v);
    flag("Probe2000Hz", m_probe2000Hz);
    flag("LogProbe", m_logProbe);
    flag("MergePace", m_mergePace);
    flag("ClipTailEcg", m_clipTailEcg);
    if (const auto v = readDword(hive, "Filtration"))
        m_filtration = *v;
    flag("LinearPace", m_linearPace);
    if (const auto v = readDword(hive, "InquiryTimeslot"))
        m_inquiryTimeslot = static_cast<std::int32_t>(*v);
    flag("UseBthSockets", m_useBthSockets);
    flag("ThirdsBthStacks", m_thirdsBthStacks);
    // The folder and the ADC depth go through their setters, so a stored value meets the same
    // checks as one set by an export.
    if (const auto v = readText(hive, "LogPath"))
        SetLogPath(*v);
    if (const auto v = readDword(hive, "ADCDepth"))
        SetAdcDepth(static_cast<std::int32_t>(*v));
    if (const auto v = readDword(hive, "MicDivider"))
        m_micDivider = static_cast<std::int32_t>(*v);
    if (const auto v = readDword(hive, "PlwDivider"))
        m_plwDivider = static_cast<std::int32_t>(*v);
    return true;
}

// These values repeat the member initialisers in the class, and the two lists must be changed
// together.
void TDriverConfig::Reset()
{
    m_english = false;
    m_debugMode = false;
    m_backupCopy = false;
    m_alienSupport = false;
    m_signalColor = false;
    m_skipSignals = false;
    m_bpmLegacy = true;
    m_maxFailBlocks = 64;
    m_probe2000Hz = false;
    m_logProbe = false;
    m_mergePace = false;
    m_clipTailEcg = true;
    m_filtration = 0;
    m_linearPace = false;
    m_inquiryTimeslot = 4;
    m_useBthSockets = false;
    m_thirdsBthStacks = false;
    {
        std::lock_guard lock(m_logPathLock);
        m_logPath.clear();
    }
    m_adcDepth = 0;
    m_micDivider = 0;
    m_plwDivider = 0;
}

std::string TDriverConfig::LogPath() const
{
    std::lock_guard lock(m_logPathLock);
    return m_logPath;
}

void TDriverConfig::SetLogPath(std::string_view folder)
{
    std::string path(folder);
    if (!path.empty()) {
        if (path.back() != '/')
            path += '/';
        // The error codes keep both calls from throwing. The result of the creation is ignored,
        // since it also reports false for a folder that already exists; the directory test
        // decides.
        std::error_code error;
        std::filesystem::create_directories(path, error);
        if (!std::filesystem::is_directory(path, error))
            path.clear();
    }
    // The lock is taken only for the final assignment, so readers of the path do not wait for the
    // disk work above.
    std::lock_guard lock(m_logPathLock);
    m_logPath = std::move(path);
}

void TDriverConfig::SetAdcDepth(int bits)
{
    // An override of 9 or 17 bits is ignored and the earlier one stays; 0 removes the override.
    if (bits == 0 || (bits >= 10 && bits <= 16))
        m_adcDepth = bits;
}

int TDriverConfig::EffectiveMicDivider()
{
    int expected = m_micDivider;
    // The default is stored only while the divider is still 0 or below. If another thread sets 300
    // in between, the exchange fails, reloads 300 into expected and ends the loop, so that value
    // survives. The weak form may also fail without a change, which the loop simply retries.
    while (expected <= 0 && !m_micDivider.compare_exchange_weak(expected, 240)) { }
    return m_micDivider;
}

int TDriverConfig::EffectivePlwDivider()
{
    int expected = m_plwDivider;
    while (expected <= 0 && !m_plwDivider.compare_exchange_weak(expected, 680)) { }
    return m_plwDivider;
}

TDriverConfig& Config()
{
    // Never destroyed: a link thread may still read a setting while the library unloads.
    static auto* config = new TDriverConfig;
    return *config;
}

bool LoadDriverConfig()
{
    return Config().Load(core::ProcessRegistry());
}

void SetAdcDepth(int bits)
{
    Config().SetAdcDepth(bits);
}

std::uint16_t UsbVendorId()
{
    // Higher bits are dropped by the cast: a stored 0x10483 is used as 0x0483.
    return static_cast<std::uint16_t>(dwordNow("UsbVendorId", 0x0483));
}

std::uint16_t UsbProductId()
{
    return static_cast<std::uint16_t>(dwordNow("UsbProductId", 0x5740));
}

std::uint16_t UsbBridgeVendorId()
{
    return static_cast<std::uint16_t>(dwordNow("UsbBridgeVendorId", 0));
}

std::uint16_t UsbBridgeProductId()
{
    return static_cast<std::uint16_t>(dwordNow("UsbBridgeProductId", 0));
}

std::uint32_t BpMemoryGuard()
{
    return dwordNow("BpMemoryGuard", 0x4D454D42);
}

std::string AltonikaPin()
{
    return readText(core::ProcessRegistry(), "AltonikaPin").value_or("3917");
}

std::string CardMakerText()
{
    const auto text = readText(core::ProcessRegistry(), "CardMakerText").value_or("QOR КАРТА ПАМЯТИ ХОЛТЕРА");
    // Conversion comes before the resize because the length is counted in CP1251 bytes. The
    // default text has 24 characters at one byte each and fills the field exactly, while its
    // Cyrillic letters would take two bytes each in UTF-8.
    std::string bytes = core::Utf8ToCp1251(text);
    bytes.resize(24, '\0');
    return bytes;
}

std::string MonitorMakerMark()
{
    std::string bytes = core::Utf8ToCp1251(readText(core::ProcessRegistry(), "MonitorMakerMark").value_or("QORABPM"));
    // A mark of five characters gets two zero bytes, and one of nine loses its last two.
    bytes.resize(7, '\0');
    return bytes;
}

std::string BthRecorderPin()
{
    return readText(core::ProcessRegistry(), "BthRecorderPin").value_or("8264");
}

} // namespace DVX
