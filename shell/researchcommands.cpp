#include "shell/researchcommands.h"

#include "foundation/loaders/emiaswrapper.h"
#include "study/research/research.h"
#include "study/research/studyexport.h"
#include "study/research/studytexts.h"
#include "study/signal/ecgsource.h"

namespace {

// TEcgSource::TempFlags: the first conversion flag, set when the source's layout or lead system
// was converted (its leads reduced to those the analysis takes) rather than its rate alone.
constexpr std::uint8_t kConvertedForLayout = 0x1;

} // namespace

bool TResearchCommands::IsLoaded() const
{
    return m_study.Loaded;
}

TTimeBase TResearchCommands::TimeBase() const
{
    return m_study.TimeBase();
}

std::string TResearchCommands::Caption() const
{
    return StudyCaption(m_study.Loaded, *m_study.Patient, m_study.StartTime, m_study.EmiasSession,
        GlobalEmiasWrapper().Module() != nullptr);
}

std::string TResearchCommands::FileName() const
{
    return m_study.FileName;
}

bool TResearchCommands::DefaultFileExists() const
{
    return m_study.DefaultFileExists();
}

std::string TResearchCommands::DefaultFileName() const
{
    return m_study.DefaultFileName();
}

bool TResearchCommands::HasUndoEdits() const
{
    return !m_study.Results->Journal.Undo().empty();
}

std::vector<TSelectedInterval> TResearchCommands::Selection() const
{
    std::vector<TSelectedInterval> intervals;
    for (const TSelInterval& interval : m_study.Selection->Intervals)
        intervals.push_back({ interval.Lower(), interval.Upper() });
    return intervals;
}

TStudyFacts TResearchCommands::Facts() const
{
    TStudyFacts facts;
    facts.HasScreening = m_study.Screening != 0;
    facts.HasComplexes = m_study.Results->Complexes.Count() > 0;
    facts.HasBpPart = (m_study.Kind & StudyKindBp) != 0;
    facts.HasBpMeasurements = m_study.Pressure->Count() > 0;
    facts.AnalysedLeads = static_cast<uint8_t>((m_study.Lead1Used ? 1 : 0) | (m_study.Lead2Used ? 2 : 0)
        | (m_study.Lead3Used ? 4 : 0));
    facts.FilteredSignal = (m_study.SignalFlags & 1) != 0;
    facts.EasiLeads = (m_study.Kind & 0x1000) != 0;
    facts.RestoredLeads = (m_study.Kind & 0x2000) != 0;
    // Read from the signal as it stands (a save adopts a copy of the source, a reopen converts
    // again), so that the 12-lead view stays reachable for as long as the study has a source.
    const TEcgSource& signal = *m_study.Signal;
    facts.ConvertedSignal = signal.TempFlags != 0;
    facts.SourceHas12Leads = facts.ConvertedSignal && signal.IsTwelveLeadSource();
    facts.ConversionReducedLeads = (signal.TempFlags & kConvertedForLayout) != 0;
    return facts;
}

bool TResearchCommands::StPending() const
{
    return m_study.Results->StQuantsDirty || m_study.Results->StEpisodesDirty;
}

bool TResearchCommands::QtPending() const
{
    return m_study.Results->QtDirty != 0;
}

int TResearchCommands::Save()
{
    m_study.Save(true, false);
    return m_study.LastError;
}

void TResearchCommands::Clear()
{
    m_study.Clear();
}

int TResearchCommands::SaveCopy(const std::string& path)
{
    m_study.SaveCopy(path, ExportToFile);
    return m_study.LastError;
}
