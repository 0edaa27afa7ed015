#pragma once

#include <cstdint>

#include "core/bytes.h"
#include "study/reportitems/analysisitems.h"
#include "study/reportitems/ecgitems.h"
#include "study/reportitems/sumitems.h"
#include "study/reportitems/trenditems.h"

// The report-items section of the study file: the picked items of the eleven report forms, each
// list's block in the fixed form order (main report, ECG fragments, trends, ST quanta, QT quanta,
// QT correlation, comparative trends, RR distributions, spectra, ST correlation, rhythm sites),
// then five reserved 32-bit words written as 0. The main report keeps no items and adds no bytes.
// The report forms present and edit these lists; the study owns them.
class TReportItems
{
public:
    TEcgReportItems Ecg;
    TTrendReportItems Trend;
    TQuantReportItems Quant;
    TQtQuantReportItems QtQuant;
    TQtCorrReportItems QtCorr;
    TSumReportItems Sum;
    TVrsRRsReportItems VrsRRs;
    TSpectrReportItems Spectr;
    TStCorrReportItems StCorr;
    TRhythmReportItems Rhythm;

    bool SaveItems(core::ByteWriter& out) const;
    // Every list writes only its items inside first..last (samples) with positions re-based to
    // first; the complex-index lists find their complexes through `slot`.
    bool SaveItemsInRange(
        core::ByteWriter& out, std::int32_t first, std::int32_t last, const TComplexSlotFinder& slot) const;
    // False at the first list that fails or when the reserved words are not all there; the lists
    // read before the failure keep what they read (the study's opening fails anyway).
    bool LoadItems(core::ByteReader& in);
    void ClearItems();
};
