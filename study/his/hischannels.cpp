/*
 * Tests each channel independently of the others and returns the three flags together. Nothing is
 * cached: each call looks at the folders again, so a share that disappears shows at the next call.
 */
#include "study/his/hischannels.h"

#include <filesystem>
#include <system_error>

#include "study/his/gdtexchange.h"

bool IsHl7ServerSet(const THL7Param& param)
{
    return param.ServerAddress[0] != 0;
}

THisChannels ConfiguredHisChannels(const TGdtSettings& gdt, const THL7Param& hl7, const std::string& sharePath)
{
    std::error_code error;
    THisChannels channels;
    channels.Gdt = GdtSettingsValid(gdt);
    channels.Hl7 = IsHl7ServerSet(hl7);
    // With the error_code overload an unreachable share counts as not configured and throws
    // nothing.
    channels.Share = !sharePath.empty() && std::filesystem::is_directory(sharePath, error);
    return channels;
}

THisChannels ConfiguredHisChannels()
{
    return ConfiguredHisChannels(GdtSettings(), AppSettings().HL7Param, AppSettings().SharePath);
}
