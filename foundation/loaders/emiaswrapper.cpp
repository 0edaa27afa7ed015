#include "foundation/loaders/emiaswrapper.h"

TEmiasWrapper::TEmiasWrapper() = default;

TEmiasWrapper::TEmiasWrapper(const std::string& libraryName)
    : TDllWrapper(libraryName)
{
    BindAll();
}

TDllWrapper::TEntryTable TEmiasWrapper::Entries()
{
    return {
        { EmiasInitLibrary, "EmiasInitLibrary" },
        { EmiasLastError, "EmiasLastError" },
        { EmiasLastErrorMessage, "EmiasLastErrorMessage" },
        { EmiasMakeSetup, "EmiasMakeSetup" },
        { EmiasCreateNewSession, "EmiasCreateNewSession" },
        { EmiasBrowseSessions, "EmiasBrowseSessions" },
        { EmiasGetSessionByID, "EmiasGetSessionByID" },
        { EmiasSessionExists, "EmiasSessionExists" },
        { EmiasFindSession, "EmiasFindSession" },
        { EmiasModifySession, "EmiasModifySession" },
        { EmiasSetSessionStatus, "EmiasSetSessionStatus" },
        { EmiasUploadFile, "EmiasUploadFile" },
        { EmiasDownloadFile, "EmiasDownloadFile" },
        { EmiasShowSession, "EmiasShowSession" },
        { EmiasDestroySession, "EmiasDestroySession" },
    };
}

TEmiasWrapper& GlobalEmiasWrapper()
{
    static TEmiasWrapper wrapper;
    return wrapper;
}
