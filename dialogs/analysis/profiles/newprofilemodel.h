#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/profile.h"

// The rules of the new-profile dialog "Добавить профиль", without widgets: the list of profiles a
// new one can be based on, and the check of the typed name against it.
class TNewProfileModel
{
public:
    std::string Title; // in: the name shown first; out: the typed name, trimmed
    std::string BaseName; // in: the base shown first; out: the chosen base
    bool FromHeaders = false; // the bases are the stored recording set-ups (".pfm"), not ".pfa"

    std::vector<std::string> Bases; // ComboExists' lines
    int BaseIndex = 0;

    // FormShow: "Стандартный", then the names of the ".pfa" profiles (or of the complete ".pfm"
    // headers with FromHeaders); the line equal to BaseName in any letter case is selected, else
    // line 0.
    void FormShow(const ProfileDataFiles& files);

    // Ok is enabled while the name is not empty.
    static bool OkEnabled(std::string_view typed) { return !typed.empty(); }
    // ButtonOkClick: a name already listed (in any letter case, as typed) gives the message to show
    // and keeps the dialog open; otherwise Title and BaseName are set and the message is empty.
    std::string Accept(std::string_view typed);
};
