#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/loaders/dllwrapper.h"
#include "outside/vantarfix/vantarfix.h"

// The optional shape-matching library ("Vantarfix.dll", outside/vantarfix), bound once for the
// whole run. Callers test Module() (not the entries) before calling: a missing library, a missing
// entry or a beat-recognition library older than major version 3 leave it null, and the commands
// that need it then do nothing (the similar-complex search of the study model serves instead).
//
// Version gate: after loading, the major version of the beat-recognition library is asked
// (starting from 3, so a version that cannot be read counts as 3); below 3 the library is
// released. Our beat recognition is linked into the program and reports its own version
// (RecogModuleVersion), so the gate passes in the product; tests give another answer.
class TRecogCorrection : public TDllWrapper
{
public:
    // Answers the major version of the beat-recognition library.
    using TVersionQuery = std::function<std::int32_t()>;

    // Loads and binds the library `libraryName` (normally vantarfix::LibraryName); an empty
    // query asks RecogLibraryMajorVersion().
    explicit TRecogCorrection(
        const std::string& libraryName = vantarfix::LibraryName, TVersionQuery recogMajorVersion = {});
    ~TRecogCorrection() override;

    vantarfix::TClear clear = Entry(clear, vantarfix::EntryClear);
    vantarfix::TEmpty empty = Entry(empty, vantarfix::EntryEmpty);
    vantarfix::TGetQueryResults getQueryResults = Entry(getQueryResults, vantarfix::EntryGetQueryResults);
    vantarfix::TInitRecogCorrection initRecogCorrection
        = Entry(initRecogCorrection, vantarfix::EntryInitRecogCorrection);
    vantarfix::TQueryNearestElements queryNearestElements
        = Entry(queryNearestElements, vantarfix::EntryQueryNearestElements);
    vantarfix::TSynchronizeLists synchronizeLists = Entry(synchronizeLists, vantarfix::EntrySynchronizeLists);

protected:
    void ResetEntries() override;

private:
    TVersionQuery m_recogMajorVersion;
};

// The major file version of the beat-recognition library "Recog.dll". Ours is linked into the
// program, so this is its RecogModuleVersion().
std::int32_t RecogLibraryMajorVersion();

// The program's one instance, loaded and bound on first use and released at exit.
TRecogCorrection& RecogCorrection();
