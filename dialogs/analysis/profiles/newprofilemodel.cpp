/*
 * Builds the list of profiles that a new one can start from and checks the typed name against it.
 * FormShow has to run before Accept, because Accept uses that list both to find duplicates and to
 * turn the selected index into a base name.
 */
#include "dialogs/analysis/profiles/newprofilemodel.h"

#include "foundation/profileheaderlist.h"
#include "foundation/textutils.h"
#include "core/codepage.h"
#include "study/analysis/profilemenu.h"

void TNewProfileModel::FormShow(const ProfileDataFiles& files)
{
    if (FromHeaders) {
        // Assignment replaces the former list, so showing the form again does not pile up names.
        Bases = { BuiltInProfileName };
        for (const ProfileHeader& header : ReadProfileHeaders(files.Headers, ProfileHeaderTail::Drop))
            Bases.push_back(header.NameText());
    } else {
        Bases = ProfileMenuEntries(files.Profiles, -1).Names;
    }
    BaseIndex = 0;
    for (int i = 0; i < static_cast<int>(Bases.size()); ++i) {
        if (core::EqualsNoCase(Bases[static_cast<std::size_t>(i)], BaseName)) {
            BaseIndex = i;
            break;
        }
    }
}

std::string TNewProfileModel::Accept(std::string_view typed)
{
    for (const std::string& base : Bases) {
        if (core::EqualsNoCase(base, typed))
            return "Профиль «" + std::string(typed) + "» уже существует. Измените наименование профиля";
    }
    Title = TrimText(typed);
    // An index outside the list, such as -1 for no selection, gives an empty base name.
    BaseName = BaseIndex >= 0 && BaseIndex < static_cast<int>(Bases.size()) ? Bases[static_cast<std::size_t>(BaseIndex)]
                                                                            : std::string();
    return {};
}
