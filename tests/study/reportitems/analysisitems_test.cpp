/*
 * Pins down the stored bytes, ordering, range export and damage handling of the analysis report
 * lists. Expected blocks are assembled by hand with the put helpers and compared with what save()
 * writes, then load() reads them back and insists that no byte is left over. Range tests go
 * through saveInRange(), which writes the part of a list inside a sample range and reloads it, so
 * that results can be compared as items. The lists share this interface but differ in sort keys
 * and in what a range does to them.
 */
#include "study/reportitems/analysisitems.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "support/writtenbytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores the low byte first whatever the machine's byte order, so the expected blocks do not
// depend on the host.
void putU32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Copies the bits of the double instead of converting its value, then writes the low half before
// the high half.
void putF64(Bytes& b, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    putU32(b, static_cast<std::uint32_t>(bits));
    putU32(b, static_cast<std::uint32_t>(bits >> 32));
}

// The length counts CP1251 bytes, one per character, and no terminating zero follows: "Я" becomes
// 1, 0, 0, 0, 0xDF.
void putNote(Bytes& b, const Bytes& cp1251)
{
    putU32(b, static_cast<std::uint32_t>(cp1251.size()));
    b.insert(b.end(), cp1251.begin(), cp1251.end());
}

template <class List>
Bytes save(const List& list)
{
    return testsupport::WrittenBytes([&](core::ByteWriter& w) { return list.SaveItems(w); });
}

template <class List>
List load(const Bytes& bytes)
{
    List list;
    core::ByteReader r(bytes);
    EXPECT_TRUE(list.LoadItems(r));
    EXPECT_EQ(r.remaining(), 0u);
    return list;
}

const Bytes kNoteYa { 0xDF }; // "Я" in CP1251

TEST(AnalysisReportItems, RecordsAreByteExactAndReadBack)
{
    TRhythmReportItems rhythm;
    rhythm.AddItem({ 7, 9, "Я" });
    Bytes rhythmBytes;
    putU32(rhythmBytes, 1);
    putU32(rhythmBytes, 7);
    putU32(rhythmBytes, 9);
    putNote(rhythmBytes, kNoteYa);
    EXPECT_EQ(save(rhythm), rhythmBytes);
    EXPECT_EQ(load<TRhythmReportItems>(rhythmBytes).Items(), rhythm.Items());

    TSpectrReportItems spectr;
    spectr.AddItem({ 1, 2, 3, 4, "" });
    // Count, the four fields, then a note length of 0: an empty note still takes its four length
    // bytes.
    Bytes spectrBytes;
    for (std::uint32_t v : { 1u, 1u, 2u, 3u, 4u, 0u })
        putU32(spectrBytes, v);
    EXPECT_EQ(save(spectr), spectrBytes);
    EXPECT_EQ(load<TSpectrReportItems>(spectrBytes).Items(), spectr.Items());

    TVrsRRsReportItems vrs;
    vrs.AddItem({ 19, 45000.25, 45000.5, 100, 200, 12, "Я" });
    Bytes vrsBytes;
    putU32(vrsBytes, 1);
    putU32(vrsBytes, 19);
    putF64(vrsBytes, 45000.25);
    putF64(vrsBytes, 45000.5);
    for (std::uint32_t v : { 100u, 200u, 12u })
        putU32(vrsBytes, v);
    putNote(vrsBytes, kNoteYa);
    EXPECT_EQ(save(vrs), vrsBytes);
    EXPECT_EQ(load<TVrsRRsReportItems>(vrsBytes).Items(), vrs.Items());

    TQuantReportItems quant;
    quant.AddItem({ -1, 0, 5000, "" });
    Bytes quantBytes;
    // The -1 is stored as its 32-bit pattern, 0xFFFFFFFF.
    for (std::uint32_t v : { 1u, 0xFFFFFFFFu, 0u, 5000u, 0u })
        putU32(quantBytes, v);
    EXPECT_EQ(save(quant), quantBytes);
    EXPECT_EQ(load<TQuantReportItems>(quantBytes).Items(), quant.Items());

    TCorrReportItems corr;
    corr.AddItem({ 2, 5, "Я" });
    Bytes corrBytes;
    // The two zeros before the note are reserved words that exist only in the file; the item
    // itself has no field for them.
    for (std::uint32_t v : { 1u, 2u, 5u, 0u, 0u })
        putU32(corrBytes, v);
    putNote(corrBytes, kNoteYa);
    EXPECT_EQ(save(corr), corrBytes);
    EXPECT_EQ(load<TCorrReportItems>(corrBytes).Items(), corr.Items());

    // Reserved words of a diagram read from elsewhere are dropped: the lists hold them as 0.
    Bytes reserved;
    for (std::uint32_t v : { 1u, 2u, 5u, 77u, 88u, 0u })
        putU32(reserved, v);
    Bytes zeroed = reserved;
    // Bytes 12 to 19 are the two reserved words, after the count at 0 and the axes at 4 and 8, so
    // 77 and 88 come back as 0.
    std::fill(zeroed.begin() + 12, zeroed.begin() + 20, 0);
    EXPECT_EQ(save(load<TCorrReportItems>(reserved)), zeroed);
}

