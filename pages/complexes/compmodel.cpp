/*
 * Drives browsing through beat classes, clusters, families and single complexes. The cursor and
 * the level live in the study's TClusters, while the model keeps the class row, tab, grid, class
 * counts and strip positions in step with them. A choice in the grid moves the cursor, then the
 * callbacks refresh the superimposition or parameters and, where wanted, move the ECG position.
 * Methods that must walk the groups borrow the shared cursor under a TBrowseHold, which puts it
 * back. Counts have to be current before a class is shown, because they decide which rows can be
 * selected.
 */
#include "pages/complexes/compmodel.h"

#include <algorithm>
#include <cstring>

#include "foundation/appsettings.h"
#include "foundation/textutils.h"
#include "core/format.h"
#include "study/recognize/beats/clusters.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"

namespace {

int rowOfLetter(char letter)
{
    // Zero is ruled out first because strchr would match the string's terminator and give a row
    // past the last letter.
    const char* at = letter != 0 ? std::strchr(ComplexClassLetters, letter) : nullptr;
    return at != nullptr ? static_cast<int>(at - ComplexClassLetters) : -1;
}

int complexesOf(const TUnionParams* family)
{
    return family != nullptr ? static_cast<int>(family->Complexes.size()) : 0;
}

} // namespace

// Saves the browsing cursor for the length of a scope, so that a method can walk the groups and
// leave the user's place as it was. HoldCurrent is a counter, which lets holds nest.
TBrowseHold::TBrowseHold(TClusters& clusters)
    : m_clusters(clusters)
    , m_class(clusters.CurClass)
    , m_cluster(clusters.CurCluster)
    , m_family(clusters.CurFamily)
    , m_complex(clusters.CurComplex)
{
    ++m_clusters.HoldCurrent;
}

TBrowseHold::~TBrowseHold()
{
    m_clusters.HoldCurrent = std::max(m_clusters.HoldCurrent - 1, 0);
    // Restored from the outside in, since each index counts within the group selected before it. A
    // saved class outside the letter table is not selected again.
    if (m_class >= 0 && m_class < ComplexClassCount)
        m_clusters.SelectClass(ComplexClassLetters[m_class]);
    m_clusters.SelectCluster(m_cluster);
    m_clusters.SelectFamily(m_family);
    m_clusters.SelectComplex(m_complex);
}

QString ComplexWordEnding(int n)
{
    // Endings for one, few and many: 1 комплекс, 2 комплекса, 5 комплексов.
    return QString::fromUtf8(RussianPlural(n, "", "а", "ов"));
}

// Turns beat pointers, which must not be null, into sample positions that stay usable after the
// beats themselves are freed.
std::vector<std::int32_t> ComplexPositions(const std::vector<const TComplex*>& complexes)
{
    std::vector<std::int32_t> positions;
    positions.reserve(complexes.size());
    for (const TComplex* complex : complexes)
        positions.push_back(complex->Position);
    return positions;
}

QString FamilyWordEnding(int n)
{
    // Endings after "в": 1 семействе, but 2 семействах and 5 семействах.
    return QString::fromUtf8(RussianPlural(n, "е", "ах", "ах"));
}

TCompModel::TCompModel(TResearch& study, TAppSettings& settings)
    : m_study(study)
    , m_settings(settings)
{
    ApplyColumns();
}

TClusters& TCompModel::Clusters() const
{
    // Looked up through the results at each call and not cached. The reference is writable even
    // from const methods, which is how they can move the cursor under a TBrowseHold.
    return m_study.Results->Clusters;
}

char TCompModel::CurrentClassLetter() const
{
    return ClassShown() ? ComplexClassLetters[m_classRow] : 0;
}

int TCompModel::Level() const
{
    // The level is read from the clusters, not from m_tab, so code that changes one has to set the
    // other as well.
    return Clusters().BrowseLevel;
}

bool TCompModel::syncByKeys() const
{
    return m_settings.SyncByKeys;
}

