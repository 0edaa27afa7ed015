/*
 * Turns a recorder's hardware code, firmware sub-version and option sets into facts that callers
 * can branch on. DeviceTypeOfHwCode maps the hardware code to a device type code, which is a
 * separate numbering, and DeviceModelName looks that type up in a name table. The Hw predicates
 * test the hardware code alone, and the later functions combine them with option bits. The name
 * table is built on first use and not changed afterwards.
 */
#include "dvxlink/kit/modeltable.h"

#include <array>
#include <initializer_list>
#include <string>

#include "dvxlink/kit/config.h"
#include "core/codepage.h"

namespace DVX {

namespace {

struct ModelName
{
    // The device type code, not the hardware code: hardware 21 is type 3, while type 21 is
    // KRV-PR-11.
    std::uint8_t Type;
    const char* English; // UTF-8 here, CP1251 once converted
    const char* Russian;
};

// Types may share a name, as 3 and 16 do, but a type must stand here once: of two rows with one
// Type, the later would silently win.
constexpr ModelName kModels[] = {
    { 1, "PRV-11", "ПРВ-11" },
    { 2, "KRV-11", "КРВ-11" },
    { 3, "PRV-12", "ПРВ-12" },
    { 16, "PRV-12", "ПРВ-12" },
    { 4, "KRV-12", "КРВ-12" },
    { 5, "KRV-13", "КРВ-13" },
    { 6, "KRV-PR-11", "КРВ-ПР-11" },
    { 21, "KRV-PR-11", "КРВ-ПР-11" },
    { 7, "KRV-PR-12", "КРВ-ПР-12" },
    { 8, "KRV-12t (MCS)", "КРВ-12т (МКС)" },
    { 9, "PRV-11t", "ПРВ-11т" },
    { 17, "KRV-12v", "КРВ-12в" },
    { 19, "KRV-12v", "КРВ-12в" },
    { 18, "PRV-12v «Zarnitsa»", "ПРВ-12в «Зарница»" },
    { 20, "KRV-12v «Rubezh»", "КРВ-12в «Рубеж»" },
    { 22, "KRV-12t", "КРВ-12т" },
    { 23, "KRV-PR-11t", "КРВ-ПР-11т" },
    { 24, "KRV-mini", "КРВ-мини" },
    { 241, "Altonika-Mahaon", "Альтоника-Махаон" },
    { 242, "Schiller AT-104", "Schiller AT-104" },
    { 243, "Valenta MN-08", "Валента МН-08" },
    { 244, "Alive Hearth Monitor", "Alive Hearth Monitor" },
    { 245, "PMT online", "PMT online" },
};

// Both names of every type code in CP1251, built once.
struct NameTable
{
    std::array<std::string, 256> English;
    std::array<std::string, 256> Russian;

    // Fills all 256 slots with the unknown name before the known types overwrite theirs, so a
    // lookup by any byte finds a string.
    NameTable()
    {
        English.fill(core::Utf8ToCp1251("Unknown"));
        Russian.fill(core::Utf8ToCp1251("Неизвестный"));
        for (const auto& m : kModels) {
            English[m.Type] = core::Utf8ToCp1251(m.English);
            Russian[m.Type] = core::Utf8ToCp1251(m.Russian);
        }
    }
};

const NameTable& names()
{
    // C++ guards this initialization against concurrent first calls. The strings are not touched
    // again, so the pointers DeviceModelName hands out stay valid.
    static const NameTable table;
    return table;
}

// Membership in a list of single codes and inclusive ranges.
struct Codes
{
    // The list only refers to its backing array, a temporary of the calling expression. Call has()
    // in that same expression; a copy kept for later would dangle.
    std::initializer_list<std::pair<int, int>> Ranges;

