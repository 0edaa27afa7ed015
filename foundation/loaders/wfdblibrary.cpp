/*
 * Loads the WFDB library and binds its entries by names without a leading underscore; GetEntry()
 * tries the underscored form second.
 */
#include "foundation/loaders/wfdblibrary.h"

TWFDB::TWFDB()
    : TDllWrapper("wfdb.dll")
{
    BindAll();
}

TDllWrapper::TEntryTable TWFDB::Entries()
{
    return {
        { annopen, "annopen" },
        { getann, "getann" },
        { isigopen, "isigopen" },
        { sampfreq, "sampfreq" },
        { getinfo, "getinfo" },
        { setwfdb, "setwfdb" },
        { wfdbquit, "wfdbquit" },
    };
}