bool TCompModel::ApplyColumns()
{
    // A setting of 12 gives 10 columns and a setting of 1 gives 3. The result tells the caller
    // whether the grid's layout changed.
    const int columns = std::clamp(m_settings.CompCols, 3, 10);
    if (columns == Grid.Columns())
        return false;
    Grid.SetColumns(columns);
    return true;
}

// Starts browsing afresh at the cluster level of the first class with beats, dropping the previous
// place. Rebuild is the counterpart that tries to keep it.
void TCompModel::Update()
{
    ImpoPending = true;
    m_tab = 0;
    Clusters().BrowseLevel = 0;
    ApplyColumns();
    Grid.ResetTo(0);
    // Must come before ShowClass, which asks RowSelectable and so reads these counts. The cursor
    // is reset after it, because the hold inside CountClasses puts the old cursor back.
    CountClasses();
    TClusters& clusters = Clusters();
    clusters.SelectClass(ComplexClassLetters[0]);
    clusters.SelectCluster(0);
    clusters.SelectFamily(0);
    clusters.SelectComplex(0);
    ShowClass(ComplexClassLetters[0]);
}

// Brings the model up to date after the beats have changed, keeping level and cursor where it can.
// If the current family has no beats left, the class is shown anew and may give way to another; if
// no class was shown but there are beats now, the first usable one is taken.
void TCompModel::Rebuild()
{
    ApplyColumns();
    CountClasses();
    const TUnionParams* family = Clusters().CurrentFamily();
    if (ClassShown() && complexesOf(family) == 0)
        ShowClass(CurrentClassLetter());
    else if (!ClassShown() && m_study.Results->Complexes.Count() > 0)
        ShowClass(ComplexClassLetters[0]);
    else
        RefreshView(false);
}

void TCompModel::CountClasses()
{
    TClusters& clusters = Clusters();
    m_anyComplex = m_study.Results->Complexes.Count() > 0;
    // The loops below move the shared cursor through all the groups; the hold returns it when the
    // method ends.
    TBrowseHold hold(clusters);
    for (int row = 0; row < kCompClassRows; ++row) {
        clusters.SelectClass(ComplexClassLetters[row]);
        int count = 0;
        // Classes is indexed by row directly, so its order must be that of ComplexClassLetters.
        const auto clusterCount = static_cast<std::int32_t>(clusters.Classes[static_cast<std::size_t>(row)].size());
        for (std::int32_t c = 0; c < clusterCount; ++c) {
            clusters.SelectCluster(c);
            const std::int32_t families = clusters.CurrentCluster()->MemberCount();
            for (std::int32_t f = 0; f < families; ++f) {
                clusters.SelectFamily(f);
                count += complexesOf(clusters.CurrentFamily());
            }
        }
        m_counts[static_cast<std::size_t>(row)] = count;
    }
}

// Shows the class of a letter, or the nearest one with beats if that class is empty. An unknown
// letter gives row -1 without a search.
void TCompModel::ShowClass(char letter)
{
    int row = rowOfLetter(letter);
    if (row >= 0 && !RowSelectable(row)) {
        int found = -1;
        // Searches below the current row first, then from the top. If row 1 has just been emptied
        // and rows 0 and 3 have beats, row 3 is taken; if row 0 alone has beats, the second loop
        // finds it. With none, the row is -1.
        for (int r = std::max(m_classRow + 1, 0); r < kCompClassRows && found < 0; ++r)
            if (RowSelectable(r))
                found = r;
        for (int r = 0; r < kCompClassRows && found < 0; ++r)
            if (RowSelectable(r))
                found = r;
        row = found;
    }
    // The cursor is given a valid class even for row -1; m_classRow alone records that no class is
    // shown.
    Clusters().SelectClass(row >= 0 ? ComplexClassLetters[row] : ComplexClassLetters[0]);
    m_classRow = row;
    RefreshView(true);
}

