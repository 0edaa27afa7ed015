/*
 * Checks how the views and captions of the example pictures are set up from a study, and that the
 * creator draws them at the right size. The fixture builds a study of regular beats and quanta and
 * puts fake functions into the ST and QT library tables. The picture fakes draw a fixed curve, and
 * the fakes note their arguments in g_seen for the tests to compare. As g_seen is global, build()
 * clears it, and a test that wants to see a later call by itself clears it again. A scene owns the
 * pictures its view points to, so it has to live as long as the view is used.
 */
#include "emias/examplepictures.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>

#include "emiasstudy.h"
#include "render/complex/pairview.h"
#include "render/small/smallview.h"
#include "render/strip/ecgview.h"
#include "study/recognize/recognize.h"
#include "study/reportitems/reportitems.h"
#include "study/signal/ecgsource.h"

namespace {

using emiastest::EmiasCreator;
using emiastest::EmiasStudy;
using namespace emias;

// What the fake analysis libraries were handed.
struct Seen
{
    // Addresses and not samples are kept, so that a test can tell the study's own buffer from a
    // copy with equal contents.
    std::vector<const std::int16_t*> Signals; // the sample data of every picture call's view
    std::vector<std::int32_t> Pictured; // the quanta's positions
    std::vector<std::pair<std::int32_t, std::int32_t>> Depths; // (first quantum's position, lead)
};
// Global because the library tables hold plain function pointers, which cannot carry a fixture
// object along.
Seen g_seen;

// A beat-like curve, so that the pictures written for people show something.
void fakeCurve(TQuantPicture& picture)
{
    picture.Origin = TQuantPicture::ReferenceSample;
    picture.Count = 120;
    for (int l = 0; l < TQuantPicture::Leads; ++l)
        for (int i = 0; i < picture.Count; ++i) {
            // A tall narrow peak at sample 40 and a low wide one at 95. Each further lead is
            // weaker: the first peak is about -300, -150 and -100.
            const double r = std::exp(-(i - 40) * (i - 40) / 8.0) * 300;
            const double t = std::exp(-(i - 95) * (i - 95) / 60.0) * 60;
            picture.Samples[l][i] = static_cast<std::int16_t>(-(r + t) / (l + 1));
        }
}

void fakeStMakePicture(TComplex* const*, const TStQuant* quant, TQuantPicture* picture, const TSignalView* signal)
{
    g_seen.Signals.push_back(signal->Data);
    g_seen.Pictured.push_back(quant->Position);
    fakeCurve(*picture);
}

void fakeStBrowseDepth(const TStQuant*, TStQuant* const* quanta, TStDeflex* counts, std::int32_t lead)
{
    // The first quantum handed over tells where the browsing began. The first count written below
    // depends on the lead (1 for lead 0, 2 for lead 1), so mixed-up leads would show in the view.
    g_seen.Depths.emplace_back(quanta[0]->Position, lead);
    *counts = TStDeflex { 1 + lead, 2, 3, 4 };
}

void fakeFillImage(const QTQuant* quant, TComplex* const*, std::int32_t, TQtQuantPicture* picture,
    const TSignalView* signal)
{
    g_seen.Signals.push_back(signal->Data);
    g_seen.Pictured.push_back(quant->Position);
    fakeCurve(picture->Picture);
    // Marks at 30, 40, 50 and so on: each position differs, so a wrong order of marks cannot pass.
    for (int m = 0; m < TQtQuantPicture::MarkCount; ++m)
        picture->Marks[m] = static_cast<std::int16_t>(30 + 10 * m);
}

constexpr std::int32_t kBeatStep = 250; // a heart rate of 60

// Sample position of beat b; beatAt(8), for example, is 100 + 2000 = 2100.
std::int32_t beatAt(int b)
{
    return 100 + kBeatStep * b;
}

// A study of `quanta` ST and QT quanta of eight beats each (and a few beats more), with the fake
// libraries in place of the real ones.
class ExamplePictures : public ::testing::Test
{
protected:
    void build(int quanta, int leads = 3, int adcBits = 10)
    {
        // A test may call build() several times, and calls noted for the earlier study would spoil
        // its comparisons.
        g_seen = {};
        s = std::make_unique<EmiasStudy>(StudyKindChest);
        s->MapSilentSignal(600, leads, adcBits);
        // The five beats after the last quantum belong to none. With ten quanta they are beats 80
        // to 84, and the tests use such beats for positions that have nothing to show.
        for (int b = 0; b < 8 * quanta + 5; ++b)
            s->AddBeat(beatAt(b));
        // Quantum q covers beats 8q to 8q + 7 and is stored under the position of its first beat.
        for (int q = 0; q < quanta; ++q) {
            auto st = std::make_unique<TStQuant>();
            st->Position = beatAt(8 * q);
            st->ComplexCount = 8;
            st->LongestRun = 8;
            s->Results().StQuants.Append(std::move(st));
            auto qt = std::make_unique<QTQuant>();
            qt->Position = beatAt(8 * q);
            qt->ComplexCount = 8;
            // Plain intervals are in samples of 4 ms, so 200 is 800 ms. The corrected ones are in
            // tenths of a sample, so 1050 is 105 samples, or 420 ms.
            qt->Rr = 200;
            qt->Qt = 100;
            qt->Jt = 75;
            qt->QtM = 90;
            qt->RtM = 70;
            qt->Qtc = 1050;
            qt->Jtc = 800;
            qt->QtMc = 900;
            qt->RtMc = 700;
            s->Results().QtQuants.Append(std::move(qt));
        }
        m_st.StMakePicture = &fakeStMakePicture;
        m_st.StBrowseDepth = &fakeStBrowseDepth;
        m_qt.FillImage = &fakeFillImage;
        // The study keeps addresses of the fixture's members, so changes to these tables reach it,
        // and they must exist for as long as it calls the libraries.
        s->Results().StLibrary = &m_st;
        s->Results().QtLibrary = &m_qt;
        // Begins without an etalon; a test that needs one sets both the mode and the quantum.
        s->Results().StEtalonMode = 0;
        s->Results().StEtalon = TStQuant {};
        s->Defaults.CurrentProfile.StDepth = 4;
    }

