#pragma once

#include <string>
#include <vector>

#include "foundation/profileheader.h"

// The list of stored recording set-ups that the new-profile dialog offers. It differs from the
// lookup of the current header only in what a ".pfm" file with a short tail gives.
enum class ProfileHeaderTail
{
    Refuse, // nothing: the file is misaligned (ReadProfileHeaders(path), the lookup's reading)
    Drop, // the complete records before the short tail
};

// Every record of a ".pfm" file in file order; a missing or unreadable file gives none, a short
// tail is handled as `tail` says.
std::vector<ProfileHeader> ReadProfileHeaders(const std::string& pfmPath, ProfileHeaderTail tail);
