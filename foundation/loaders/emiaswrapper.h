#pragma once

#include <cstdint>
#include <string>

#include "foundation/loaders/dllwrapper.h"

// The health-service exchange library ("Emias.dll", libemias.so in the library folder). Made
// empty at start-up and loaded with Reload(DefaultLibraryName); other code only asks whether it
// is loaded. Only the initialisation entry has a fixed signature; the others are kept as looked
// up and converted by the code that calls them.
class TEmiasWrapper : public TDllWrapper
{
public:
    static constexpr const char* DefaultLibraryName = "Emias.dll";

    // Takes the 532-byte start-up block; its result is not used.
    using TEmiasInitLibrary = std::int32_t (*)(const void* initBlock);

    TEmiasWrapper(); // nothing loaded, no entries
    explicit TEmiasWrapper(const std::string& libraryName);

    TEmiasInitLibrary EmiasInitLibrary = Entry(EmiasInitLibrary, "EmiasInitLibrary");
    TEntry EmiasLastError = Entry(EmiasLastError, "EmiasLastError");
    TEntry EmiasLastErrorMessage = Entry(EmiasLastErrorMessage, "EmiasLastErrorMessage");
    TEntry EmiasMakeSetup = Entry(EmiasMakeSetup, "EmiasMakeSetup");
    TEntry EmiasCreateNewSession = Entry(EmiasCreateNewSession, "EmiasCreateNewSession");
    TEntry EmiasBrowseSessions = Entry(EmiasBrowseSessions, "EmiasBrowseSessions");
    TEntry EmiasGetSessionByID = Entry(EmiasGetSessionByID, "EmiasGetSessionByID");
    TEntry EmiasSessionExists = Entry(EmiasSessionExists, "EmiasSessionExists");
    TEntry EmiasFindSession = Entry(EmiasFindSession, "EmiasFindSession");
    TEntry EmiasModifySession = Entry(EmiasModifySession, "EmiasModifySession");
    TEntry EmiasSetSessionStatus = Entry(EmiasSetSessionStatus, "EmiasSetSessionStatus");
    TEntry EmiasUploadFile = Entry(EmiasUploadFile, "EmiasUploadFile");
    TEntry EmiasDownloadFile = Entry(EmiasDownloadFile, "EmiasDownloadFile");
    TEntry EmiasShowSession = Entry(EmiasShowSession, "EmiasShowSession");
    TEntry EmiasDestroySession = Entry(EmiasDestroySession, "EmiasDestroySession");
};

// The program's one instance, empty until start-up loads it; freed at exit.
TEmiasWrapper& GlobalEmiasWrapper();