bool TCompModel::ChooseClassRow(int row)
{
    if (row < 0 || row >= kCompClassRows || !RowSelectable(row))
        return false;
    // Choosing the row already shown succeeds but changes nothing, so the level and the place
    // within the class are kept.
    if (row != m_classRow) {
        m_tab = 0;
        Clusters().BrowseLevel = 0;
        ImpoPending = true;
        ShowClass(ComplexClassLetters[row]);
    }
    return true;
}

void TCompModel::ChangeTab(int tab, bool byUser)
{
    m_tab = std::clamp(tab, 0, 2);
    Clusters().BrowseLevel = static_cast<std::uint8_t>(m_tab);
    // Levels 0 and 1 show a superimposition, so the next paint starts with the quick grid pass.
    if (m_tab < 2)
        ImpoPending = true;
    // Coming from a double click, level 2 opens at the complex under the ECG position; a plain tab
    // change keeps the cursor's complex. Without byUser the view is not refreshed.
    if (byUser)
        RefreshView(m_dblClickPending && m_tab == 2);
}

// Jumps to a given complex at level 2. If the complex is null or Locate does not find it, false is
// returned with the browsing state unchanged.
bool TCompModel::ShowComplexClass(const TComplex* complex)
{
    std::int32_t cluster = -1;
    std::int32_t place = -1;
    std::int32_t family = -1;
    TClusters& clusters = Clusters();
    if (complex == nullptr || !clusters.Locate(complex, cluster, place, family))
        return false;
    // The groups Locate searched: an unknown letter's beats are grouped with the first class.
    m_classRow = TClusters::ClassIndex(complex->Class);
    clusters.SelectClass(complex->Class);
    clusters.SelectCluster(cluster);
    clusters.SelectFamily(family);
    clusters.SelectComplex(place);
    clusters.BrowseLevel = 2;
    m_tab = 2;
    // Not by position: the cursor already stands on the complex asked for, and a neighbour whose
    // extent covers the position could replace it.
    RefreshView(false);
    return true;
}

int TCompModel::itemCount() const
{
    return ClassShown() ? Clusters().GetItemCount() : 0;
}

int TCompModel::itemAtPosition() const
{
    // Without a Position callback sample 0 is used. Both ends of an extent count as inside, and
    // the first match wins where extents overlap.
    const std::int32_t position = Position ? Position() : 0;
    const TClusters& clusters = Clusters();
    const std::int32_t count = clusters.GetItemCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const TComplex* complex = clusters.GetItem(i);
        if (complex != nullptr && formats::ComplexStart(*complex) <= position
            && position <= formats::ComplexEnd(*complex))
            return i;
    }
    return -1;
}

// Rebuilds the grid, the information panel and the strip from the cursor. Whoever changes class,
// level or cursor must do so before the call.
void TCompModel::RefreshView(bool atPosition)
{
    TClusters& clusters = Clusters();
    const int level = Level();
    int index = level == 0 ? clusters.CurCluster : level == 1 ? clusters.CurFamily : clusters.CurComplex;
    if (level == 2 && atPosition && ClassShown()) {
        // With no complex at the position the first one is taken.
        index = std::max(itemAtPosition(), 0);
        // The complex highlighted is the one the information panel and the corrections act on.
        clusters.SelectComplex(index);
    }
    // The new count goes in before the index, which refers to the new items.
    Grid.SetCount(itemCount());
    Grid.ResetTo(index);
    ++m_gridRevision;
    if (level == 2) {
        if (ShowComplexInfo)
            ShowComplexInfo(ClassShown() ? clusters.GetItem(clusters.CurComplex) : nullptr);
    } else if (FillImposition) {
        FillImposition();
    }
    DrawNavStrip();
}

QString TCompModel::ClassCaption(int row)
{
    static const char* const captions[kCompClassRows]
        = { "Нормальные", "Желудочковые", "Стимулированные", "Артефакты", "Неопределенные" };
    return row >= 0 && row < kCompClassRows ? QString::fromUtf8(captions[row]) : QString();
}

QString TCompModel::LevelCaption(int level)
{
    static const char* const captions[3] = { "Кластеры", "Семейства", "Комплексы" };
    return level >= 0 && level < 3 ? QString::fromUtf8(captions[level]) : QString();
}

