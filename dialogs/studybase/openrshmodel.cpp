/*
 * Turns the study headers of a folder into list rows and holds the rules for ordering, finding and
 * deleting them. ScanStudies reads each header and passes it to MakeStudyRow, which fixes both the
 * shown texts and the whole seconds that CompareStudyRows sorts by. Look-ups and deletion identify
 * a study by its path through SameStudy. The remaining functions read and store the list's
 * settings, build the folder menu and compose the tooltip. No state is kept between calls.
 */
#include "dialogs/studybase/openrshmodel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "foundation/fileutils.h"
#include "foundation/settings.h"
#include "foundation/textutils.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/russiancollator.h"
#include "core/codepage.h"
#include "core/format.h"
#include "gui/qtext.h"
#include "study/recordingjournal/journal.h"
#include "study/research/readonlystudy.h"
#include "study/research/research.h"
#include "study/research/rsheader.h"
#include "study/research/studynames.h"
#include "study/signal/timebase.h"

namespace {

constexpr std::string_view kDateTimeFormat = "ddddd tt";

using gui::Qs;

// Takes 64 bits so that callers can pass a difference of two 32-bit lengths without overflow.
int Sign(std::int64_t value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// A study is named by its path with or without the ".rsh"; a dot further in belongs to the name
// ("Петров И.И"), so nothing else is cut.
std::string StudyBase(const std::string& path)
{
    // The last four characters can be cut because the extension was just found equal to ".rsh":
    // "/d/a.RSH" gives "/d/a".
    return core::EqualsNoCase(ExtractFileExt(path), ".rsh") ? path.substr(0, path.size() - 4) : path;
}

QString DateTimeOrText(TDateTime value, const char* none)
{
    return value == 0 ? QString::fromUtf8(none) : Qs(core::FormatDateTime(kDateTimeFormat, value));
}

QString TextOr(const std::string& text, const char* none)
{
    return text.empty() ? QString::fromUtf8(none) : Qs(text);
}

} // namespace

TStudyRow MakeStudyRow(const TRsHeader& header, const std::string& path)
{
    TStudyRow row;
    row.Name = Qs(header.GetName());
    const TDateTime start = header.GetTime();
    row.DateText = Qs(core::FormatDateTime(kDateTimeFormat, start));
    row.KindText = Qs(header.GetChannelsText());
    // The dash replaces the length for header versions below 3.
    row.LengthText = header.Version < 3 ? QStringLiteral("—") : Qs(SamplesToTimeText(header.Length));
    row.AnalysisText = header.HasBeats != 0 ? QStringLiteral("Y") : QStringLiteral("N");
    row.KindIcon = (header.Kind & StudyKindBp) != 0 ? IconEcgBp : IconEcg;
    // Screening results take precedence, so a study with both screening and beats gets the
    // screening icon, while AnalysisText still says "Y".
    row.AnalysisIcon = header.Screening != 0 ? IconScreening : header.HasBeats != 0 ? IconAnalysed : IconNotAnalysed;
    row.Path = path;
    // The date column shows whole seconds; milliseconds are rounded first so that a stored 09:30:00
    // does not read as 09:29:59.999.
    row.StartSeconds = static_cast<std::int64_t>(std::floor(std::round(start * 86'400'000.0) / 1000.0));
    // A negative length counts as zero, and the integer division drops a started second.
    row.LengthSeconds = std::max(header.Length, 0) / kSamplesPerSecond;
    return row;
}

// Reports no errors: a folder that cannot be opened gives an empty list, and a failure on the way
// ends the scan with the rows found so far.
std::vector<TStudyRow> ScanStudies(const std::string& folder)
{
    std::vector<TStudyRow> rows;
    const std::string base = WithTrailingDelimiter(folder);
    std::error_code error;
    // An empty folder name scans the working directory, while the row paths remain bare file
    // names.
    std::filesystem::directory_iterator entries(base.empty() ? std::string(".") : base, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        // The size test drops a file called just ".rsh". The extension has to be in lower case
        // here, unlike in SameStudy.
        if (name.size() <= 4 || name.front() == '.' || !name.ends_with(".rsh"))
            continue;
        // A separate error code keeps a failed type query from ending the loop; that entry alone
        // is skipped.
        std::error_code typeError;
        if (!entries->is_regular_file(typeError))
            continue;
        const std::string path = base + name;
        TRsHeader header;
        // A study without the ECG bit, such as one of blood pressure alone, is left out just like
        // an unreadable header.
        if (!header.LoadFromFile(path) || (header.Kind & StudyKindEcg) == 0)
            continue;
        rows.push_back(MakeStudyRow(header, path));
    }
    return rows;
}

// Works out the ascending result first and applies the direction last, so the tie-breaks turn
// round as well: under -1 equal names come newest first. An unknown key makes all rows equal.
int CompareStudyRows(const TStudyRow& a, const TStudyRow& b, int sortOrder)
{
    const int sign = sortOrder < 0 ? -1 : 1;
    const auto olderFirst = [&] { return Sign(a.StartSeconds - b.StartSeconds); };
    // The operands are swapped to put the longer first: 3600 against 1800 seconds gives -1800, so
    // `a` comes before `b`.
    const auto longerFirst = [&] { return Sign(std::int64_t { b.LengthSeconds } - a.LengthSeconds); };
    int result = 0;
    switch (std::abs(sortOrder)) {
    case SortByName:
        result = CompareRussianText(a.Name, b.Name);
        if (result == 0)
            result = olderFirst();
        if (result == 0)
            result = longerFirst();
        break;
    case SortByDate:
        result = olderFirst();
        if (result == 0)
            result = longerFirst();
        break;
    case SortByKind:
        result = CompareRussianText(a.KindText, b.KindText);
        break;
    case SortByLength:
        result = Sign(std::int64_t { a.LengthSeconds } - b.LengthSeconds);
        break;
    case SortByAnalysis:
        result = CompareRussianText(a.AnalysisText, b.AnalysisText);
        break;
    default:
        break;
    }
    // Reducing the result to -1, 0 or 1 first makes the change of sign free of overflow, whatever
    // size the collation returns.
    return sign * Sign(result);
}

// Stable, so rows that compare equal, for instance of one kind, stay in the order they had.
void SortStudyRows(std::vector<TStudyRow>& rows, int sortOrder)
{
    std::stable_sort(rows.begin(), rows.end(),
        [sortOrder](const TStudyRow& a, const TStudyRow& b) { return CompareStudyRows(a, b, sortOrder) < 0; });
}

bool SameStudy(const std::string& a, const std::string& b)
{
    return core::EqualsNoCase(StudyBase(a), StudyBase(b));
}

int FindRow(const std::vector<TStudyRow>& rows, const std::string& path)
{
    if (rows.empty())
        return -1;
    const auto found
        = std::find_if(rows.begin(), rows.end(), [&](const TStudyRow& row) { return SameStudy(row.Path, path); });
    return found == rows.end() ? 0 : static_cast<int>(found - rows.begin());
}

int QuickSearchRow(const std::vector<TStudyRow>& rows, const QString& text)
{
    // Every name begins with an empty text, so without this the first row would be found.
    if (text.isEmpty())
        return -1;
    const auto found = std::find_if(
        rows.begin(), rows.end(), [&](const TStudyRow& row) { return row.Name.startsWith(text, Qt::CaseInsensitive); });
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

QString StudyWordEnding(int count)
{
    return QString::fromUtf8(RussianPlural(count, "е", "я", "й"));
}

QString DeleteQuestion(const std::vector<const TStudyRow*>& rows)
{
    if (rows.size() == 1)
        return QStringLiteral("Удалить исследование «") + rows.front()->Name + QStringLiteral("» от ")
            + rows.front()->DateText + QStringLiteral(" из базы данных?");
    const int count = static_cast<int>(rows.size());
    // The first arg fills %1 and the second %2: three rows read "Удалить 3 исследования из базы
    // данных?".
    return QStringLiteral("Удалить %1 исследовани%2 из базы данных?").arg(count).arg(StudyWordEnding(count));
}

// Works in two passes: the first deals with the open study, the second claims each row and removes
// its files. A refused row is marked at its index and does not clear AllGone, which speaks of
// failed removals alone.
TStudyDeletion DeleteStudies(const std::vector<const TStudyRow*>& rows, const std::string& currentFile,
    const std::function<void()>& onDeleteCurrent, const TStudyClaim& claim,
    const std::function<bool(const std::string& file)>& remove)
{
    TStudyDeletion deletion;
    deletion.Refused.assign(rows.size(), false);
    // The open study is closed before any file goes, so that nothing of it is held or rewritten;
    // one that may not be deleted stays open.
    if (onDeleteCurrent) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!SameStudy(rows[i]->Path, currentFile))
                continue;
            // The lock is taken here just to learn whether the deletion is allowed. It is released
            // before the callback, and the second pass claims it again for the removal itself.
            TStudyLock probe;
            if (claim && !claim(rows[i]->Path, probe)) {
                deletion.Refused[i] = true;
            } else {
                probe.Release();
                onDeleteCurrent();
            }
            // One matching row is enough, so the open study is closed at most once even if it is
            // listed twice.
            break;
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A row refused in the first pass is not claimed again, which spares the user a second
        // message.
        if (deletion.Refused[i])
            continue;
        TStudyLock lock; // held while the study's files go
        if (claim && !claim(rows[i]->Path, lock)) {
            deletion.Refused[i] = true;
            continue;
        }
        // remove stands left of the &&, so it is called for each file even after an earlier one
        // failed; one failure is enough to make AllGone false for good.
        for (const std::string& file : StudyFilesToDelete(rows[i]->Path))
            deletion.AllGone = remove(file) && deletion.AllGone;
    }
    return deletion;
}