TEST(AnalysisReportItems, EachFormKeepsItsOrder)
{
    TRhythmReportItems rhythm;
    EXPECT_EQ(rhythm.AddItem({ 50, 60, "" }), 0);
    EXPECT_EQ(rhythm.AddItem({ 10, 90, "" }), 0);
    // AddItem returns the index where the item landed. Only the first value is the key and equal
    // keys keep their order of arrival, so 50..55 goes behind 50..60 although it ends earlier.
    EXPECT_EQ(rhythm.AddItem({ 50, 55, "second 50" }), 2);

    TVrsRRsReportItems vrs;
    // Sorted by Kind first and Begin second: (3, 1.0), (3, 5.0), (16, 2.0).
    vrs.AddItem({ 16, 2.0, 0, -1, -1, 10, "" });
    vrs.AddItem({ 3, 5.0, 0, 1, 2, 10, "" });
    vrs.AddItem({ 3, 1.0, 0, 1, 2, 10, "" });
    ASSERT_EQ(vrs.Items().size(), 3u);
    EXPECT_EQ(vrs.Items()[0].Begin, 1.0);
    EXPECT_EQ(vrs.Items()[1].Begin, 5.0);
    EXPECT_EQ(vrs.Items()[2].Kind, 16);

    TCorrReportItems corr;
    corr.AddItem({ 5, 1, "" });
    // These items are not sorted: {0, 0} stays behind {5, 1}.
    EXPECT_EQ(corr.AddItem({ 0, 0, "" }), 1);
    corr.DeleteItem(0);
    // One item is left by now, so index 3 is out of range and is ignored.
    corr.DeleteItem(3);
    ASSERT_EQ(corr.Items().size(), 1u);
    EXPECT_EQ(corr.Items()[0].AxisX, 0);

    // A note is no sort key: setting one leaves every item where it was, equal keys included.
    EXPECT_TRUE(rhythm.SetNote(1, "noted"));
    ASSERT_EQ(rhythm.Items().size(), 3u);
    EXPECT_EQ(rhythm.Items()[1].Note, "noted");
    EXPECT_EQ(rhythm.Items()[2].Note, "second 50");
    EXPECT_FALSE(rhythm.SetNote(3, "outside"));
    EXPECT_FALSE(rhythm.SetNote(-1, "outside"));
}

// Complexes end at samples 99, 199, ..., 999: complex k holds the samples 100k..100k+99.
std::int32_t slotOf(std::int32_t sample)
{
    return sample >= 0 && sample < 1000 ? sample / 100 : -1;
}

template <class List>
List saveInRange(const List& list, std::int32_t first, std::int32_t last)
{
    Bytes out;
    core::ByteWriter w(out);
    // Some lists need slotOf to turn samples into complex numbers and others take the bare range;
    // the requires test picks the call that the list type offers.
    if constexpr (requires { list.SaveItemsInRange(w, first, last, slotOf); })
        EXPECT_TRUE(list.SaveItemsInRange(w, first, last, slotOf));
    else
        EXPECT_TRUE(list.SaveItemsInRange(w, first, last));
    return load<List>(out);
}

TEST(AnalysisReportItems, ComplexRangesAreCutAndRebased)
{
    TRhythmReportItems rhythm;
    rhythm.AddItem({ 0, 1, "before" });
    rhythm.AddItem({ 1, 4, "straddles" });
    rhythm.AddItem({ 3, 4, "inside" });
    rhythm.AddItem({ 6, 9, "after" });

    // Sample 250 lies in complex 2 and 520 in complex 5. "straddles" (1..4) is cut to 2..4 and
    // shifted by 2 to 0..2, "inside" (3..4) becomes 1..2, and the other two do not touch 2..5.
    EXPECT_EQ(saveInRange(rhythm, 250, 520).Items(), // complexes 2..5
        (std::vector<TRhythmSite> { { 0, 2, "straddles" }, { 1, 2, "inside" } }));

    // A range running past the last complex reaches to it; one starting past it keeps nothing.
    EXPECT_EQ(saveInRange(rhythm, 650, 5000).Items(), (std::vector<TRhythmSite> { { 0, 3, "after" } }));
    // slotOf finds no complex for sample 1200, so there is no first complex to count from.
    EXPECT_TRUE(saveInRange(rhythm, 1200, 5000).Items().empty());

    TSpectrReportItems spectr;
    spectr.AddItem({ 2, 8, 3, 1, "" });
    // Samples 300 to 599 are complexes 3..5, so 2..8 is cut to 3..5 and becomes 0..2. The 3 and 1
    // are not complex numbers and stay as they are.
    EXPECT_EQ(saveInRange(spectr, 300, 599).Items()[0], (TSpectrPair { 0, 2, 3, 1, "" }));

    // Only selections follow the range; the other periods are written unchanged.
    TVrsRRsReportItems vrs;
    // The pair -1, -1 marks a period without a selection, so there is nothing to cut.
    const TVrsDiagram whole { 0, 1.0, 2.0, -1, -1, 10, "whole" };
    vrs.AddItem(whole);
    vrs.AddItem({ 35, 0, 0, 0, 1, 10, "outside" });
    // The range covers complexes 5..6, so the selection 4..7 is cut to 5..6 and rebased to 0..1,
    // while 0..1 above falls outside and is dropped.
    vrs.AddItem({ 51, 0, 0, 4, 7, 10, "inside" });
    EXPECT_EQ(saveInRange(vrs, 500, 650).Items(),
        (std::vector<TVrsDiagram> { whole, { 51, 0, 0, 0, 1, 10, "inside" } }));
}