QString TCompModel::HeaderText() const
{
    static const char* const headings[kCompClassRows] = { "Нормальные комплексы", "Желудочковые комплексы",
        "Стимулированные комплексы", "Артефакты", "Неопределенные комплексы" };
    if (!ClassShown())
        return LevelCaption(Level());
    const QString heading = QString::fromUtf8(headings[m_classRow]);
    return Level() < 2 ? heading + QStringLiteral(": ") + LevelCaption(Level()) : heading;
}

QString TCompModel::CountText(int row) const
{
    const int count = m_counts[static_cast<std::size_t>(row)];
    // An empty class shows the dash when the study has beats elsewhere, and nothing at all when it
    // has none.
    if (count > 0)
        return QString::number(count);
    return m_anyComplex ? QStringLiteral("—") : QString();
}

bool TCompModel::RowSelectable(int row) const
{
    return row >= 0 && row < kCompClassRows && m_counts[static_cast<std::size_t>(row)] > 0;
}

TClassRowStyle TCompModel::RowStyle(int row) const
{
    // The drop target comes first, so the highlight shows even on a grey or current row. An empty
    // row is grey even if it is the current one.
    if (row == DropRow)
        return TClassRowStyle::DropTarget;
    if (!RowSelectable(row))
        return TClassRowStyle::Grey;
    return row == m_classRow ? TClassRowStyle::Current : TClassRowStyle::Normal;
}

TClassButtons TCompModel::Buttons() const
{
    TClassButtons buttons;
    int left = 8;
    for (int row = 0; row < kCompClassRows; ++row) {
        const auto r = static_cast<std::size_t>(row);
        buttons.Visible[r] = row != m_classRow;
        buttons.Enabled[r] = ClassShown() && buttons.Visible[r];
        // A hidden button takes no room. With row 1 current, row 0 stands at 8, row 2 at 32 and
        // row 3 at 56; the hidden row 1 also gets 32.
        buttons.Left[r] = left;
        if (buttons.Visible[r])
            left += 24;
    }
    buttons.Delete = ClassShown();
    return buttons;
}

int TCompModel::TotalCount() const
{
    return Grid.Count();
}

int TCompModel::SelectedCount() const
{
    return ClassShown() ? Grid.MarkedCount() : 0;
}

TGroupSize TCompModel::GroupSize(int index) const
{
    TGroupSize size;
    if (!ClassShown() || Level() > 1)
        return size;
    TClusters& clusters = Clusters();
    // Counting selects other groups in the shared cursor, so the user's selection is put back on
    // return.
    TBrowseHold hold(clusters);
    if (Level() == 0) {
        clusters.SelectCluster(index);
        const TUnionParams* cluster = clusters.CurrentCluster();
        size.Families = cluster != nullptr ? cluster->MemberCount() : 0;
        for (std::int32_t f = 0; f < size.Families; ++f) {
            clusters.SelectFamily(f);
            size.Complexes += complexesOf(clusters.CurrentFamily());
        }
    } else {
        clusters.SelectFamily(index);
        // An index without a family gives zero for both sizes.
        size.Families = clusters.CurrentFamily() != nullptr ? 1 : 0;
        size.Complexes = complexesOf(clusters.CurrentFamily());
    }
    return size;
}

QString TCompModel::momentText(std::int32_t sample, bool dateAndTime) const
{
    const TDateTime moment = SampleToDateTime(m_study.TimeBase(), sample);
    return QString::fromStdString(dateAndTime ? core::FormatDateTime("ddddd tt", moment) : core::TimeToStr(moment));
}

TThumbItem TCompModel::ThumbAt(int index) const
{
    TThumbItem item;
    if (!ClassShown() || index < 0 || index >= Grid.Count())
        return item;
    // The pointer leads into the study's beat list, so the item must not be kept across an edit.
    item.Complex = Clusters().GetItem(index);
    if (item.Complex == nullptr)
        return item;
    item.Letter = QString(QLatin1Char(item.Complex->Class));
    // At level 2 the label is the beat's time, at the other levels the number of complexes in the
    // group.
    item.Label = Level() == 2 ? momentText(item.Complex->Position, false) : QString::number(GroupSize(index).Complexes);
    return item;
}