    // Appends an episode in call order, without sorting by position. The last sample it covers is
    // start + length - 1.
    void addStEpisode(std::int32_t lead, std::int32_t start, std::int32_t length, std::int32_t type,
        std::int32_t deviation)
    {
        auto e = std::make_unique<TIshemia>();
        e->Lead = lead;
        e->Start = start;
        e->Length = length;
        e->Type = type;
        e->MaxDeviation = deviation;
        s->Results().StEpisodes.push_back(std::move(e));
    }

    const std::int16_t* signalData() const { return s->Study->Signal->Data; }

    std::unique_ptr<EmiasStudy> s;
    TSegmonApi m_st;
    TIntervoApi m_qt;
};

TEST_F(ExamplePictures, StPairTakesTheQuantumTheEtalonAndTheStudysSignal)
{
    build(10);
    // The etalon is a copy of quantum 2, so its picture is expected under that quantum's position,
    // beat 16.
    s->Results().StEtalon = *s->Results().StQuants[2];
    s->Results().StEtalonMode = 1;
    TPairView view;
    TQuantScene scene;
    // Beat 43 is inside quantum 5, so the view has to show that quantum's first beat, 40, and not
    // the position asked for.
    ASSERT_TRUE(SetUpStPairView(view, EmiasCreator(*s), TQuantPair { -1, 0, beatAt(8 * 5 + 3), {} }, scene));
    EXPECT_EQ(view.Quantum, &scene.Current);
    EXPECT_EQ(view.QuantumPosition, beatAt(40));
    EXPECT_EQ(view.Reference, &scene.Etalon);
    EXPECT_EQ(view.ReferencePosition, beatAt(16));
    EXPECT_EQ(scene.Current.Count, 120);
    EXPECT_EQ(view.LeadCount, 3);
    EXPECT_EQ(view.GridType, 2);
    EXPECT_EQ(g_seen.Pictured, (std::vector<std::int32_t> { beatAt(40), beatAt(16) }));
    EXPECT_EQ(g_seen.Signals, (std::vector<const std::int16_t*> { signalData(), signalData() }));

    // Without an etalon (type code 0) the zero reference is shown.
    s->Results().StEtalon = TStQuant {};
    g_seen = {};
    TPairView plain;
    // The etalon mode is still 1 here, so it is the empty etalon alone that takes the reference
    // away.
    ASSERT_TRUE(SetUpStPairView(plain, EmiasCreator(*s), TQuantPair { -1, 0, beatAt(8), {} }, scene));
    EXPECT_EQ(plain.Reference, nullptr);
    EXPECT_EQ(g_seen.Pictured.size(), 1U);

    // A position whose beat has no quantum (the beats after the last whole quantum).
    EXPECT_FALSE(SetUpStPairView(plain, EmiasCreator(*s), TQuantPair { -1, 0, beatAt(8 * 10 + 2), {} }, scene));
}

TEST_F(ExamplePictures, BrowsingDepthsStopWithinTheLastDepthQuanta)
{
    struct Case
    {
        int Quantum;
        bool Browsed;
    };
    // Ten quanta and a depth of 4: quanta 0..5 have four after them, 6..9 do not.
    for (const Case c : { Case { 0, true }, Case { 5, true }, Case { 6, false }, Case { 9, false } }) {
        SCOPED_TRACE(c.Quantum);
        // A new study for each case, with two leads, so that the third place of each count array
        // must stay 0.
        build(10, 2);
        TPairView view;
        TQuantScene scene;
        ASSERT_TRUE(SetUpStPairView(view, EmiasCreator(*s), TQuantPair { -1, 0, beatAt(8 * c.Quantum), {} }, scene));
        // The view gets the depth in either case; only the counts depend on enough quanta being
        // left.
        EXPECT_EQ(view.BrowseDepth, 4);
        if (c.Browsed) {
            EXPECT_EQ(g_seen.Depths,
                (std::vector<std::pair<std::int32_t, std::int32_t>> {
                    { beatAt(8 * c.Quantum), 0 }, { beatAt(8 * c.Quantum), 1 } }));
            // The fake answers 1 + lead in its first count and 4 in its fourth, which gives 1, 2
            // here and 4, 4 on the next line.
            EXPECT_EQ(view.IschaemicElevation, (std::array<std::int32_t, 3> { 1, 2, 0 })); // two leads
            EXPECT_EQ(view.SignificantDepression, (std::array<std::int32_t, 3> { 4, 4, 0 }));
        } else {
            // Too near the end the library must not be called at all, and the four count arrays
            // stay zero.
            EXPECT_TRUE(g_seen.Depths.empty());
            for (const auto* values : { &view.IschaemicElevation, &view.SignificantElevation,
                     &view.IschaemicDepression, &view.SignificantDepression })
                EXPECT_EQ(*values, (std::array<std::int32_t, 3> {}));
        }
    }
}

TEST_F(ExamplePictures, StCaptionGivesTheDeviationInMillivoltsOfTheSignalsResolution)
{
    struct Case
    {
        int Bits;
        const char* Rise;
        const char* Fall;
    };
    // A unit is 0.01 mV at 10 bits and changes fourfold with every two bits: 400 units are 4.00 mV
    // at 10 bits, 1.00 at 12 and 16.00 at 8.
    for (const Case c : { Case { 10, "+4,00", "-0,60" }, Case { 12, "+1,00", "-0,15" }, Case { 8, "+16,00", "-2,40" } }) {
        SCOPED_TRACE(c.Bits);
        build(2, 3, c.Bits);
        addStEpisode(0, 1000, 500, 1, 400); // 1000 .. 1499
        addStEpisode(2, 1200, 250, 2, 400); // 1200 .. 1449: ends before the sample
        addStEpisode(1, 1450, 50, 4, -60); // 1450 .. 1499
        addStEpisode(1, 1451, 50, 3, -60); // starts after it
        // Two of the four episodes hold sample 1450, the first and the third added. Each gives one
        // line, in list order, with its lead counted from 1.
        EXPECT_EQ(StPairCaption(EmiasCreator(*s), 1450),
            std::string("Ишемическая элевация ST (отв 1, отклонение ") + c.Rise + " мВ)\n"
                + "Значительная депрессия ST (отв 2, отклонение " + c.Fall + " мВ)");
    }
    // The study of the last case is still in place, and 900 lies before its first episode, so the
    // caption is empty.
    EXPECT_EQ(StPairCaption(EmiasCreator(*s), 900), "");
}

TEST_F(ExamplePictures, QtQuantumShowsItsMarksAndMeasurements)
{
    build(4);
    TQuantView view;
    TQuantScene scene;
    // Beat 17 belongs to quantum 2, which begins at beat 16.
    ASSERT_TRUE(SetUpQtQuantView(view, EmiasCreator(*s), TQuantPair { 0, 0, beatAt(8 * 2 + 1), {} }, scene));
    EXPECT_EQ(view.Quantum, &scene.Qt.Picture);
    EXPECT_EQ(view.QuantumPosition, beatAt(16));
    ASSERT_EQ(view.Marks.size(), 5U);
    const std::vector<std::pair<std::string, std::int32_t>> names { { "Q", -1 }, { "R", 0 }, { "J", -1 }, { "Tm", 1 },
        { "T", -1 } };
    for (std::size_t m = 0; m < names.size(); ++m) {
        EXPECT_EQ(view.Marks[m].Position, 30 + 10 * static_cast<int>(m));
        EXPECT_EQ(view.Marks[m].Text, names[m].first);
        EXPECT_EQ(view.Marks[m].Alignment, names[m].second);
    }
    EXPECT_EQ(g_seen.Signals, (std::vector<const std::int16_t*> { signalData() }));
    // The rate follows the beats, 250 samples apart, and not Rr, whose 200 samples would make 75.
    // RT has no field set in build(): its 320 ms agree with Qt - (QtM - RtM) = 100 - 20 = 80
    // samples, and the 340 ms of RTc with 1050 - (900 - 700) = 850 tenths.
    EXPECT_EQ(scene.Info,
        "Средняя ЧСС: ~60 уд/мин\nСредний по кванту интервал RR: ~800 мс\nИнтервал QT: ~400 мс\n"
        "Интервал RT: ~320 мс\nИнтервал JT: ~300 мс\nИнтервал QTm: ~360 мс\nИнтервал RTm: ~280 мс\n"
        "Корригированный интервал QTc: ~420 мс\nКорригированный интервал RTc: ~340 мс\n"
        "Корригированный интервал JTc: ~320 мс\nКорригированный интервал QTmc: ~360 мс\n"
        "Корригированный интервал RTmc: ~280 мс");

    // A quantum without measurement: no marks and no values.
    s->Results().QtQuants[1]->ComplexCount = 0;
    s->Results().QtQuants[1]->LongestRun = 0;
    TQuantView unmeasured;
    // The scene is used a second time, so the picture of the first call must be emptied. The fake
    // would have set 120 samples, so a count of 0 also shows that it did not fill this one.
    ASSERT_TRUE(SetUpQtQuantView(unmeasured, EmiasCreator(*s), TQuantPair { 0, 0, beatAt(8), {} }, scene));
    EXPECT_TRUE(unmeasured.Marks.empty());
    EXPECT_EQ(scene.Qt.Picture.Count, 0);
    EXPECT_EQ(scene.Info,
        "Средняя ЧСС: ~—\nСредний по кванту интервал RR: ~—\nИнтервал QT: ~—\nИнтервал RT: ~—\n"
        "Интервал JT: ~—\nИнтервал QTm: ~—\nИнтервал RTm: ~—\nКорригированный интервал QTc: ~—\n"
        "Корригированный интервал RTc: ~—\nКорригированный интервал JTc: ~—\n"
        "Корригированный интервал QTmc: ~—\nКорригированный интервал RTmc: ~—");

    EXPECT_FALSE(SetUpQtQuantView(unmeasured, EmiasCreator(*s), TQuantPair { 0, 0, beatAt(8 * 4 + 1), {} }, scene));
}

TEST_F(ExamplePictures, EcgFragmentShowsTheDisclosureForViewCodesZeroAndOne)
{
    build(1);
    for (const auto& [format, disclosure] : { std::pair { 0, true }, std::pair { 1, true }, std::pair { 2, false } }) {
        SCOPED_TRACE(format);
        render::TEcgView view;
        // Several values are packed into one number. The low words give amplitude 5 and speed 125;
        // in the last number bits 16 and 18 switch on leads 1 and 3, and the low word is the
        // active lead, 2.
        const TEcgFragment fragment { 2000, (20 << 16) | 5, (500 << 16) | 125, format, (1 << 16) | (1 << 18) | 2, {} };
        SetUpEcgFragmentView(view, EmiasCreator(*s), fragment);
        EXPECT_EQ(view.Disclosure, disclosure);
        EXPECT_EQ(view.Position, 2000);
        EXPECT_TRUE(view.ShowLead1);
        EXPECT_FALSE(view.ShowLead2);
        EXPECT_TRUE(view.ShowLead3);
        EXPECT_FALSE(view.ShowPacer);
        EXPECT_EQ(view.ActiveLead, 2);
        EXPECT_EQ(view.Amplitude, 5);
        EXPECT_EQ(view.Speed, 125);
        EXPECT_EQ(view.Buffer.size(), QSize(720, 406));
    }
}

TEST_F(ExamplePictures, EpisodeStripIsLabelledAndDrawnOnce)
{
    build(4);
    // The settings are step numbers, not the values themselves: steps 2 and 3 come out below as
    // amplitude 15 and speed 750.
    s->Settings.VioAmpl = 2;
    s->Settings.VioSpeed = 3;
    render::TSmallView view;
    // Taken before the set-up, so that paints from creating the view do not count.
    const int paints = view.PaintCount();
    SetUpEpisodeView(view, EmiasCreator(*s), TEpisode { 5000, 513, {}, 1 });
    EXPECT_EQ(view.Labels[0].toStdString(), ViolateName(513));
    // Sample 5000 is 20 seconds after the start at 09:00.
    EXPECT_EQ(view.Labels[1], "09:00:20");
    EXPECT_TRUE(view.Labels[2].isEmpty());
    EXPECT_EQ(view.Labels[3], "ЧСС: 60 уд/мин");
    EXPECT_EQ(view.Amplitude, 15);
    EXPECT_EQ(view.Speed, 750);
    EXPECT_EQ(view.Position, 5000);
    EXPECT_FALSE(view.MarkComplex);
    EXPECT_EQ(view.UpdateLock, 0);
    // Labels, scales and position are all set, yet just one paint may follow; a lock count of 0
    // above shows that the view is not left locked.
    EXPECT_EQ(view.PaintCount(), paints + 1);
    EXPECT_EQ(view.Buffer.size(), QSize(720, 192));
}

TEST_F(ExamplePictures, PicturesAreWrittenForPeopleToLookAt)
{
    build(12);
    s->Results().StEtalon = *s->Results().StQuants[1];
    s->Results().StEtalonMode = 1;
    // Covers samples 7,600 to 9,599, so the ST pair at beat 32, sample 8,100, falls within an
    // episode.
    addStEpisode(0, beatAt(30), 2000, 3, -180);
    EmiasCreator creator(*s);
    // Each builder replaces the working picture, so each one is looked at before the next runs.
    struct Shot
    {
        const char* Name;
        std::function<QImage*()> Make;
        QSize Size;
    };
    // The fragment's 0x70000 sets bits 16 to 18, which turns on all three leads.
    const std::vector<Shot> shots {
        { "episode", [&] { return creator.EpisodePicture(TEpisode { 5000, 513, {}, 1 }); }, QSize(720, 192) },
        { "stpair", [&] { return creator.StPairPicture(TQuantPair { -1, 0, beatAt(32), {} }); }, QSize(720, 406) },
        { "qtquant", [&] { return creator.QtQuantPicture(TQuantPair { 0, 0, beatAt(32), {} }); }, QSize(720, 406) },
        { "fragment", [&] { return creator.EcgFragmentPicture(TEcgFragment { 3000, 10, 250, 0, 0x70000, {} }); },
            QSize(720, 406) },
    };
    for (const Shot& shot : shots) {
        QImage* picture = shot.Make();
        ASSERT_NE(picture, nullptr) << shot.Name;
        // The returned pointer is borrowed: the creator owns the image, so the caller must not
        // delete it.
        EXPECT_EQ(picture, creator.Picture.get());
        EXPECT_EQ(picture->size(), shot.Size) << shot.Name;
        picture->save(QString("emias_example_%1.png").arg(shot.Name));
    }
    // A pair without its quantum draws nothing and leaves the working picture alone.
    const QImage* held = creator.Picture.get();
    // Twelve quanta end with beat 95, so beat 98 has none.
    EXPECT_EQ(creator.QtQuantPicture(TQuantPair { 0, 0, beatAt(8 * 12 + 2), {} }), nullptr);
    EXPECT_EQ(creator.StPairPicture(TQuantPair { 0, 0, beatAt(8 * 12 + 2), {} }), nullptr);
    EXPECT_EQ(creator.Picture.get(), held);
}

} // namespace
