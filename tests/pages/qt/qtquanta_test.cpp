/*
 * Checks how a quantum is turned into the table's texts, the picture, its marks and the
 * neighbours' images, without a page around it. The fixture makes a study with ready quanta and a
 * library that only draws, so tests set a quantum's fields, call Update() with a position and read
 * both the TQtQuanta object and the view it fills. The last test covers the other direction,
 * storing the choice of leads in the results.
 */
#include "pages/qt/qtquanta.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/colortable.h"
#include "render/complex/avgcomplexview.h"
#include "tests/pages/st/ststudy.h"

using sttest::StStudy;

namespace {

// A QT library whose pictures have marks at fixed samples and count their calls.
int g_qqPictures = 0;

// Also checks that each picture is asked for with the eight beats of one quantum.
void qqFillImage(const QTQuant*, TComplex* const*, std::int32_t count, TQtQuantPicture* picture, const TSignalView*)
{
    ++g_qqPictures;
    EXPECT_EQ(count, 8);
    picture->Picture.Origin = 40;
    picture->Picture.Count = 200;
    const std::int16_t marks[] = { 30, 40, 52, 110, 140 };
    for (int i = 0; i < TQtQuantPicture::MarkCount; ++i)
        picture->Marks[i] = marks[i];
}

const TIntervoApi& qqLibrary()
{
    // Only drawing is supplied: the quanta come ready from the fixture, so nothing here should
    // call for measuring.
    static const TIntervoApi api { .FillImage = qqFillImage };
    return api;
}

struct QqFixture
{
    // One beat beyond the last group of eight is needed for the last quantum to count. The picture
    // counter is a global and is therefore reset with each fixture.
    explicit QqFixture(int quanta)
        : Study(8 * quanta + 1)
    {
        g_qqPictures = 0;
        Study.AddQtQuanta(quanta);
        Study.Results().QtLibrary = &qqLibrary();
        View.SetSize(600, 400);
    }

    TQtQuanta Make() { return TQtQuanta(Study.Study(), Study.Profile, Colors); }

    StStudy Study;
    TColorTable Colors;
    TQuantView View;
};

} // namespace

TEST(QtQuanta, GridRowsInMillisecondsWithIntegerArithmetic)
{
    QqFixture f(4);
    QTQuant& q = *f.Study.Results().QtQuants[1];
    q.Rr = 211;
    q.Qt = 100;
    q.Jt = 77;
    q.QtM = 90;
    q.RtM = 70;
    q.Qtc = 1003; // 401.2 ms
    q.Jtc = 779;
    q.QtMc = 907;
    q.RtMc = 705;
    q.ComplexCount = 6;
    q.LongestRun = 3;
    TQtQuanta quanta = f.Make();
    // Three samples into quantum 1 still finds that quantum, and the view is given its start and
    // not the position asked for.
    quanta.Update(f.View, q.Position + 3, false);
    // Samples are 4 ms: 211 * 4 = 844. Row 4 is Qt - Jt, 23 * 4 = 92. Row 7 is QT less the stretch
    // before R, 100 - (90 - 70) = 80, or 320 ms. Corrected values are tenths and are cut, not
    // rounded: 779 * 4 / 10 = 311.6 gives 311. Time is compared with itself here and only its
    // length is checked below.
    const std::vector<std::string> expected
        = { quanta.Values[0], "6 комплексов", "3 комплекса подряд", "844 мс", "92 мс", "", "400 мс", "320 мс", "308 мс",
              "360 мс", "280 мс", "", "401 мс", "320 мс", "311 мс", "362 мс", "282 мс" };
    EXPECT_EQ(quanta.Values, expected);
    EXPECT_EQ(quanta.Values[0].size(), std::string("05.03.2024 09:30:00").size());
    EXPECT_EQ(f.View.Quantum, &quanta.QuantPicture.Picture);
    EXPECT_EQ(f.View.QuantumPosition, q.Position);
    EXPECT_TRUE(f.View.Marks.empty());

    // With the marks shown: Q, R, J, Tm and T at the library's samples, aligned as the page puts
    // them.
    quanta.Update(f.View, q.Position + 3, true);
    ASSERT_EQ(f.View.Marks.size(), 5u);
    std::vector<std::string> names;
    std::vector<std::int32_t> alignments;
    for (const TQuantMark& mark : f.View.Marks) {
        names.push_back(mark.Text);
        alignments.push_back(mark.Alignment);
    }
    EXPECT_EQ(names, (std::vector<std::string> { "Q", "R", "J", "Tm", "T" }));
    EXPECT_EQ(alignments, (std::vector<std::int32_t> { -1, 0, -1, 1, -1 }));
    EXPECT_EQ(f.View.Marks[3].Position, 110);
}

