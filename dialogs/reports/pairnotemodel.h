#pragma once

#include <array>
#include <cstdint>
#include <string>

struct TTimeBase;

// What a report item about to be added (or whose note is edited) is, as the caller of the note
// dialog describes it.
struct TPairNoteFields
{
    // 0 etalon + quantum pair, 1 quantum, 2 correlation diagram, 3 distribution, 4 spectral
    // diagram, 5 rhythmogram segment, 6 differential distribution.
    int Kind = 0;
    std::int32_t EtalonPosition = 0; // sample of the etalon quantum (kind 0)
    int EtalonMode = 0; // kind 0: 0 zero etalon, 1 automatic, 2 set by the user; only shown
    std::int32_t QuantPosition = 0; // sample of the current quantum (kinds 0 and 1)
    bool OnlyNN = false; // kinds 3 and 6: NN intervals only
    std::string InfoTitle; // kinds 2 to 6
    std::string InfoText;
};

// The caption and the two-row info grid of the note dialog. A row height of 13 shows both rows; 27
// shows only the first one, taller. A kind outside 0..6 keeps the form's defaults: the kind-0
// caption, rows of 13 and empty texts.
struct TPairNoteLayout
{
    std::string Caption = "Пара эталон + квант";
    int RowHeight = 13;
    std::array<std::string, 2> Column0;
    std::array<std::string, 2> Column1;
};

// Positions become the study's date and long time ("05.03.2024 09:30:00").
TPairNoteLayout PairNoteLayout(const TPairNoteFields& fields, const TTimeBase& study);
