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

    TEmiasInitLibrary EmiasInitLibrary = nullptr;
    TEntry EmiasLastError = nullptr;
    TEntry EmiasLastErrorMessage = nullptr;
    TEntry EmiasMakeSetup = nullptr;
    TEntry EmiasCreateNewSession = nullptr;
    TEntry EmiasBrowseSessions = nullptr;
    TEntry EmiasGetSessionByID = nullptr;
    TEntry EmiasSessionExists = nullptr;
    TEntry EmiasFindSession = nullptr;
    TEntry EmiasModifySession = nullptr;
    TEntry EmiasSetSessionStatus = nullptr;
    TEntry EmiasUploadFile = nullptr;
    TEntry EmiasDownloadFile = nullptr;
    TEntry EmiasShowSession = nullptr;
    TEntry EmiasDestroySession = nullptr;

protected:
    TEntryTable Entries() override;
};

// The program's one instance, empty until start-up loads it; freed at exit.
TEmiasWrapper& GlobalEmiasWrapper();