TEST(AnalysisReportItems, QuantumPairRangesKeepTheirOwnRules)
{
    TQuantReportItems st;
    st.AddItem({ -1, 0, 1500, "no etalon" });
    st.AddItem({ 500, 1, 1600, "etalon before" });
    st.AddItem({ 1200, 2, 1700, "both inside" });
    st.AddItem({ 1200, 2, 2000, "at the last sample" });
    // Both the first and the third value must lie in the range, ends included, and 1000 is taken
    // off each: 1200 and 1700 become 200 and 700. The -1 and the 500 drop their pairs even though
    // 1500 and 1600 are inside.
    EXPECT_EQ(saveInRange(st, 1000, 2000).Items(),
        (std::vector<TQuantPair> { { 200, 2, 700, "both inside" }, { 200, 2, 1000, "at the last sample" } }));

    // Here only the third value decides: 999 is dropped, 1000 becomes 0 and 2000 becomes 1000. The
    // first value, 0, lies before the range but neither drops the pair nor gets shifted.
    TQtQuantReportItems qt;
    qt.AddItem({ 0, 0, 999, "before" });
    qt.AddItem({ 0, 0, 1000, "first" });
    qt.AddItem({ 0, 0, 2000, "last" });
    EXPECT_EQ(saveInRange(qt, 1000, 2000).Items(),
        (std::vector<TQuantPair> { { 0, 0, 0, "first" }, { 0, 0, 1000, "last" } }));

    TCorrReportItems corr;
    corr.AddItem({ 1, 2, "" });
    // These items hold no position, so a range leaves them all in place.
    EXPECT_EQ(saveInRange(corr, 5, 6).Items(), corr.Items());
}

TEST(AnalysisReportItems, DamagedBlocksKeepWhatWasReadAndFail)
{
    TRhythmReportItems three;
    three.AddItem({ 1, 1, "one" });
    three.AddItem({ 2, 2, "two" });
    three.AddItem({ 3, 3, "three" });
    const Bytes whole = save(three);

    TRhythmReportItems list;
    // Three bytes are too few for the count, and the load gives up before touching the list.
    const Bytes noCount(whole.begin(), whole.begin() + 3);
    core::ByteReader r0(noCount);
    list.AddItem({ 9, 9, "kept" });
    EXPECT_FALSE(list.LoadItems(r0));
    ASSERT_EQ(list.Items().size(), 1u);

    // Once the count is read the old content is gone: "kept" disappears, and the two records
    // before the damaged one stay.
    const Bytes thirdNoteCut(whole.begin(), whole.end() - 1);
    core::ByteReader r1(thirdNoteCut);
    EXPECT_FALSE(list.LoadItems(r1));
    ASSERT_EQ(list.Items().size(), 2u);
    EXPECT_EQ(list.Items()[1].Note, "two");

    Bytes huge;
    putU32(huge, 0xFFFFFFFFu);
    putU32(huge, 1);
    putU32(huge, 1);
    putU32(huge, 0x7FFFFFFF); // a note longer than the file
    core::ByteReader r2(huge);
    EXPECT_FALSE(list.LoadItems(r2));
    // The record with the impossible note is not added in part, and the two items of the previous
    // load are gone as well.
    EXPECT_TRUE(list.Items().empty());

    // Starts at 4 so that the count can be read and each failure comes from the records behind it.
    for (std::size_t n = 4; n < whole.size(); ++n) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        core::ByteReader r(cut);
        EXPECT_FALSE(TRhythmReportItems().LoadItems(r)) << n;
    }
}

} // namespace
