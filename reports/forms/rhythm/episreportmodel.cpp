/*
 * Chooses the episodes to print and works out what each strip shows. Build records the indexes of
 * the included episodes, RowCount turns their number into whole pages of rows, and Strip maps a
 * row and side back through those indexes to an episode. Only indexes are kept, so Build must run
 * again whenever the study's episode list changes.
 */
#include "reports/forms/rhythm/episreportmodel.h"

#include <array>
#include <utility>

#include "core/format.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

namespace {

// Looked up by code from the start, so the entries need not be in numeric order: 271 stands after
// 260 and 272 after 265.
constexpr std::array<std::pair<int, const char*>, 23> kEpisodeNames { {
    { 256, "Желудочковая экстрасистола" },
    { 257, "Желудочковый куплет" },
    { 258, "Пробежка жел тахикардии" },
    { 259, "Желудочковая бигеминия" },
    { 260, "Желудочковая тригеминия" },
    { 271, "Желудочковая квадригеминия" },
    { 261, "Наджелудочковая экстрасистола" },
    { 262, "Наджелудочковый куплет" },
    { 263, "Пробежка наджел тахикардии" },
    { 264, "Наджелудочковая бигеминия" },
    { 265, "Наджелудочковая тригеминия" },
    { 272, "Наджелудочковая квадригеминия" },
    { 266, "Пауза" },
    { 267, "Выскальзывающие комплексы" },
    { 268, "Ускоренные эктопические ритмы" },
    { 270, "Парасистолия" },
    { 512, "Тахикардия" },
    { 513, "Брадикардия" },
    { 514, "Макс пробежка жел тахикардии" },
    { 515, "Макс пробежка надж тахикардии" },
    { 516, "Максимальная пауза" },
    { 517, "Минимальная ЧСС" },
    { 518, "Максимальная ЧСС" },
} };

} // namespace

std::string EpisodeName(int type, const std::string& comment)
{
    if (!comment.empty())
        return comment;
    for (const auto& [known, name] : kEpisodeNames)
        if (known == type)
            return name;
    return {};
}

TEpisodeLeads EpisodeLeads(const TResearch& study, bool allLeads)
{
    TEpisodeLeads leads;
    if (!allLeads) {
        leads.Lead1 = study.Lead1Used;
        leads.Lead2 = study.Lead2Used;
        leads.Lead3 = study.Lead3Used;
        return leads;
    }
    const TEcgSource& signal = *study.Signal;
    const std::int32_t count = signal.Channels - signal.AuxChannels;
    // Auxiliary channels are counted in Channels, so they come off first: 4 channels with 1
    // auxiliary leave 3 leads and switch the pacemaker channel on.
    leads.Lead1 = count > 0;
    leads.Lead2 = count > 1;
    leads.Lead3 = count > 2;
    leads.Pacer = signal.AuxChannels > 0;
    return leads;
}

void TEpisReportModel::Build(const TResearch& study)
{
    m_indexes.clear();
    const std::vector<TEpisode>& episodes = study.Results->Episodes.Items;
    for (std::size_t i = 0; i < episodes.size(); ++i)
        if (episodes[i].Include != 0)
            m_indexes.push_back(static_cast<int>(i));
}

int TEpisReportModel::RowCount() const
{
    const int count = static_cast<int>(m_indexes.size());
    // Rounds up to whole pages: 9 episodes give (9 + 7) / 8 = 2 pages, so 8 rows, while no
    // episodes give 0 rows.
    return (count + StripsPerPage - 1) / StripsPerPage * RowsPerPage;
}

TEpisodeStrip TEpisReportModel::Strip(const TResearch& study, int row, int side) const
{
    TEpisodeStrip strip;
    // Left then right, row by row: row 2, side 1 is the sixth included episode, at index 5.
    const int at = 2 * row + side;
    // Padding rows on the last page land here and get the default strip, whose Shown is false.
    if (row < 0 || side < 0 || side > 1 || at >= static_cast<int>(m_indexes.size()))
        return strip;
    TRecognize& results = *study.Results;
    const TEpisode& episode = results.Episodes.Items[static_cast<std::size_t>(m_indexes[static_cast<std::size_t>(at)])];
    strip.Shown = true;
    strip.Position = episode.Position;
    strip.Name = EpisodeName(episode.Type, episode.Comment);
    strip.Hrate = core::Format(
        "ЧСС: %d", EpisodeHr(episode, results.Violates, results.Complexes, results.HeartRateSettings()));
    return strip;
}
