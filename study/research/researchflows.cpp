/*
 * Passes the study's load, save, copy and export calls on to free functions, handing them the
 * study itself. Except for loading, every call builds its save environment anew from the settings
 * and defaults held here.
 */
#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "study/research/research.h"
#include "study/research/studyexport.h"
#include "study/research/studyopen.h"
#include "study/research/studysave.h"

// Without the leading :: the name would find this member, which hides the free function.
void TResearch::LoadFromFile(const std::string& path, bool* needsSave)
{
    ::LoadFromFile(*this, path, needsSave);
}

void TResearch::Save(bool recompute, bool keepModifiedTime)
{
    ::Save(*this, recompute, keepModifiedTime, MakeStudySaveEnv(m_settings, m_defaults));
}

void TResearch::RewriteStudyFile()
{
    ::RewriteStudyFile(*this, MakeStudySaveEnv(m_settings, m_defaults));
}

bool TResearch::DefaultFileExists() const
{
    return ::DefaultFileExists(*this, MakeStudySaveEnv(m_settings, m_defaults));
}

std::string TResearch::DefaultFileName() const
{
    return ::DefaultStudyFileName(*this, MakeStudySaveEnv(m_settings, m_defaults));
}

void TResearch::SaveCopy(const std::string& path, std::int32_t mode)
{
    ::SaveCopy(*this, path, mode, MakeStudySaveEnv(m_settings, m_defaults));
}

// The compression level matters for a ".zip" target only.
void TResearch::SaveAs(const std::string& path, std::int32_t mode, bool keepTimes)
{
    ::SaveAs(*this, path, mode, keepTimes, MakeStudySaveEnv(m_settings, m_defaults),
        static_cast<std::uint32_t>(m_settings.ZipCompression));
}