TEST(QtQuanta, EmptyQuantumShowsDashesAndNoMarksAndNoQuantumShowsNothing)
{
    QqFixture f(3);
    QTQuant& q = *f.Study.Results().QtQuants[0];
    q.ComplexCount = 0;
    // QT is set on purpose: with no complexes the row must still show a dash and not 400 ms.
    q.Qt = 100;
    TQtQuanta quanta = f.Make();
    quanta.Update(f.View, q.Position, true);
    EXPECT_EQ(quanta.Values[1], "0 комплексов");
    for (int row : { 3, 4, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16 })
        EXPECT_EQ(quanta.Values[static_cast<std::size_t>(row)], "—") << row;
    EXPECT_EQ(quanta.QuantPicture.Picture.Count, 0);
    EXPECT_TRUE(f.View.Marks.empty());

    // Without quanta all the texts are empty, not dashes, the view's pointer to the quantum is
    // cleared, and the library is not called at all.
    f.Study.Results().QtQuants.Clear();
    g_qqPictures = 0;
    quanta.Update(f.View, StStudy::BeatAt(4), true);
    EXPECT_EQ(quanta.Values, std::vector<std::string>(TQtQuanta::RowCount));
    EXPECT_EQ(f.View.Quantum, nullptr);
    EXPECT_EQ(g_qqPictures, 0);
}

TEST(QtQuanta, ThreeDimensionalViewTakesTheQtDepth)
{
    QqFixture f(6);
    f.View.ShowImages = true;
    f.Study.Profile.QtDepth = 2;
    TQtQuanta quanta = f.Make();
    quanta.Update(f.View, f.Study.Results().QtQuants[4]->Position, false);
    std::vector<std::int32_t> shifts;
    for (const TQuantImage& image : f.View.Images)
        shifts.push_back(image.Shift);
    // Depth 2 around quantum 4 would reach from 2 to 6, but the last of six quanta is 5, so the
    // shift of 2 is missing. Three neighbours and the quantum itself make the four pictures.
    EXPECT_EQ(shifts, (std::vector<std::int32_t> { -2, -1, 1 }));
    EXPECT_EQ(g_qqPictures, 4);
}

TEST(QtQuanta, OneLeadAlwaysStaysInTheAnalysis)
{
    QqFixture f(2);
    TRecognize& r = f.Study.Results();
    TQtQuanta quanta = f.Make();

    std::array<bool, 3> states = { true, false, true };
    // The second argument is the lead just changed. An accepted choice is stored and marks the
    // results dirty, so that they are measured again.
    EXPECT_TRUE(quanta.StoreLeads(states, 1));
    EXPECT_EQ(r.QtLeads[1], 0);
    EXPECT_EQ(r.QtDirty, 1);

    r.QtDirty = 0;
    r.QtLeads[0] = 0;
    r.QtLeads[2] = 0;
    r.QtLeads[1] = 1;
    states = { false, false, false };
    // Switching off the only lead left is refused: the caller's array gets lead 1 back, so its
    // boxes can be put right from it, and the results stay clean.
    EXPECT_FALSE(quanta.StoreLeads(states, 1));
    EXPECT_EQ(states, (std::array<bool, 3> { false, true, false }));
    EXPECT_EQ(r.QtDirty, 0);
    EXPECT_EQ(quanta.Leads(), (std::array<bool, 3> { false, true, false }));
}
