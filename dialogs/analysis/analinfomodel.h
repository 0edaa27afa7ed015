#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/datetime.h"

class TResearch;

// The texts of the analysis information window, computed from the study: the six rows of the
// session grid and the three rows of the quality grid (a row whose text is "—" is a lead that was
// not analysed, drawn grey).
struct TAnalInfoTexts
{
    static const std::array<const char*, 6> InfoTitles;
    static const std::array<const char*, 3> QualTitles;

    std::array<std::string, 6> Info;
    std::array<std::string, 3> Qual;
};

// `now` is the current local date and time (a run dated after it reads "Неизвестно").
TAnalInfoTexts AnalysisInfoTexts(const TResearch& study, TDateTime now);

// The analysed leads as row 1 shows them: "№ 2 (канал Y)", "№№ 1, 3 (каналы X, Z)".
std::string AnalysedLeadsText(bool lead1, bool lead2, bool lead3, std::int32_t analysedCount);
