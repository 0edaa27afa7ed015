#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pages/navigator/navstrips.h"

struct TAppSettings;
struct TEventViewItem;
class TResearch;

// What the navigator page shows beside its event strips, without a widget: the description of the
// recording, the dates, the patient and the duration, the lead boxes and the analysis button, the
// statistics texts, the popup's finds, and what the event review command hands its window.
//
// The study belongs to the caller; everything is read from it at each call. User-interface thread
// only.

// The information panel's texts.
struct TNavInfo
{
    std::vector<std::string> Lines; // the description, one line per item of the list box
    bool Loaded = false; // lines in the window-text colour; grey without a study
    bool DetailsShown = false;
    std::string Patient; // the patient's short name
    std::string Date; // the start date, short date format
    std::string Time; // the start time, long time format
    std::string Delay; // the recording's length
    std::string Begin; // "ddddd tt" of the start, "00:00:00" without a study
    std::string End; // "ddddd tt" of the end, "23:59:59" without a study
};

// The three lead boxes and the analysis button.
struct TNavLeads
{
    std::array<bool, 3> Enabled {};
    std::array<bool, 3> Checked { true, true, true };
    bool AnalyzeEnabled = false;
};

// The event review window's set-up for a row.
struct TNavEventReview
{
    std::string Caption;
    std::array<bool, 3> ShowLeads {};
    std::vector<TEventViewItem> Events;
};

class TNavModel
{
public:
    explicit TNavModel(const TResearch& study);

    // The description: "Регистрация ЭКГ" with the number word of 1 to 3 leads for the lead
    // systems that take one; the lead system; "Мониторирование АД" (lower case after an ECG
    // line). "Исследование не загружено" alone without a study.
    TNavInfo Info() const;
    // Leads 1-3 enabled as the recording has them, the button with an ECG; each box checked when
    // the button is disabled, else as the study uses the lead for analysis. Without a study all
    // checked and disabled.
    TNavLeads Leads() const;
    // A click that left no box checked checks the clicked one again (0-2): one lead always stays.
    static void KeepOneLead(std::array<bool, 3>& checks, int clicked);
    // The current row after an update: the patient marks in a study of blood pressure alone, else
    // the base rhythm.
    int HomeRow() const;

    // " (<1%)" up to 0.9 % of `total`, else " (" + the share rounded half up + "%)".
    static std::string ShareSuffix(std::int32_t count, std::int32_t total);
    // Column 1 of the eight statistics rows.
    static std::array<std::string, 8> StatisticTexts(const TNavCounters& counters);
    // The moment a statistics row's click and hint go to: rows 6 and 7 with a rate; -1 otherwise.
    std::int32_t StatisticTarget(const TNavCounters& counters, int row) const;
    // The hint of a statistics row: its moment as "ddddd tt" + "|" when that sample is above 0.
    std::string StatisticHint(const TNavCounters& counters, int row) const;

    // The longest event of a type in the combined order (a later one only when strictly longer):
    // its middle; -1 when there is none.
    std::int32_t LongestEventMiddle(int type) const;
    // Of the ST episodes in the report, the one with the largest absolute deviation (a later one
    // only when strictly larger): the moment of that deviation; -1 when there is none.
    std::int32_t LargestStMoment() const;

    // "Обзор событий..." is offered for a study with an ECG (the thumbnails need a signal) and a
    // row with occurrences.
    bool EventReviewEnabled(const TNavStrips& strips, int row) const;
    // The caption (the row's name), the leads (with "AllLeads" those the recording has, else
    // those the study analyses) and one record per occurrence of the row.
    TNavEventReview EventReview(const TAppSettings& settings, int row) const;

private:
    const TResearch& m_study;
};
