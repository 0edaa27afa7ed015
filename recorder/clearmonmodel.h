#pragma once

#include <array>

#include <QString>

#include "formats/saturo.h"
#include "formats/tdvxdesktopinfo.h"
#include "formats/tdvxdeviceinfo.h"

// What the clear-memory window shows about the memory it is about to erase: a recorder's (or its
// memory card's) study, a recorder set up for a new study, or a pulse oximeter's recording.

inline constexpr int ClearMonRowCount = 4; // patient, study, start, duration

struct TClearMonContents
{
    QString Info; // the sentence above the grid
    QString Question; // the question below it
    std::array<QString, ClearMonRowCount> Titles;
    std::array<QString, ClearMonRowCount> Values; // "—" where nothing is known
    bool CardMissing = false; // a card recorder without its card: error icon, nothing to erase
};

// The window before anything was read.
TClearMonContents ClearMonInitialContents();

// A recorder's memory. `full`: the recorder holds a study (DvxMemoryFull, or the set-up's duration
// where that query failed). The set-up is taken as read; the window first clears its ECG flag
// when the ECG cannot be received over the present link (ClearMonReceivableSetup).
TClearMonContents ClearMonRecorderContents(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup, bool full);
// The set-up with its ECG flag cleared when it says that the ECG cannot be received over the
// present link.
void ClearMonReceivableSetup(TdvxDesktopInfo& setup);

// A pulse oximeter's memory, from its description.
TClearMonContents ClearMonOximeterContents(const OxiInfo& info);
