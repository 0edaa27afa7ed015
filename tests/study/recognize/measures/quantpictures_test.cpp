#include "study/recognize/measures/quantpictures.h"

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "tests/study/recognize/recognize_fixture.h"

namespace {

using recognizetest::Beat;

// What the scripted library entries saw, and what they paint.
struct Seen
{
    int calls = 0;
    TComplex* const* complexes = nullptr;
    std::int32_t count = 0;
    std::int32_t quantPosition = 0;
    bool zeroed = false;
    std::int32_t paintCount = 100;
    const TSignalView* signal = nullptr;
};
Seen g_seen;

bool isZero(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
}

void fakeStMakePicture(
    TComplex* const* complexes, const TStQuant* quant, TQuantPicture* picture, const TSignalView* signal)
{
    ++g_seen.calls;
    g_seen.signal = signal;
    g_seen.complexes = complexes;
    g_seen.quantPosition = quant->Position;
    g_seen.zeroed = isZero(picture, sizeof *picture);
    picture->Origin = TQuantPicture::ReferenceSample;
    picture->Count = g_seen.paintCount;
    picture->Samples[2][0] = 7;
}

void fakeFillImage(const QTQuant* quant, TComplex* const* complexes, std::int32_t count, TQtQuantPicture* picture,
    const TSignalView* signal)
{
    ++g_seen.calls;
    g_seen.signal = signal;
    g_seen.complexes = complexes;
    g_seen.count = count;
    g_seen.quantPosition = quant->Position;
    g_seen.zeroed = isZero(picture, sizeof *picture);
    picture->Picture.Count = g_seen.paintCount;
    for (int m = 0; m < TQtQuantPicture::MarkCount; ++m)
        picture->Marks[m] = static_cast<std::int16_t>(30 + 10 * m);
}

class QuantPictures : public ::testing::Test
{
protected:
    QuantPictures()
    {
        g_seen = {};
        for (int i = 0; i < 20; ++i) // quanta 0 and 1 whole; a third would need 24 beats
            beats.Append(std::make_unique<TComplex>(Beat(1000 + 200 * i)));
    }

    // A picture left dirty by an earlier quantum.
    template <typename T> static T dirty()
    {
        T picture;
        std::fill_n(reinterpret_cast<unsigned char*>(&picture), sizeof picture, 0x5A);
        return picture;
    }

    TComplexList beats;
    TSignalView signal;
};

TEST_F(QuantPictures, TheStLibraryPaintsAQuantumFromItsOwnEightBeats)
{
    TStQuant etalon;
    etalon.Position = 4321;
    TQuantPicture picture = dirty<TQuantPicture>();
    EXPECT_TRUE(MakeStQuantPicture(&fakeStMakePicture, beats, signal, 1, etalon, picture));
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.complexes, beats.Items() + 8); // the list's own array, from beat 8
    EXPECT_EQ(g_seen.quantPosition, 4321); // the quantum given, not the one of the beats
    EXPECT_EQ(g_seen.signal, &signal); // the caller's signal
    EXPECT_TRUE(g_seen.zeroed);
    EXPECT_EQ(picture.Count, 100);
    EXPECT_EQ(picture.Samples[2][0], 7);

    g_seen.paintCount = 9999; // a count past the picture's slots is held to them
    EXPECT_TRUE(MakeStQuantPicture(&fakeStMakePicture, beats, signal, 0, etalon, picture));
    EXPECT_EQ(picture.Count, TQuantPicture::Slots);
    g_seen.paintCount = -3;
    EXPECT_TRUE(MakeStQuantPicture(&fakeStMakePicture, beats, signal, 0, etalon, picture));
    EXPECT_EQ(picture.Count, 0);
}

TEST_F(QuantPictures, NoPictureWithoutTheEntryOrTheQuantumsBeats)
{
    const TStQuant quant;
    const QTQuant qt;
    for (std::int32_t index : { -1, 2, 0x7FFFFFFF }) {
        SCOPED_TRACE(index);
        TQuantPicture st = dirty<TQuantPicture>();
        EXPECT_FALSE(MakeStQuantPicture(&fakeStMakePicture, beats, signal, index, quant, st));
        EXPECT_TRUE(isZero(&st, sizeof st));
        TQtQuantPicture picture = dirty<TQtQuantPicture>();
        EXPECT_FALSE(MakeQtQuantPicture(&fakeFillImage, beats, signal, index, qt, picture));
        EXPECT_TRUE(isZero(&picture, sizeof picture));
    }
    EXPECT_EQ(g_seen.calls, 0);

    TQuantPicture st = dirty<TQuantPicture>();
    EXPECT_FALSE(MakeStQuantPicture(nullptr, beats, signal, 0, quant, st));
    EXPECT_TRUE(isZero(&st, sizeof st));
    TQtQuantPicture picture = dirty<TQtQuantPicture>();
    EXPECT_FALSE(MakeQtQuantPicture(nullptr, beats, signal, 0, qt, picture));
    EXPECT_TRUE(isZero(&picture, sizeof picture));
}

TEST_F(QuantPictures, TheQtLibraryPaintsTheBeatAndItsMarksUnlessTheQuantumIsEmpty)
{
    QTQuant quant;
    quant.Position = 2600;
    quant.ComplexCount = 8;
    TQtQuantPicture picture = dirty<TQtQuantPicture>();
    EXPECT_TRUE(MakeQtQuantPicture(&fakeFillImage, beats, signal, 1, quant, picture));
    EXPECT_EQ(g_seen.complexes, beats.Items() + 8);
    EXPECT_EQ(g_seen.count, 8);
    EXPECT_EQ(g_seen.signal, &signal); // the caller's view, not the library's last one
    EXPECT_EQ(g_seen.quantPosition, 2600);
    EXPECT_TRUE(g_seen.zeroed); // marks included
    EXPECT_EQ(picture.Picture.Count, 100);
    EXPECT_EQ(picture.Marks[0], 30);
    EXPECT_EQ(picture.Marks[4], 70);

    quant.ComplexCount = 0; // status 0: nothing measured, nothing to draw
    quant.LongestRun = 0;
    EXPECT_TRUE(MakeQtQuantPicture(&fakeFillImage, beats, signal, 1, quant, picture));
    EXPECT_EQ(picture.Picture.Count, 0);
    quant.LongestRun = 1; // the status is the whole second word
    EXPECT_TRUE(MakeQtQuantPicture(&fakeFillImage, beats, signal, 1, quant, picture));
    EXPECT_EQ(picture.Picture.Count, 100);
}

} // namespace
