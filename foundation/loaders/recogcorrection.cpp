/*
 * Binds the shape-matching library and releases it when the beat-recognition library is older than
 * major version 3. The check sits in ResetEntries(), which runs after loading and before the
 * lookups, so a refused library gets no entry bound.
 */
#include "foundation/loaders/recogcorrection.h"

#include <utility>

#include "outside/recog/recog.h"

TRecogCorrection::TRecogCorrection(const std::string& libraryName, TVersionQuery recogMajorVersion)
    : TDllWrapper(libraryName)
    , m_recogMajorVersion(std::move(recogMajorVersion))
{
    BindAll();
}

TRecogCorrection::~TRecogCorrection() = default;

void TRecogCorrection::ResetEntries()
{
    TDllWrapper::ResetEntries();
    // Also reached after a missing entry gave the library up; there is no version to ask about
    // then.
    if (Module() == nullptr)
        return;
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
