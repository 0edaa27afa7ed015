// The corrections of the complexes page: retyping, deleting, ordering and selecting the complexes
// of the marked thumbnails.
#include "pages/complexes/compmodel.h"

#include <algorithm>

#include "foundation/appsettings.h"
#include "study/recognize/beats/clusters.h"
#include "study/recognize/beats/selector.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"

namespace {

// Appends pointers to the beats a family lists, not copies; a null family adds nothing.
void appendFamily(std::vector<const TComplex*>& out, const TUnionParams* family)
{
    if (family != nullptr)
        out.insert(out.end(), family->Complexes.begin(), family->Complexes.end());
}

} // namespace

// Resolves a grid item to its beats at the current level: 0 gathers every family of the cluster, 1
// takes one family, 2 a single complex. No class shown or an index outside the grid gives an empty
// list. The pointers refer to the study's beats, so they must not be kept across an edit.
std::vector<const TComplex*> TCompModel::ItemComplexes(int index) const
{
    std::vector<const TComplex*> complexes;
    if (!ClassShown() || index < 0 || index >= Grid.Count())
        return complexes;
    TClusters& clusters = Clusters();
    if (Level() == 2) {
        if (const TComplex* complex = clusters.GetItem(index))
            complexes.push_back(complex);
        return complexes;
    }
    // SelectCluster and SelectFamily below move the current group that other code reads from the
    // same clusters, so the hold is taken before the first selection and lasts until the return.
    TBrowseHold hold(clusters);
    if (Level() == 0) {
        clusters.SelectCluster(index);
        const TUnionParams* cluster = clusters.CurrentCluster();
        // With no current cluster the loop runs zero times and the result stays empty.
        const std::int32_t families = cluster != nullptr ? cluster->MemberCount() : 0;
        for (std::int32_t f = 0; f < families; ++f) {
            clusters.SelectFamily(f);
            appendFamily(complexes, clusters.CurrentFamily());
        }
    } else {
        clusters.SelectFamily(index);
        appendFamily(complexes, clusters.CurrentFamily());
    }
    return complexes;
}

// Reverses both the marks and the beats inside each item: if MarkedIndexes gives 1 then 3, holding
// a, b and c, d, the walk is d, c, b, a.
std::vector<const TComplex*> TCompModel::MarkedComplexesDescending() const
{
    std::vector<const TComplex*> walk;
    const std::vector<int> marked = Grid.MarkedIndexes();
    for (auto item = marked.rbegin(); item != marked.rend(); ++item) {
        const std::vector<const TComplex*> complexes = ItemComplexes(*item);
        walk.insert(walk.end(), complexes.rbegin(), complexes.rend());
    }
    return walk;
}

// The positions of the beats to edit are taken before the first edit: an edit may free a beat or
// empty and delete the group the walk came from.
bool TCompModel::MoveToClass(int row)
{
    // These refusals come before Editing(true), so a false return leaves nothing half begun. The
    // class already shown is refused too.
    if (!ClassShown() || row == m_classRow || row < 0 || row >= kCompClassRows)
        return false;
    const std::vector<std::int32_t> positions = ComplexPositions(MarkedComplexesDescending());
    if (Editing)
        Editing(true);
    TRecognize& results = *m_study.Results;
    // Called before the first edit; finishEdit reads the change flags after the last one and then
    // clears them.
    Clusters().MarkChanged();
    for (const std::int32_t position : positions) {
        // The index is looked up afresh for each beat, because an earlier replacement may have
        // shifted the list.
        const std::int32_t index = results.FindComplexIndex(position);
        const TComplex* beat = index >= 0 ? results.Complexes.At(index) : nullptr;
        if (beat == nullptr)
            continue; // no longer in the study
        // The class is changed in a copy and handed to ReplaceComplex, so the beat in the list is
        // not altered behind the back of the results.
        TComplex copy = *beat;
        copy.Class = ComplexClassLetters[row];
        results.ReplaceComplex(index, copy);
    }
    if (Editing)
        Editing(false);
    finishEdit();
    return true;
}

// Counts what the user is asked about, not always beats: three marked clusters give 3, one marked
// cluster of 40 complexes gives 40, one marked complex gives 1.
int TCompModel::DeleteCount() const
{
    if (!ClassShown())
        return 0;
    const int marked = Grid.MarkedCount();
    if (marked != 1)
        return marked;
    // The one marked item, which is the current one unless Ctrl took the mark off the current.
    return Level() == 2 ? 1 : GroupSize(Grid.FirstMarked()).Complexes;
}

