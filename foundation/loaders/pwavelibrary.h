#pragma once

#include <string>

#include "foundation/loaders/dllwrapper.h"
#include "outside/pwavix/pwavix.h"

// The P-wave library "Pwavix.dll" (libpwavix.so in the program's library folder) and its one
// entry. Test Module() before calling it. The analysis over it is TPWaveAnalyzer
// (study/recognize/measures/pwaveanalyzer.h).
class TPWaveLibrary : public TDllWrapper
{
public:
    static constexpr char DefaultLibraryName[] = "Pwavix.dll";

    explicit TPWaveLibrary(const std::string& libraryName = DefaultLibraryName)
        : TDllWrapper(libraryName)
    {
        BindAll();
    }

    RecognizePFunc recognizeP = Entry(recognizeP, "recognizeP");
};