    bool has(std::uint8_t hw) const
    {
        for (const auto& [lo, hi] : Ranges)
            if (hw >= lo && hw <= hi)
                return true;
        return false;
    }
};

constexpr std::pair<int, int> one(int code)
{
    return { code, code };
}

} // namespace

const char* DeviceModelName(std::uint8_t type, bool english)
{
    return english ? names().English[type].c_str() : names().Russian[type].c_str();
}

const char* DeviceModelName(std::uint8_t type)
{
    return DeviceModelName(type, Config().English());
}

std::uint8_t DeviceTypeOfHwCode(std::uint8_t hw, std::uint64_t optionSetB)
{
    switch (hw) {
    case 2:
    case 3:
    case 6:
    case 7:
        return 5;
    case 17:
    case 20:
        return 9;
    case 18:
    case 21:
        return 3;
    case 22:
    case 24:
    case 25:
        return 18;
    case 34:
    case 35:
    case 38:
    case 39:
        return 7;
    case 160:
        // Bit 8 is tested first and wins: with both bits set the type is 22, with bit 4 alone 20,
        // with neither 19.
        if (OptionBit(optionSetB, 8))
            return 22;
        return OptionBit(optionSetB, 4) ? 20 : 19;
    case 240:
    case 241:
        return 19;
    case 176:
        return 21;
    case 200:
        return 23;
    case 208:
        return 24;
    default:
        break;
    }
    if ((hw >= 48 && hw <= 51) || (hw >= 80 && hw <= 83))
        return 4;
    // Code 100 shares the type of 96 to 99, though HwHasEcg leaves it out and HwHasBp keeps it.
    if ((hw >= 64 && hw <= 67) || (hw >= 96 && hw <= 100))
        return 6;
    if (hw >= 112 && hw <= 115)
        return 17;
    if (hw >= 192 && hw <= 195)
        return 21;
    return 0;
}

bool HwInList36(std::uint8_t hw)
{
    return Codes {
        { one(2), one(3), one(6), one(7), one(17), one(18), one(20), one(21), one(22), one(24), one(25), one(34),
            one(35), one(38), one(39), { 48, 51 }, { 64, 67 }, { 80, 83 }, { 96, 100 }, { 112, 115 } }
    }.has(hw);
}

bool HwDualModule(std::uint8_t hw)
{
    return Codes {
        { one(34), one(35), one(38), one(39), { 64, 67 }, { 96, 99 }, one(176), one(192), one(195), one(200) }
    }.has(hw);
}

bool HwHasEcg(std::uint8_t hw)
{
    return Codes {
        { one(2), one(3), one(6), one(7), one(34), one(35), one(38), one(39), { 48, 51 }, { 64, 67 }, { 80, 83 },
            { 96, 99 }, { 112, 115 }, one(240), one(241), one(160), one(176), one(192), one(193), one(195), one(200),
            one(208) }
    }.has(hw);
}

bool HwHasBp(std::uint8_t hw)
{
    return Codes {
        { one(17), one(18), one(20), one(21), one(22), one(24), one(25), one(34), one(35), one(38), one(39), { 64, 67 },
            { 96, 100 }, one(176), one(192), one(194), one(195), one(200), one(224) }
    }.has(hw);
}

// Among 192 to 195, 193 is ECG-only and 194 blood-pressure-only. A code in neither base set fails
// both this test and HwBpOnly.
bool HwEcgOnly(std::uint8_t hw)
{
    return HwHasEcg(hw) && !HwHasBp(hw);
}

bool HwBpOnly(std::uint8_t hw)
{
    return HwHasBp(hw) && !HwHasEcg(hw);
}

// A subset of HwHasBp. It leaves out 17, 20, 22 and 24, for which DecodeSetupBlock sets the
// oscillometric method alone.
bool HwHasAusMethod(std::uint8_t hw)
{
    return Codes {
        { one(18), one(21), one(25), one(34), one(35), one(38), one(39), { 64, 67 }, { 96, 100 }, one(176), one(192),
            one(194), one(195), one(200), one(224) }
    }.has(hw);
}

bool HwFirstEcg(std::uint8_t hw)
{
    return Codes { { one(2), one(3), one(6), one(7), one(34), one(35), one(38), one(39) } }.has(hw);
}

// DecodeSetupBlock takes the pacemaker channel from this set. In the groups of four from 48 to 115
// these are the codes with bit 1 set.
bool HwInList21(std::uint8_t hw)
{
    return Codes {
        { one(2), one(6), one(35), one(39), one(50), one(51), one(66), one(67), one(82), one(83), one(98), one(99),
            one(114), one(115), one(160), one(176), one(192), one(193), one(195), one(200), one(208) }
    }.has(hw);
}

// The even codes of the five groups of four, to which DecodeSetupBlock gives (hw & 1) + 2 = 2 ECG
// channels.
bool HwInList10A(std::uint8_t hw)
{
    return Codes { { one(48), one(50), one(64), one(66), one(80), one(82), one(96), one(98), one(112), one(114) } }.has(
        hw);
}

bool HwLateGeneration(std::uint8_t hw)
{
    return Codes { { one(240), one(241), one(160), one(176), { 192, 195 }, one(200), one(208) } }.has(hw);
}

bool HwFastCommands(std::uint8_t hw)
{
    return Codes {
        { one(6), one(7), one(20), one(21), one(22), one(24), one(25), one(38), one(39), { 80, 83 }, { 96, 100 },
            { 112, 115 }, one(240), one(241), one(160), one(176), { 192, 195 }, one(200), one(208), one(224) }
    }.has(hw);
}

bool HwInList9(std::uint8_t hw)
{
    return Codes { { one(160), one(176), { 192, 195 }, one(200), one(208), one(224) } }.has(hw);
}

bool HwIs208(std::uint8_t hw)
{
    return hw == 208;
}

bool HwInList12(std::uint8_t hw)
{
    return Codes { { one(24), one(25), one(240), one(241), one(160), one(176), { 192, 195 }, one(200), one(224) } }.has(
        hw);
}

bool HwIsC0Series(std::uint8_t hw)
{
    return hw >= 0xC0 && hw <= 0xCF;
}

bool HwIsC0To3(std::uint8_t hw)
{
    return hw >= 0xC0 && hw <= 0xC3;
}

bool HwIs200Or208(std::uint8_t hw)
{
    return hw == 200 || hw == 208;
}

bool HwDualModuleOld(std::uint8_t hw)
{
    return HwDualModule(hw) && hw < 192;
}

// The four lists share no code, so the order of the tests does not matter; keep them disjoint when
// adding one.
int HwGeneration(std::uint8_t hw)
{
    if (Codes { { one(2), one(3), one(17), one(18), one(20), one(21), one(34), one(35), { 48, 51 }, { 64, 67 } } }.has(
            hw))
        return 1;
    if (Codes { { one(6), one(7), one(38), one(39), { 80, 83 }, { 96, 100 } } }.has(hw))
        return 2;
    if (Codes { { one(22), one(24), { 112, 115 }, one(240), one(241) } }.has(hw))
        return 3;
    if (Codes { { one(25), one(160), one(176), { 192, 195 }, one(200), one(208) } }.has(hw))
        return 4;
    return 0;
}

// The order of the tests decides, because the sets overlap: 200 and 208 are in list 9 too, and all
// of list 9 is in HwFastCommands. Hardware 160 gives 100 with bit 8 set and 220 without it.
int LowPowerThreshold(std::uint8_t hw, std::uint64_t optionSetB)
{
    if (HwIs200Or208(hw))
        return 320;
    if (OptionBit(optionSetB, 8))
        return 100;
    if (HwInList9(hw))
        return 220;
    if (HwFastCommands(hw))
        return 190;
    return 380;
}

bool HwDateWorkaround(std::uint8_t hw, std::uint8_t firmwareSubVersion, std::uint64_t optionSetB)
{
    return (hw == 160 || hw == 176) && firmwareSubVersion <= 5 && !OptionBit(optionSetB, 1)
        && !OptionBit(optionSetB, 4);
}

int AdcBitsOfOptions(std::uint8_t deviceFlags, std::uint64_t optionSetA)
{
    if (OptionBit(optionSetA, 15))
        return 15;
    if (deviceFlags & 0x20)
        return 14;
    return 12;
}

// The codes listed in the switch are settled by firmware alone; the option bits count only for the
// rest.
bool HwHasExtBpSettings(std::uint8_t hw, std::uint8_t firmwareSubVersion, std::uint64_t optionSetA)
{
    switch (hw) {
    case 20:
    case 21:
    case 22:
        return firmwareSubVersion > 16;
    case 24:
        // Bit 7 is masked off before comparing: 0x94 counts as 20 and passes, 0x93 as 19 and
        // fails.
        return (firmwareSubVersion & 0x7F) >= 20;
    case 25:
    case 38:
    case 39:
    case 96:
    case 97:
    case 98:
    case 99:
    case 100:
        return firmwareSubVersion > 15;
    default:
        break;
    }
    if (!HwHasBp(hw))
        return false;
    // Hardware 192 passes here as part of the 0xC0 series, while 176 needs one of the two option
    // bits.
    return HwIsC0Series(hw) || OptionBit(optionSetA, 23) || OptionBit(optionSetA, 24);
}

// Takes the device type code, not the hardware code: hardware 208 is type 24 and so gives 1.
int AudioFormatIndex(std::uint8_t type, std::uint64_t optionSetB)
{
    return type == 24 || type == 25 || OptionBit(optionSetB, 12) ? 1 : 0;
}

int ChannelCountOfMode(int cableMode, std::uint64_t optionSetA)
{
    switch (cableMode) {
    case 1:
        // Option bit 22 matters in this mode alone.
        return OptionBit(optionSetA, 22) ? 3 : 2;
    case 2:
    case 4:
        return 3;
    case 3:
        return 12;
    default:
        return 0;
    }
}

} // namespace DVX