// An empty string means no question is needed, as for one complex or a group holding a single one.
QString TCompModel::DeleteQuestion() const
{
    if (DeleteCount() < 2)
        return QString();
    const bool several = Grid.MarkedCount() > 1;
    switch (Level()) {
    case 0:
        return several ? QStringLiteral("Удалить все комплексы в выделенных кластерах?")
                       : QStringLiteral("Удалить все комплексы в выделенном кластере?");
    case 1:
        return several ? QStringLiteral("Удалить все комплексы в выделенных семействах?")
                       : QStringLiteral("Удалить все комплексы в выделенном семействе?");
    default:
        return QStringLiteral("Удалить все выделенные комплексы?");
    }
}

bool TCompModel::DeleteSelected()
{
    if (!ClassShown())
        return false;
    const QString question = DeleteQuestion();
    // Without a Confirm handler the deletion goes ahead unasked; a refusal leaves before anything
    // is touched.
    if (!question.isEmpty() && Confirm && !Confirm(question))
        return false;
    const std::vector<std::int32_t> positions = ComplexPositions(MarkedComplexesDescending());
    if (Editing)
        Editing(true);
    Clusters().MarkChanged();
    for (const std::int32_t position : positions)
        m_study.Results->DeleteComplexAt(position);
    if (Editing)
        Editing(false);
    finishEdit();
    return true;
}

// Closes an edit. The tab is chosen from the removal flags first, since ClearChanges drops them:
// on tab 2 a removed cluster leads to tab 0, a removed family to tab 1. The re-run comes last
// because it rebuilds the pages, which then show the chosen tab.
void TCompModel::finishEdit()
{
    TClusters& clusters = Clusters();
    if (clusters.Changed && clusters.ClusterRemoved && m_tab != 0)
        ChangeTab(0, true);
    else if (clusters.Changed && clusters.FamilyRemoved && m_tab > 1)
        ChangeTab(m_tab - 1, true);
    clusters.ClearChanges();
    if (BeatEdits != nullptr)
        BeatEdits->RerunAfterBeatEdit(false);
}

// Out-of-range kinds are clamped, so 5 is stored as 2; the setting is stored before sorting and
// refreshing.
void TCompModel::SetSort(int kind)
{
    m_settings.CompSort = std::clamp(kind, 0, 2);
    Clusters().Sort();
    RefreshView(false);
}

void TCompModel::OpenUnion()
{
    if (ClassShown() && m_tab < 2)
        ChangeTab(m_tab + 1, true);
}

// Replaces the previous selection with the beats of the marked items. Without a shown class it
// returns false and the old selection stays.
bool TCompModel::SelectInEcg()
{
    if (!ClassShown())
        return false;
    TSelector& selection = *m_study.Selection;
    selection.Clear();
    selection.BeginUpdate();
    for (const int item : Grid.MarkedIndexes())
        for (const TComplex* complex : ItemComplexes(item))
            selection.AddComplex(complex);
    selection.EndUpdate();
    // Reported once, after the update bracket is closed, so listeners see the finished selection.
    if (OnSelectionChanged)
        OnSelectionChanged();
    return true;
}

TCompModel::TPopupState TCompModel::PopupState() const
{
    TPopupState state;
    state.OpenUnion = ClassShown() && m_tab < 2 && Grid.MarkedCount() == 1;
    static const char* const open[3] = { "Раскрыть кластер", "Раскрыть семейство", "Раскрыть" };
    state.OpenUnionCaption = QString::fromUtf8(open[m_tab]);
    state.Edit = ClassShown();
    // The dots announce a question: the threshold of 2 is the one DeleteQuestion uses.
    state.DeleteCaption = DeleteCount() < 2 ? QStringLiteral("Удалить") : QStringLiteral("Удалить...");
    for (int row = 0; row < kCompClassRows; ++row)
        state.ClassVisible[static_cast<std::size_t>(row)] = row != m_classRow;
    for (int kind = 0; kind < 3; ++kind)
        state.SortChecked[static_cast<std::size_t>(kind)] = m_settings.CompSort == kind;
    return state;
}

// Accepts the same rows as MoveToClass, so a permitted drop is not refused there.
bool TCompModel::DropAllowed(int row) const
{
    return ClassShown() && row >= 0 && row < kCompClassRows && row != m_classRow;
}

bool TCompModel::QuickMenuAllowed(int indexUnderMouse) const
{
    return ClassShown() && indexUnderMouse >= 0 && indexUnderMouse < Grid.Count() && Grid.IsMarked(indexUnderMouse);
}

// The noun follows the number of marks, the dots follow DeleteCount: one cluster of 40 complexes
// reads as a single cluster, yet ends in dots.
QString TCompModel::QuickDeleteCaption() const
{
    static const char* const one[3] = { "Удалить кластер", "Удалить семейство", "Удалить комплекс" };
    static const char* const many[3] = { "Удалить кластеры", "Удалить семейства", "Удалить комплексы" };
    const int level = std::clamp(Level(), 0, 2);
    QString caption = QString::fromUtf8(Grid.MarkedCount() < 2 ? one[level] : many[level]);
    if (DeleteCount() >= 2)
        caption += QStringLiteral("...");
    return caption;
}