QString TCompModel::GridHint(int index) const
{
    if (!ClassShown() || index < 0 || index >= Grid.Count())
        return QString();
    QString hint;
    if (Level() == 0) {
        const TGroupSize size = GroupSize(index);
        // For 5 complexes in 2 families this reads "5 комплексов в 2 семействах".
        hint = QStringLiteral("|Состав кластера: %1 комплекс%2 в %3 семейств%4")
                   .arg(size.Complexes)
                   .arg(ComplexWordEnding(size.Complexes))
                   .arg(size.Families)
                   .arg(FamilyWordEnding(size.Families));
    } else if (Level() == 1) {
        const int n = GroupSize(index).Complexes;
        hint = QStringLiteral("|Состав семейства: %1 комплекс%2").arg(n).arg(ComplexWordEnding(n));
    } else {
        const TComplex* complex = Clusters().GetItem(index);
        if (complex == nullptr)
            return QString();
        hint = QStringLiteral("|Позиция комплекса: ") + momentText(complex->Position, true);
    }
    hint += QStringLiteral("     <Shift>, <Ctrl> - выделение");
    if (Grid.IsMarked(index))
        hint += QStringLiteral("     <Пробел> - быстрое меню");
    return hint;
}

void TCompModel::moveTo(const TComplex* complex)
{
    if (complex != nullptr && OnPosition)
        OnPosition(complex->Position);
}

bool TCompModel::Choose(int index)
{
    if (!ClassShown() || !Grid.Select(index))
        return false;
    CellChosen();
    return true;
}

// Carries the grid's current item over to the cursor and refreshes what depends on it. The cursor
// moves first, since the strip and the superimposition are built from it.
void TCompModel::CellChosen()
{
    const int index = Grid.Current();
    if (!ClassShown() || index < 0)
        return;
    TClusters& clusters = Clusters();
    switch (Level()) {
    case 0:
    case 1:
        if (Level() == 0)
            clusters.SelectCluster(index);
        else
            clusters.SelectFamily(index);
        DrawNavStrip();
        if (FillImposition)
            FillImposition();
        break;
    default:
        // The strip is not rebuilt here: another complex of the same family leaves its positions
        // unchanged.
        clusters.SelectComplex(index);
        if (ShowComplexInfo)
            ShowComplexInfo(clusters.GetItem(index));
        break;
    }
    // When syncByKeys is off, the position waits for Enter or Press.
    if (syncByKeys())
        moveTo(clusters.GetItem(index));
}

void TCompModel::SelectAll()
{
    if (ClassShown())
        Grid.SelectAll();
}

void TCompModel::MarkItems(const std::vector<int>& items)
{
    if (!ClassShown() || items.empty())
        return;
    // Marked from the last down under Ctrl, so that the first ends as the current item.
    Grid.ResetTo(items.back());
    Grid.SetShift(thumbs::TShift::Ctrl);
    // The last item is already current from ResetTo, so the loop starts one before it. Items 2, 5
    // and 7 are taken as 7, 5, 2, which leaves 2 as the current one.
    for (auto item = std::next(items.rbegin()); item != items.rend(); ++item)
        Grid.Select(*item);
    // Put back so that later selections are not taken as Ctrl clicks.
    Grid.SetShift(thumbs::TShift::None);
    // Grid.Select was used directly and CellChosen did not run, so the cursor and the panel are
    // brought in line here. The ECG position is left alone.
    if (Level() == 2) {
        Clusters().SelectComplex(Grid.Current());
        if (ShowComplexInfo)
            ShowComplexInfo(Clusters().GetItem(Grid.Current()));
    }
}

void TCompModel::Enter()
{
    // With syncByKeys on, CellChosen has already moved the position.
    if (!syncByKeys() && ClassShown())
        moveTo(Clusters().GetItem(Grid.Current()));
}

