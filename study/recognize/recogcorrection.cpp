/*
 * Binds the entry points of a dynamically loaded library and shares one wrapper through
 * RecogCorrection. A reset nulls the entries and also unloads the module when the recognition
 * library's major version is below 3.
 */
#include "study/recognize/recogcorrection.h"

#include <utility>

#include "outside/recog/recog.h"

TRecogCorrection::TRecogCorrection(const std::string& libraryName, TVersionQuery recogMajorVersion)
    : TDllWrapper(libraryName)
    , m_recogMajorVersion(std::move(recogMajorVersion))
{
    // The version query is already stored at this point, so a reset can call it.
    BindAll();
}

TRecogCorrection::~TRecogCorrection() = default;

void TRecogCorrection::BindEntries()
{
    BindEntry(clear, vantarfix::EntryClear);
    BindEntry(empty, vantarfix::EntryEmpty);
    BindEntry(getQueryResults, vantarfix::EntryGetQueryResults);
    BindEntry(initRecogCorrection, vantarfix::EntryInitRecogCorrection);
    BindEntry(queryNearestElements, vantarfix::EntryQueryNearestElements);
    BindEntry(synchronizeLists, vantarfix::EntrySynchronizeLists);
}

void TRecogCorrection::ResetEntries()
{
    clear = nullptr;
    empty = nullptr;
    getQueryResults = nullptr;
    initRecogCorrection = nullptr;
    queryNearestElements = nullptr;
    synchronizeLists = nullptr;
    if (Module() == nullptr)
        return;
    // An empty query falls back to RecogLibraryMajorVersion; a major version of 2 unloads the
    // module, 3 keeps it.
    const std::int32_t major = m_recogMajorVersion ? m_recogMajorVersion() : RecogLibraryMajorVersion();
    if (major < 3)
        Load({}); // an empty name frees the library and loads nothing
}

std::int32_t RecogLibraryMajorVersion()
{
    return RecogModuleVersion();
}

TRecogCorrection& RecogCorrection()
{
    static TRecogCorrection instance;
    return instance;
}
