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
    TWFDB()
        : TDllWrapper("wfdb.dll")
    {
        BindAll();
    }

    WfdbAnnopen annopen = Entry(annopen, "annopen");
    WfdbGetann getann = Entry(getann, "getann");
    WfdbIsigopen isigopen = Entry(isigopen, "isigopen");
    WfdbSampfreq sampfreq = Entry(sampfreq, "sampfreq");
    WfdbGetinfo getinfo = Entry(getinfo, "getinfo");
    WfdbSetwfdb setwfdb = Entry(setwfdb, "setwfdb");
    WfdbWfdbquit wfdbquit = Entry(wfdbquit, "wfdbquit");
};
