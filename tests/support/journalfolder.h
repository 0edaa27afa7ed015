#pragma once

#include <string>

#include "study/recordingjournal/journalsettings.h"

namespace testsupport {

// Points the recording journal's settings at the data folder `folder`, every other setting as a new
// settings record has it; the test sets the source back when it ends.
inline void KeepJournalIn(const std::string& folder)
{
    SetJournalSettingsSource([folder] {
        TJournalSettings s;
        s.DataPath = folder;
        return s;
    });
}

} // namespace testsupport
