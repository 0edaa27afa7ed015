#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TResearch;

// The name an episode prints under its strip: its own comment when it has one, else the name of
// its type (the 23 types of rhythm events and of the automatic episodes 514-518), else nothing.
std::string EpisodeName(int type, const std::string& comment);

// Which channels the strips show: with the preference "AllLeads" every ECG lead of the recording
// (up to three) and the pacemaker channel when the recording has auxiliary channels; otherwise
// the leads analysed, without the pacemaker channel.
struct TEpisodeLeads
{
    bool Lead1 = false;
    bool Lead2 = false;
    bool Lead3 = false;
    bool Pacer = false;
};
TEpisodeLeads EpisodeLeads(const TResearch& study, bool allLeads);

// One strip of the report: where it is centred and what it says under it.
struct TEpisodeStrip
{
    bool Shown = false; // a place of the last page left empty
    std::int32_t Position = 0;
    std::string Name;
    std::string Hrate; // "ЧСС: %d"
};

// The episodes report of a study at print time: the included episodes in list order, two strips
// a row, four rows a page, the last page completed with empty rows.
class TEpisReportModel
{
public:
    static constexpr int StripsPerPage = 8;
    static constexpr int RowsPerPage = 4;

    void Build(const TResearch& study);

    // The indexes in the study's episode list of the episodes printed, in list order.
    const std::vector<int>& EpisodeIndexes() const { return m_indexes; }
    // Four rows for every begun eight episodes.
    int RowCount() const;
    // The strip of row `row` on the left (side 0) or right (side 1).
    TEpisodeStrip Strip(const TResearch& study, int row, int side) const;

private:
    std::vector<int> m_indexes;
};