void TCompModel::Press(bool leftButton)
{
    // The first press reported after a double click belongs to that double click: it clears the
    // flag and does not move the position.
    if (m_dblClickPending) {
        m_dblClickPending = false;
        return;
    }
    if (leftButton && ClassShown() && !syncByKeys())
        moveTo(Clusters().GetItem(Grid.Current()));
}

void TCompModel::DoubleClick(int index)
{
    if (!ClassShown() || m_tab >= 2)
        return;
    // Set before ChangeTab, which reads the flag to decide whether level 2 opens at the ECG
    // position.
    m_dblClickPending = true;
    if (index >= 0 && index < Grid.Count())
        ChangeTab(m_tab + 1, true);
}

void TCompModel::DrawNavStrip()
{
    // The positions are cached before the callback, because StripSample and the strip's hints read
    // m_strip and not the clusters.
    m_strip = stripSequences();
    if (OnStripChanged)
        OnStripChanged();
}

std::vector<std::vector<std::int32_t>> TCompModel::stripSequences() const
{
    std::vector<std::vector<std::int32_t>> strip;
    if (!ClassShown())
        return strip;
    auto positionsOf = [](const TUnionParams* family) {
        std::vector<std::int32_t> positions;
        if (family == nullptr)
            return positions;
        positions.reserve(family->Complexes.size());
        for (const TComplex* complex : family->Complexes)
            positions.push_back(complex->Position);
        return positions;
    };
    TClusters& clusters = Clusters();
    // Below the cluster level the strip holds one sequence, that of the current family; at level 0
    // it holds one sequence per family of the cluster.
    if (Level() > 0) {
        strip.push_back(positionsOf(clusters.CurrentFamily()));
        return strip;
    }
    const TUnionParams* cluster = clusters.CurrentCluster();
    if (cluster == nullptr)
        return strip;
    // Taken after the cluster pointer is fetched; selecting families below moves the shared
    // cursor.
    TBrowseHold hold(clusters);
    for (std::int32_t f = 0; f < cluster->MemberCount(); ++f) {
        clusters.SelectFamily(f);
        strip.push_back(positionsOf(clusters.CurrentFamily()));
    }
    return strip;
}

std::int32_t TCompModel::StripSample(thumbs::TStripItem item) const
{
    // An item from an earlier strip may point past the present one, so both indexes are checked
    // against m_strip and -1 stands for no sample.
    if (!item.Valid() || item.Sequence >= static_cast<int>(m_strip.size()))
        return -1;
    const auto& positions = m_strip[static_cast<std::size_t>(item.Sequence)];
    return item.Index < static_cast<int>(positions.size()) ? positions[static_cast<std::size_t>(item.Index)] : -1;
}

thumbs::TStripItem TCompModel::StripCurrent() const
{
    if (!ClassShown() || Level() != 2 || Grid.Current() < 0)
        return {};
    // At level 2 the strip has a single sequence, hence 0, and the grid index serves as the place
    // in it.
    return thumbs::TStripItem { 0, Grid.Current() };
}

QString TCompModel::StripHint(std::int32_t sampleAtX, thumbs::TStripItem hover) const
{
    const std::int32_t hovered = StripSample(hover);
    // Over a mark the hint gives the mark's exact sample, otherwise the sample under the pointer.
    // Loaded decides whether the date is shown with the time.
    return QStringLiteral("|Позиция указателя: ") + momentText(hovered >= 0 ? hovered : sampleAtX, m_study.Loaded);
}

void TCompModel::StripPick(thumbs::TStripItem item)
{
    const std::int32_t sample = StripSample(item);
    if (sample < 0)
        return;
    // The position moves before the lookup below, as itemAtPosition reads it back through the
    // Position callback.
    if (OnPosition)
        OnPosition(sample);
    // At levels 0 and 1 a pick moves the position and leaves the grid's selection alone.
    if (Level() != 2 || !ClassShown())
        return;
    const int index = itemAtPosition();
    if (index >= 0)
        Choose(index);
}
