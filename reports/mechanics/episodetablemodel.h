#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TResearch;

// A title and its value in the statistics block under an episode table.
struct TEpisodeStatRow
{
    std::string Title;
    std::string Value;
};

// The ST episode table of a study at print time: a row of texts for every included episode in
// list order, and the statistics block under the table.
class TIshemReportModel
{
public:
    static constexpr int TypeCount = 4;
    // Types 1-4: ischaemic elevation, significant elevation, ischaemic depression, significant
    // depression.
    static const std::array<const char*, TypeCount> StEpisodeTypeNames;

    struct TRow
    {
        int Episode = 0; // index in the study's episode list
        std::string Type;
        std::string Lead;
        std::string Start;
        std::string Length;
        std::string MaxPos;
        std::string MaxVal;
        std::string Note;
    };

    // The type's name; "Неизвестно" for any other value.
    static std::string EpisodeTypeText(int type);
    // "%s%1.2f мВ": the sign mark of `value` (ADC units) and |value| / unitsPerMv.
    static std::string MillivoltText(double value, double unitsPerMv);
    // "%1.*f мВ*мин", 2 decimals from 10.0 up, else 3.
    static std::string LoadText(double load);

    void Build(const TResearch& study);

    const std::vector<TRow>& Rows() const { return m_rows; }
    double UnitsPerMv() const { return m_unitsPerMv; }

    // The statistics block.
    std::string EtalonText; // by the etalon mode
    std::vector<TEpisodeStatRow> LeadRows; // shift of leads 1..n, then slope of leads 1..n
    std::string ElevText;
    std::string DeprText;
    // Per type 1-4, the time its included episodes cover (their union, samples).
    std::array<std::int64_t, TypeCount> Durations {};
    std::vector<TEpisodeStatRow> DurationRows; // of the types whose time is not 0, in type order
    double Load = 0; // ischaemic load of the included episodes, mV x min
    std::string IndexText;

private:
    std::vector<TRow> m_rows;
    double m_unitsPerMv = 100;
};

// The QT episode table of a study at print time: a row for every included episode in list order,
// the thresholds and the plain sums of the prolongation and the shortening episodes.
class TQtEpisReportModel
{
public:
    struct TRow
    {
        int Episode = 0;
        std::string Type;
        std::string Start;
        std::string Length;
        std::string ExtPos;
        std::string Hrt;
        std::string QT;
        std::string QTc;
    };

    // "Удлинение интервала QTc" for any kind but 0, "Укорочение интервала QTc" for 0.
    static std::string EpisodeTypeText(std::uint8_t kind);
    // "%d мс" of a threshold of at least 1, else "—".
    static std::string ThresholdText(std::int32_t ms);
    // "%d:%2.2d:%2.2d (%1.1f%% в сутки)" of `samples` and its share of the study (`studyLength`
    // samples; a day when shorter than a second), "(менее 0,1% в сутки)" below a tenth of a percent.
    static std::string SumText(std::int64_t samples, std::int32_t studyLength);

    void Build(const TResearch& study);

    const std::vector<TRow>& Rows() const { return m_rows; }

    std::string LongText;
    std::string ShortText;
    // Whole durations added up, overlaps and all.
    std::int64_t LongSum = 0;
    std::int64_t ShortSum = 0;
    std::vector<TEpisodeStatRow> SumRows; // of the sums that are not 0: prolongation, then shortening

private:
    std::vector<TRow> m_rows;
};
