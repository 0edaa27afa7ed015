/*
 * Formats a version in the wording of the chosen form, from numbers passed in or from those
 * GetProgramVersion fills in.
 */
#include "dialogs/setup/versiontext.h"

#include "foundation/sysutils.h"
#include "core/format.h"

std::string VersionText(TVersionForm form, int major, int minor, int build, bool beta)
{
    switch (form) {
    case TVersionForm::Splash:
        // Without beta the build is dropped, so 2.12.1 and 2.12.2 both read "Версия 2.12".
        return core::Format("Версия %d.%d", major, minor) + (beta ? core::Format(".%d beta", build) : std::string());
    case TVersionForm::About:
        return core::Format("Версия %d.%d.%d", major, minor, build) + (beta ? " beta" : "");
    case TVersionForm::Update:
        // Update leaves the switch for the plain return below, without the word before the number.
        break;
    }
    return core::Format("%d.%d.%d", major, minor, build) + (beta ? " beta" : "");
}

std::string ProgramVersionText(TVersionForm form)
{
    int major = 0, minor = 0, build = 0;
    bool beta = false;
    GetProgramVersion(&major, &minor, &build, &beta);
    return VersionText(form, major, minor, build, beta);
}
