// The information panel of the complexes page without its widgets: the parameter rows, the
// superimposition's content, its menu and lead choice.
#include "pages/complexes/compinfo.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compstudy.h"
#include "foundation/appsettings.h"
#include "formats/qtquant.h"
#include "pages/complexes/compmodel.h"
#include "render/complex/imposeview.h"

namespace {

using testsupport::GroupSpec;

// Rr and the offsets are counted in samples, and the panel shows them at 4 ms each: Rr 200 reads
// 800 мс, and the 30 samples from POffset -40 to QrsOnset -10 read 120 мс. A zero in any of these
// three arguments counts as no value, so the rows that need it show a dash.
TComplex beat(std::int16_t rr, std::int16_t pOffset, std::int16_t qrsOnset)
{
    TComplex complex;
    complex.Position = 5000;
    complex.Rr = rr;
    complex.POffset = pOffset;
    complex.QrsOnset = qrsOnset;
    complex.QrsEnd = 12;
    complex.TEnd = 90;
    return complex;
}

// The intervals are in samples as well. Rows 4, 6 and 7 show Qt, QtM and RtM directly, while two
// rows are derived: row 3 fits Qt - Jt and row 5 fits Qt - QtM + RtM. For (100, 75, 90, 80) that
// is 25 * 4 = 100 мс and 90 * 4 = 360 мс.
QTQuant quant(std::int32_t qt, std::int32_t jt, std::int32_t qtm, std::int32_t rtm)
{
    QTQuant q;
    q.ComplexCount = 8;
    q.Qt = qt;
    q.Jt = jt;
    q.QtM = qtm;
    q.RtM = rtm;
    return q;
}

TEST(CompInfoTexts, RowsFollowTheComplexAndItsQtQuantum)
{
    struct Case
    {
        const char* name;
        TComplex complex;
        std::optional<QTQuant> qt;
        // Needs one text for each of the kCompInfoRows rows, because the loop below indexes it
        // without a bounds check.
        std::vector<std::string> rows;
    };
    // The rate is 60000 divided by RR in ms: 800 gives 75, while 80000 gives 0.75, which is below
    // 1 and becomes a dash. In the last case Qt equals Jt and QtM is 0, so rows 3 and 6 show
    // dashes, yet row 5 is still worked out as (100 - 0 + 80) * 4 = 720 мс.
    const Case cases[] = {
        { "RR 0", beat(0, -40, -10), std::nullopt, { "—", "—", "120 мс", "—", "—", "—", "—", "—" } },
        { "RR 200", beat(200, -40, -10), std::nullopt, { "800 мс", "75 уд/мин", "120 мс", "—", "—", "—", "—", "—" } },
        { "a rate below 1", beat(20000, -40, -10), std::nullopt,
            { "80000 мс", "—", "120 мс", "—", "—", "—", "—", "—" } },
        { "no P offset", beat(250, 0, -10), std::nullopt, { "1000 мс", "60 уд/мин", "—", "—", "—", "—", "—", "—" } },
        { "no QRS onset", beat(250, -40, 0), std::nullopt, { "1000 мс", "60 уд/мин", "—", "—", "—", "—", "—", "—" } },
        { "a quantum without a measurement", beat(250, -40, -10), QTQuant {},
            { "1000 мс", "60 уд/мин", "120 мс", "—", "—", "—", "—", "—" } },
        { "a measured quantum", beat(250, -40, -10), quant(100, 75, 90, 80),
            { "1000 мс", "60 уд/мин", "120 мс", "100 мс", "400 мс", "360 мс", "360 мс", "320 мс" } },
        { "a zero interval", beat(250, -40, -10), quant(100, 100, 0, 80),
            { "1000 мс", "60 уд/мин", "120 мс", "—", "400 мс", "720 мс", "—", "320 мс" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty optional becomes a null pointer, which must give the same dashes as a quantum
        // that holds no measurement.
        const std::array<QString, kCompInfoRows> texts = CompInfoTexts(&c.complex, c.qt ? &*c.qt : nullptr);
        for (int row = 0; row < kCompInfoRows; ++row)
            EXPECT_EQ(texts[static_cast<std::size_t>(row)].toStdString(), c.rows[static_cast<std::size_t>(row)])
                << CompInfoCaption(row).toStdString();
    }
    // Without a complex the rows are empty strings, not dashes; a dash means that a complex is
    // there but the value is not.
    for (const QString& text : CompInfoTexts(nullptr, nullptr))
        EXPECT_TRUE(text.isEmpty()) << "no complex: every row empty";
    EXPECT_EQ(CompInfoCaption(0).toStdString(), "Интервал RR");
    EXPECT_EQ(CompInfoCaption(7).toStdString(), "Интервал RTm");
}

TEST(CompImpoLeads, TheLastShownLeadStaysAndCascadeItemsAreRadioItems)
{
    render::TImposeView view;
    view.ShowLead1 = true;
    view.ShowLead2 = false;
    view.ShowLead3 = false;
    const std::array<bool, 3> analysed { true, true, true };

    // The arguments after the view are whether a class is shown, the level, "AllLeads", the number
    // of leads in the signal and which leads were analysed.
    TImpoMenuState state = ImpoMenuState(view, true, 0, false, 3, analysed);
    EXPECT_FALSE(state.Radio);
    EXPECT_EQ(state.LeadChecked, (std::array<bool, 3> { true, false, false }));
    EXPECT_FALSE(ChooseImpoLead(view, state, 0)) << "the only shown lead cannot be switched off";
    EXPECT_TRUE(view.ShowLead1);
    EXPECT_TRUE(ChooseImpoLead(view, state, 2));
    EXPECT_TRUE(view.ShowLead3);
    // The state is a snapshot of the view. The earlier one still has lead 3 off, so it must be
    // taken again before lead 1 can be switched off.
    state = ImpoMenuState(view, true, 0, false, 3, analysed);
    EXPECT_TRUE(ChooseImpoLead(view, state, 0)) << "another lead is still shown";
    EXPECT_FALSE(view.ShowLead1);

    // Without "AllLeads" the items follow the analysed leads; a lead not analysed counts as off.
    view.ShowLead1 = view.ShowLead2 = view.ShowLead3 = true;
    state = ImpoMenuState(view, true, 0, false, 3, { false, true, false });
    EXPECT_EQ(state.LeadEnabled, (std::array<bool, 3> { false, true, false }));
    EXPECT_EQ(state.LeadChecked, (std::array<bool, 3> { false, true, false }));
    // All three show flags are set, but the refusal follows the checks in the state, where lead 2
    // is the only one on.
    EXPECT_FALSE(ChooseImpoLead(view, state, 1));
    // With "AllLeads" they follow the signal's leads.
    state = ImpoMenuState(view, true, 0, true, 2, { false, true, false });
    EXPECT_EQ(state.LeadEnabled, (std::array<bool, 3> { true, true, false }));
    EXPECT_FALSE(ImpoMenuState(view, false, 0, true, 3, analysed).LeadEnabled[0]) << "no class shown";

    // In cascade mode exactly one lead is chosen, so picking another replaces CascadeLead instead
    // of toggling a flag. The analysed leads no longer limit the choice: only lead 1 is analysed
    // here, yet all three items are enabled.
    view.Cascade = true;
    view.CascadeLead = 0;
    state = ImpoMenuState(view, true, 0, false, 3, { true, false, false });
    EXPECT_TRUE(state.Radio);
    EXPECT_EQ(state.LeadEnabled, (std::array<bool, 3> { true, true, true })) << "cascade: the signal's leads";
    EXPECT_EQ(state.LeadChecked, (std::array<bool, 3> { true, false, false }));
    EXPECT_TRUE(ChooseImpoLead(view, state, 2));
    EXPECT_EQ(view.CascadeLead, 2);
    EXPECT_EQ(
        ImpoMenuState(view, true, 0, false, 3, analysed).LeadChecked, (std::array<bool, 3> { false, false, true }));
    EXPECT_TRUE(view.ShowLead1 && view.ShowLead2 && view.ShowLead3) << "the show flags are left alone";
}

// Normal cluster 0: families of 4 and 2; cluster 1: one family of one complex.
class CompImposeTest : public ::testing::Test
{
protected:
    // The hooks are set before Update, so the first update already fills the view through
    // FillImposition; the tests read the view without filling it themselves.
    CompImposeTest()
    {
        testsupport::LayOutClasses(built, { { 'N', 0, 0, 4 }, { 'N', 0, 1, 2 }, { 'N', 1, 0, 1 } });
        settings.CompCols = 6;
        model.Position = [] { return 0; };
        model.FillImposition = [this] { FillImposition(model, view); };
        model.Update();
    }

    // The declaration order matters: the model is built from the study and the settings, and the
    // view from the settings, so both must exist first.
    testsupport::BuiltStudy built { testsupport::TwoMinutes() };
    TAppSettings settings;
    TCompModel model { *built.Study, settings };
    render::TImposeView view { nullptr, &settings };
};

// Cluster 0 has 4 + 2 = 6 complexes. Its representative becomes Current and is left out of the
// list, which keeps 5; the first family likewise keeps 3 of its 4.
TEST_F(CompImposeTest, TheSuperimpositionHoldsTheGroupLessItsRepresentative)
{
    const std::vector<const TComplex*> cluster = model.ItemComplexes(0);
    ASSERT_EQ(cluster.size(), 6u);
    EXPECT_EQ(view.Complexes.size(), 5u);
    const TComplex* representative = model.Clusters().GetItem(0);
    EXPECT_EQ(view.Current, *representative);
    EXPECT_EQ(std::count(view.Complexes.begin(), view.Complexes.end(), representative), 0);
    EXPECT_EQ(view.Labels[2].toStdString(), "Кластер");
    EXPECT_EQ(view.Labels[0].toStdString(), "N");
    EXPECT_TRUE(ZoomEnabled(view));
    const TImpoMenuState menu = ImpoMenuState(view, true, 0, true, 3, { true, true, true });
    EXPECT_TRUE(menu.Show && menu.Cascade);
    EXPECT_FALSE(menu.Open) << "only the families open";

    model.ChangeTab(1, true);
    EXPECT_EQ(view.Complexes.size(), 3u);
    EXPECT_EQ(view.Labels[2].toStdString(), "Семейство");
    EXPECT_TRUE(ImpoMenuState(view, true, 1, true, 3, { true, true, true }).Open);

    // With all four bounds at zero the current complex spans nothing, so zoom goes off although
    // three complexes are still listed.
    view.Current.TEnd = 0;
    view.Current.QrsEnd = 0;
    view.Current.POffset = 0;
    view.Current.QrsOnset = 0;
    EXPECT_FALSE(ZoomEnabled(view)) << "a current complex without an extent";

    model.ChangeTab(2, true);
    // The direct call makes the check hold whether or not the tab change ran the hook.
    FillImposition(model, view);
    EXPECT_TRUE(view.Complexes.empty()) << "the complexes show their parameters";
}

// The single complex of cluster 1 is its own representative: Current is set, but nothing is left
// to lay over it, so zoom and the menu items that compare complexes go off.
TEST_F(CompImposeTest, AGroupOfOneComplexLeavesTheListEmpty)
{
    model.Choose(1);
    EXPECT_TRUE(view.Complexes.empty());
    EXPECT_EQ(view.Current, *model.Clusters().GetItem(1));
    EXPECT_FALSE(ZoomEnabled(view));
    const TImpoMenuState menu = ImpoMenuState(view, true, 0, true, 3, { true, true, true });
    EXPECT_FALSE(menu.Show) << "\"Показать непохожие...\"";
    EXPECT_FALSE(menu.Cascade) << "\"3D-суперимпозиция\"";
}

TEST_F(CompImposeTest, OpeningTheFamilyMarksItsImposedComplexes)
{
    model.ChangeTab(1, true);
    ASSERT_EQ(view.Complexes.size(), 3u);
    std::vector<const TComplex*> imposed = view.Complexes;
    imposed.erase(imposed.begin()); // as a paint would have cut the list
    view.Complexes = imposed;
    std::vector<const TComplex*> shown;
    // Installed after the tab change, so only the calls made by OpenImposed are recorded.
    model.ShowComplexInfo = [&shown](const TComplex* complex) { shown.push_back(complex); };
    OpenImposed(model, view);
    EXPECT_EQ(model.Tab(), 2);
    EXPECT_EQ(model.Grid.MarkedCount(), 2);
    // The lowest grid index among the imposed complexes; it must become the current item, whatever
    // their order in the list.
    int first = -1;
    for (int i = 0; i < model.Grid.Count(); ++i) {
        const TComplex* complex = model.Clusters().GetItem(i);
        const bool listed = std::count(imposed.begin(), imposed.end(), complex) > 0;
        EXPECT_EQ(model.Grid.IsMarked(i), listed) << i;
        if (listed && first < 0)
            first = i;
    }
    EXPECT_EQ(model.Grid.Current(), first);
    ASSERT_FALSE(shown.empty());
    // Only the last call counts, since opening the tab may report another complex before the marks
    // are set.
    EXPECT_EQ(shown.back(), model.Clusters().GetItem(first)) << "the panel shows the current complex";
}

// The level picks the last word of both captions: 0 for the cluster, 1 for the family.
TEST(CompInfoTitles, CaptionsByLevel)
{
    EXPECT_EQ(DissimilarCaption(0).toStdString(), "Наиболее различающиеся по форме комплексы в кластере");
    EXPECT_EQ(DissimilarCaption(1).toStdString(), "Наиболее различающиеся по форме комплексы в семействе");
    EXPECT_EQ(ViewerTitle(0).toStdString(), "Суперимпозиция комплексов в кластере");
    EXPECT_EQ(ViewerTitle(1).toStdString(), "Суперимпозиция комплексов в семействе");
}

} // namespace
