#pragma once

#include "foundation/loaders/dllwrapper.h"
#include "outside/wfdb/wfdb.h"

// The WFDB library ("wfdb.dll", libwfdb.so in the program's library folder) with the entries the
// import binds, in this order: "annopen", "getann", "isigopen", "sampfreq", "getinfo",
// "setwfdb", "wfdbquit" ("setwfdb" is bound but not called: records are named by full path).
// Test Module() before calling an entry; a missing entry leaves every entry null.
class TWFDB : public TDllWrapper
{
public:
    TWFDB();

    WfdbAnnopen annopen = nullptr;
    WfdbGetann getann = nullptr;
    WfdbIsigopen isigopen = nullptr;
    WfdbSampfreq sampfreq = nullptr;
    WfdbGetinfo getinfo = nullptr;
    WfdbSetwfdb setwfdb = nullptr;
    WfdbWfdbquit wfdbquit = nullptr;

protected:
    TEntryTable Entries() override;
};
