#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/profile.h"
#include "foundation/settings.h"

// The application settings: the program-wide values of settings section "Preference", read once
// at start-up by LoadPreferences and then read directly by every subsystem. A value that is
// missing, of the wrong type or size, or outside its range leaves its variable at its default,
// so the initial values below are part of the contract: an empty section yields exactly them.
// A window that changes a value stores it itself through the settings store and updates the
// variable; nothing writes the section as a whole, and nothing is written back at exit.
//
// The profile's companions "Layout", "Profile", "BegSleep", "EndSleep", "DayFreq", "NightFreq",
// "RepLevel", "BpSignal" and "BpIndicate" are kept in TDefaults (profile.h) and read here too.

// The recorder link order ("QueryOrder"): one byte per position of the search, first searched
// first; the low 4 bits give the connection kind 0..3, bit 7 enables it.
using TLinkOrder = std::array<uint8_t, 4>;

void SetDefaultLinkOrder(TLinkOrder& order); // 0x80, 0x83, 0x82, 0x01
// Valid when the four kind numbers add up to 6 and at least one byte is enabled. Only the sum is
// tested, so a repeated kind whose numbers still add up to 6 passes.
bool IsLinkOrderValid(const TLinkOrder& order);
// For each connection kind its 1-based position in the order, 0 when disabled. Each output starts
// at its default (kind 0 at 1, kind 1 at 4, kind 2 at 3, kind 3 at 2) and is overwritten by the
// byte that names the kind; of two bytes naming one kind the later wins.
void DecodeLinkOrder(const TLinkOrder& order, uint8_t& kind0, uint8_t& kind1, uint8_t& kind2, uint8_t& kind3);

// The network parameters of the hospital exchange ("HL7Param", 10 bytes): bytes 0..3 the server's
// IPv4 address in written order, 4..5 the outgoing port, 6..7 the incoming port (little-endian),
// 8 the dedicated incoming port flag, 9 the flag for sending the ECG as HL7 aECG.
inline constexpr std::size_t kHL7ParamSize = 10;

struct THL7Param
{
    std::array<uint8_t, 4> ServerAddress {};
    uint16_t OutPort = 5000;
    uint16_t InPort = 5000;
    bool DedicatedInPort = false;
    bool SendAecg = true;
};

std::array<uint8_t, kHL7ParamSize> EncodeHL7Param(const THL7Param& param);
THL7Param DecodeHL7Param(std::span<const uint8_t, kHL7ParamSize> bytes); // a non-zero flag byte is set

inline constexpr std::size_t kEpisodeParamsSize = 240; // the event-kind table: 20 records of 12 bytes
inline constexpr std::size_t kColorTableSize = 272; // 68 TColor values

struct TAppSettings
{
    // Folders, each ending in "/" once taken (see LoadPreferences); empty when not set.
    std::string DataPath; // the study files
    std::string ImagePath; // recorder memory images saved on receipt
    std::string LogPath; // the program log and the service library's log
    std::string SharePath; // export of results to a hospital system

    // The maker's contacts that the "About" window shows; a line not configured is not shown.
    std::string MakerAddress;
    std::string MakerPhones;
    std::string MakerMail;
    std::string MakerSite;