TStudyListState ReadStudyListState(TSettingsStore& store)
{
    // The defaults stay in place when the section cannot be opened.
    TStudyListState state;
    if (store.openSection("Preference", false)) {
        store.readInt("SortOrder", state.SortOrder, SortByName, SortByAnalysis);
        store.readInt("ViewStyle", state.ViewStyle, 0, 3);
        store.closeSection();
    }
    return state;
}

void WriteStudyListState(TSettingsStore& store, const TStudyListState& state)
{
    store.storeInSection("Preference", [&] {
        // The first result is kept aside so that the view style is written even if writing the
        // order failed.
        const bool order = store.writeInt("SortOrder", state.SortOrder);
        return store.writeInt("ViewStyle", state.ViewStyle) && order;
    });
}

// With history "/a", "/gone", "/b" and data folder "/b/", the menu gets "/a/" and a checked "/b/".
// The comparison is made with the delimiter added, so `dataPath` has to carry its own.
std::vector<TDataFolderItem> DataFolderItems(const QStringList& history, const std::string& dataPath,
    const std::function<bool(const std::string& folder)>& folderExists)
{
    std::vector<TDataFolderItem> items;
    bool checked = false;
    for (const QString& entry : history) {
        const std::string folder = WithTrailingDelimiter(entry.toStdString());
        if (folder.empty() || !folderExists(folder))
            continue;
        const bool current = core::EqualsNoCase(folder, dataPath);
        checked = checked || current;
        items.push_back({ folder, current });
    }
    // The data folder is added without asking whether it exists, so the menu has a checked item
    // even when the folder is gone.
    if (!checked)
        items.insert(items.begin(), TDataFolderItem { dataPath, true });
    return items;
}

QString StudyDetailsHint(const std::string& path, bool emiasLoaded)
{
    TRshDummy study;
    if (!study.LoadHeader(path))
        return {};
    const TJournal& journal = *study.Journal;
    // All six values go in through one arg call, so a "%2" inside a doctor's name is left as text
    // and not filled in. Dates of zero and empty names get a wording of their own.
    QString text = QStringLiteral("Монитор: ~%1\nСерийный номер: ~%2\nИнициализация: ~%3\nИзменено: ~%4\n"
                                  "Лечащий врач: ~%5\nВрач-диагност: ~%6")
                       .arg(Qs(journal.GetDeviceName()), Qs(journal.SerialNumber),
                           DateTimeOrText(journal.InitTime, "Нет"), DateTimeOrText(study.ModifiedTime, "Неизвестно"),
                           TextOr(journal.Doctor, "Не указан"), TextOr(journal.Diagnost, "Не указан"));
    // This line is filled in before it is joined to the rest, and alignment comes last, so that
    // its columns line up with the others.
    if (emiasLoaded && study.EmiasSession != 0)
        text = QStringLiteral("Сессия ЕМИАС: ~%1\n").arg(study.EmiasSession) + text;
    return AlignTextColumns(text, true) + QStringLiteral("|");
}
