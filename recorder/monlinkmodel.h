#pragma once

#include <QString>

#include "foundation/appsettings.h"

class IDvx;
class TSettingsStore;

// The link-order window's state: the four positions of the recorder search with the link kind of
// each and whether it is searched, the fast Bluetooth search and the download of raw cuff signals.
// Nothing reaches the program-wide settings before Store.

// The list text of a link kind 0-3.
QString MonLinkKindText(int kind);

class TMonLinkModel
{
public:
    TMonLinkModel(); // the default order

    TLinkOrder Order {};
    int Selected = 0;
    bool FastBt = false;
    bool FastBtEnabled = false; // the system offers the fast search (major version 6 or higher)
    bool LoadSignals = false;

    // From the program-wide settings: their order, or the default one when it is not valid or names
    // a kind above 3; the selection on the first position.
    void Load(const TAppSettings& settings, int osMajorVersion);

    bool Checked(int position) const { return (Order[position] & 0x80) != 0; }
    int Kind(int position) const { return Order[position] & 0x0F; }
    bool UpEnabled() const { return Selected > 0; }
    bool DownEnabled() const { return Selected < int(Order.size()) - 1; }

    // The user ticked or cleared the item at `position`, which becomes the selection. The last
    // searched kind cannot be cleared: it stays ticked.
    void CheckItem(int position, bool checked);
    // The selected position changes places with the one before (after) it; the selection follows.
    void MoveUp();
    void MoveDown();
    // The default order, selection on the first position, and the fast search wherever the system
    // offers it; LoadSignals is left alone.
    void SetDefault(int osMajorVersion);

    // Takes the choices over into `settings`, writes "QueryOrder" (4 bytes), "FastBtInquiry" and
    // "LoadSignals" into section "Preference" and hands the search ranks to the recorder library.
    // True when the section was saved.
    bool Store(TAppSettings& settings, TSettingsStore& store, IDvx& dvx) const;
};
