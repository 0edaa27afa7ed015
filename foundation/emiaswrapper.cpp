/*
 * Connects the entry points of the EMIAS library to function-pointer members of a wrapper object.
 * BindEntries pairs each pointer with its name and ResetEntries clears the same set.
 */
#include "foundation/emiaswrapper.h"

TEmiasWrapper::TEmiasWrapper() = default;

TEmiasWrapper::TEmiasWrapper(const std::string& libraryName)
    : TDllWrapper(libraryName)
{
    // Binding waits for this body because the pointer members do not exist yet while the base
    // constructor runs.
    BindAll();
}

// A new entry point has to be added both here and in ResetEntries, or its pointer would keep an
// old address after a reset.
void TEmiasWrapper::BindEntries()
{
    BindEntry(EmiasInitLibrary, "EmiasInitLibrary");
    BindEntry(EmiasLastError, "EmiasLastError");
    BindEntry(EmiasLastErrorMessage, "EmiasLastErrorMessage");
    BindEntry(EmiasMakeSetup, "EmiasMakeSetup");
    BindEntry(EmiasCreateNewSession, "EmiasCreateNewSession");
    BindEntry(EmiasBrowseSessions, "EmiasBrowseSessions");
    BindEntry(EmiasGetSessionByID, "EmiasGetSessionByID");
    BindEntry(EmiasSessionExists, "EmiasSessionExists");
    BindEntry(EmiasFindSession, "EmiasFindSession");
    BindEntry(EmiasModifySession, "EmiasModifySession");
    BindEntry(EmiasSetSessionStatus, "EmiasSetSessionStatus");
    BindEntry(EmiasUploadFile, "EmiasUploadFile");
    BindEntry(EmiasDownloadFile, "EmiasDownloadFile");
    BindEntry(EmiasShowSession, "EmiasShowSession");
    BindEntry(EmiasDestroySession, "EmiasDestroySession");
}

void TEmiasWrapper::ResetEntries()
{
    EmiasInitLibrary = nullptr;
    EmiasLastError = nullptr;
    EmiasLastErrorMessage = nullptr;
    EmiasMakeSetup = nullptr;
    EmiasCreateNewSession = nullptr;
    EmiasBrowseSessions = nullptr;
    EmiasGetSessionByID = nullptr;
    EmiasSessionExists = nullptr;
    EmiasFindSession = nullptr;
    EmiasModifySession = nullptr;
    EmiasSetSessionStatus = nullptr;
    EmiasUploadFile = nullptr;
    EmiasDownloadFile = nullptr;
    EmiasShowSession = nullptr;
    EmiasDestroySession = nullptr;
}

TEmiasWrapper& GlobalEmiasWrapper()
{
    // Created on first use by the default constructor, so no library name is given here.
    static TEmiasWrapper wrapper;
    return wrapper;
}