    bool DebugMode = false;
    int LogLevel = 0; // above 0 the program log is written
    int RecogMode = 3; // 1..4
    int EcgFilter = 0;
    int SkipAreaBegin = 10; // seconds, 0..60
    int SkipAreaEnd = 0; // seconds, 0..10
    bool EnablePQCalc = false;
    int AutoUpdate = 7; // days between update checks, 0..30; 0 never
    int AutoSave = 0; // seconds, 0..3600; the auto-save timer runs only above 10
    bool AutoDelete = true; // delete outdated hidden preparation files at exit
    int DeleteAge = 7; // days; at least 1
    bool BackupCopy = false;
    bool ImageSave = false;
    TLinkOrder LinkOrder = { 0x80, 0x83, 0x82, 0x01 };
    bool FastBtInquiry = true;
    bool LoadSignals = true;
    bool SkipInflation = true; // held for stored settings; drives nothing
    int ZipCompression = 0; // 0..9
    bool PluginMenu = true;
    bool EmailMenu = true;
    bool HideFuncProbe = false;
    bool History = true;
    bool SavePlace = false;
    int FontSize = 8; // 7..16
    int ScreenSize = 7;
    bool StrictAspect = false;
    int GridType = 2; // 0 none, 1 dotted, 2 millimetre, 3 centimetre, 4 solid
    int GridStep = 10;
    bool RRAsHrate = false;
    bool HollowQRS = true;
    bool ShowPQRST = false;
    bool FixMetter = false;
    bool ClipEcg = false; // held for stored settings: the printed ECG pictures are always clipped
    bool EcgHotKeys = true;
    bool AutoSelect = false;
    bool PlwAudible = false; // held for stored settings; drives nothing
    bool InitOscOnly = true; // held for stored settings; drives nothing
    bool BpmAutoCorr = false;
    bool Tooltips = false;
    bool LabelFront = true;
    bool AllLeads = true;
    bool PickCategory = true;
    bool UnuseGray = false;
    bool RepHrtTrend = true;
    bool DisableFirstPageInReport = false;
    bool ShowDynST = false;
    bool EpisRename = false;
    // The stored event-kind table; empty: the built-in table stays.
    std::optional<std::array<uint8_t, kEpisodeParamsSize>> EpisodeParams;
    bool AllowSetST = false;
    int KMeansCount = 16; // 1..256
    bool SyncByKeys = true;
    int CompAmpl = 1; // amplitude codes 0..3, speed codes 0..4
    int CompSpeed = 2;
    int VioAmpl = 1;
    int VioSpeed = 1;
    int QuantAmpl = 1;
    int QuantSpeed = 2;
    int CompCols = 6; // 3..10
    int VioCols = 6; // 3..10
    int ImposeDepth = 20; // 1..1000
    int CompSort = 0; // 0..2
    // The stored colour scheme (raw TColor values); empty: the built-in scheme stays.
    std::optional<std::array<uint8_t, kColorTableSize>> ColorTable;
    THL7Param HL7Param;
    // The display scales: amplitudes in mm/mV, speeds in 0.1 mm/s, sorted by absolute value; a
    // user's value is held negated so that its sign marks it.
    std::vector<int> Amplitudes = { 5, 10, 20 };
    std::vector<int> Speeds = { 125, 250, 500 };
};

// The program's one instance.
TAppSettings& AppSettings();

// Makes sure a folder exists, creating it with its missing parents; true when it exists
// afterwards. The program's is EnsureFolder of fileutils.h with creation on.
using EnsureFolderFn = std::function<bool(const std::string& folder)>;
bool EnsureFolderCreated(const std::string& folder);

// Reads section "Preference" (opened without create, closed at the end) into the settings and
// the profile companions in TDefaults. A folder value ("DataPath", "ImagePath", "LogPath",
// "SharePath") gets a trailing "/" and is taken only when that folder exists or could be created
// by `ensureFolder`. An invalid "QueryOrder" of the right size is replaced by the default order.
// A "DeleteAge" below 1 is raised to 1, so the clean-up at exit never takes a fresh file (or,
// with a negative age, every file) for outdated. The scale lists start from the built-in values
// and take "Amplitude0", "Amplitude1", ... (and "Speed0", ...) up to the first one missing; a
// value v is added as -v unless v or -v is listed already. A stored 0 (and -2147483648) cannot
// carry the sign that marks a user's value and would make a scale of nothing: it is skipped.
void LoadPreferences(TSettingsStore& store, TAppSettings& settings, TDefaults& defaults,
    const EnsureFolderFn& ensureFolder = EnsureFolderCreated);

// The same for the program: the process-wide store, AppSettings() and Defaults().
void LoadPreferences();

// The most user scale values read per list.
inline constexpr int kMaxUserScales = 1000;

// Stores a scale list as the scale dialog does: deletes "<name>0" up to "<name><list size>" and
// writes each user entry (a negative one), negated back, under "<name>0", "<name>1", ... in list
// order; built-in entries are not stored. `name` is "Amplitude" or "Speed". Section "Preference"
// is opened with create and closed. True when the list is saved in the settings file.
bool StoreUserScales(TSettingsStore& store, std::string_view name, const std::vector<int>& list);
