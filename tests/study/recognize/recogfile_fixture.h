#pragma once

// Analysis results with every item of the study file's analysis-results and P-wave sections
// filled with valid values, for the tests of those sections and of the whole study file.

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/complex.h"
#include "formats/qtquant.h"
#include "formats/stquant.h"
#include "formats/violate.h"
#include "core/bytes.h"
#include "study/recognize/recognize.h"
#include "support/beatrecord.h"
#include "support/writtenbytes.h"

namespace recogfiletest {

using Bytes = std::vector<std::uint8_t>;

// A beat of class N in cluster 0, family 0, with every stored field set.
inline TComplex StoredBeat(std::int32_t position, std::int32_t k)
{
    TComplex c = testsupport::BeatRecord(position, 'N', -10, 12, 60);
    c.POffset = static_cast<std::int16_t>(-30 - k % 5);
    c.PWave[0] = static_cast<std::int16_t>(k);
    c.PWave[1] = -3;
    c.PWave[2] = 7;
    c.PProbability = 80;
    c.PConfidence = 3;
    c.Rr = static_cast<std::int16_t>(k == 0 ? 0 : 250);
    c.Reserved10 = 0x5A;
    c.Reserved80[0] = 1;
    c.Reserved80[3] = 9;
    c.Cluster = 0;
    c.Family = 0;
    for (int i = 0; i < 12; ++i)
        c.Descriptor[i] = static_cast<float>(k * 12 + i) * 0.5f;
    return c;
}

inline TStQuant StoredStQuant(std::int32_t position, std::int32_t k)
{
    TStQuant q;
    q.Position = position;
    q.ComplexCount = 8;
    q.LongestRun = 8;
    q.ComplexMask = 0xFF | (static_cast<std::uint32_t>(k) << 8);
    for (int l = 0; l < 3; ++l) {
        q.Level1[l] = 100 + k + l;
        q.Level2[l] = 50 - k;
        q.Level3[l] = -20 * l;
    }
    return q;
}

inline QTQuant StoredQtQuant(std::int32_t position, std::int32_t k)
{
    QTQuant q;
    q.Position = position;
    q.ComplexCount = 7;
    q.LongestRun = 5;
    q.ComplexMask = 0x7F;
    q.Qt = 95 + k;
    q.Jt = 80;
    q.QtM = 70;
    q.RtM = 60;
    q.Qtc = 1000 + k;
    q.Jtc = 850;
    q.QtMc = 720;
    q.RtMc = 610;
    q.Rr = 250;
    q.Reserved48 = 0xABCD;
    return q;
}

// 17 beats from sample 1000, 250 apart; two ST quanta and two QT quanta (current); two ST
// episodes and two episodes with comments; a fixed etalon; two stored-journal entries, one
// correction; the tail with valid borders; a P-wave distribution of two leads.
inline void Fill(TRecognize& r)
{
    r.DescriptorLeads = { 0, 2 };
    r.EditCounter = 4;
    for (std::int32_t k = 0; k < 17; ++k)
        r.Complexes.Append(std::make_unique<TComplex>(StoredBeat(1000 + 250 * k, k)));
    r.Journal.Stored.push_back({ 3, TViolate { 1200, 1800, 256 } });
    r.Journal.Stored.push_back({ 5, TViolate { 900, 1100, 266 } });
    r.StQuants.Append(std::make_unique<TStQuant>(StoredStQuant(1000, 0)));
    r.StQuants.Append(std::make_unique<TStQuant>(StoredStQuant(3000, 1)));
    r.StQuantsDirty = 0;
    r.StEpisodesDirty = 0;
    r.StElevationThreshold = 150;
    r.StDepressionThreshold = -120;
    r.StEtalonPosition = 3000;
    r.StEtalon = StoredStQuant(3000, 1);
    r.StEtalonMode = 2;
    auto ishemia = std::make_unique<TIshemia>();
    *ishemia = TIshemia { 1, 1000, 4000, 2, 2500, -45, "Депрессия ST", 1 };
    r.StEpisodes.push_back(std::move(ishemia));
    ishemia = std::make_unique<TIshemia>();
    *ishemia = TIshemia { 0, 3000, 1500, 1, 3100, 60, "", 0 };
    r.StEpisodes.push_back(std::move(ishemia));
    r.QtQuants.Append(std::make_unique<QTQuant>(StoredQtQuant(1000, 0)));
    r.QtQuants.Append(std::make_unique<QTQuant>(StoredQtQuant(3000, 1)));
    r.QtDirty = 0;
    r.QtLeads[0] = 1;
    r.QtLeads[1] = 0;
    r.QtLeads[2] = 1;
    r.Episodes.Items.push_back(TEpisode { 1500, 256, "Экстрасистола", 1 });
    r.Episodes.Items.push_back(TEpisode { 4000, 517, "", 0 });
    r.Violates.Corrections.push_back(TViolate { 2000, 3500, 7 });
    r.StMarking = 1;
    r.StBorders = TStBorders { -30, -26, 30, 40 };
    r.AmplitudeShift = 0;
    r.QtShortThreshold = 350;
    r.QtLongThreshold = 460;
    r.QtEpisodeMask = 5;
    r.PWaveAnalyzer.Distribution.Resize(2);
    r.PWaveAnalyzer.Distribution.Head.Words[4] = 17;
    r.PWaveAnalyzer.Distribution.First[1].Words[0] = -5;
    r.PWaveAnalyzer.Distribution.Second[0].Words[2] = 33;
}

inline Bytes Section(TRecognize& r, bool keepUndoJournal = false)
{
    return testsupport::WrittenBytes([&](core::ByteWriter& w) { return r.WriteToFile(w, keepUndoJournal); });
}

} // namespace recogfiletest
