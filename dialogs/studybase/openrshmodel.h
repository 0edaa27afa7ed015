#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "core/datetime.h"
#include "study/research/studylock.h"

class TSettingsStore;
struct TRsHeader;

// The rows of the study list and their rules, without the window: the scan of a data folder, the
// five sort keys, the row look-ups, the deletion question and the files a deletion takes.

// One saved study, read from the 70-byte header of its ".rsh" alone.
struct TStudyRow
{
    QString Name; // the short patient name of the header
    QString DateText; // start "dd.mm.yyyy hh:nn:ss"
    QString KindText; // the channel set, full form
    QString LengthText; // " h:mm:ss", "—" below header version 3
    QString AnalysisText; // "Y" when the study has beats, else "N"
    int KindIcon = 0; // 0 ECG, 2 ECG and blood pressure
    int AnalysisIcon = 4; // 9 screening results, 5 analysed, 4 not analysed
    std::string Path; // data folder + file name, ".rsh" included

    // What the sort compares, at the precision the columns show.
    std::int64_t StartSeconds = 0; // whole seconds of the start
    std::int32_t LengthSeconds = 0; // whole seconds of the length; 0 below header version 3
};

// Icons of the small image list (the rows and the tool bar share it).
enum TStudyListIcon
{
    IconEcg = 0,
    IconBp = 1,
    IconEcgBp = 2,
    IconViewButton = 3,
    IconNotAnalysed = 4,
    IconAnalysed = 5,
    IconSortUp = 6,
    IconSortDown = 7,
    IconBase = 8,
    IconScreening = 9,
    IconInfo = 10,
    IconInfoFocused = 11,
};

// Every ordinary ".rsh" file of the folder (not hidden, not a folder) whose header reads with a
// good checksum and whose kind has an ECG bit, in the order the file system gives. Only the
// headers are read.
std::vector<TStudyRow> ScanStudies(const std::string& folder);

// The row of one header (exposed for the tests of the texts).
TStudyRow MakeStudyRow(const TRsHeader& header, const std::string& path);

// Sort keys: the absolute value of SortOrder; a negative SortOrder reverses the whole order.
enum TStudySortKey
{
    SortByName = 1, // name; then older first; then longer first
    SortByDate = 2, // older first; then longer first
    SortByKind = 3, // kind text
    SortByLength = 4, // shorter first
    SortByAnalysis = 5, // "N" before "Y"
};

// <0, 0, >0 as `a` comes before, with or after `b` under `sortOrder`. Names and kind texts go by
// the Russian collation ignoring letter case, whatever the process locale.
int CompareStudyRows(const TStudyRow& a, const TStudyRow& b, int sortOrder);
void SortStudyRows(std::vector<TStudyRow>& rows, int sortOrder);

// Both name the same study: equal without a ".rsh" extension, letter case ignored. Only ".rsh"
// is cut, since callers also pass a study's path without extension and a name may go on after a
// dot ("Петров И.И" is not "Петров И").
bool SameStudy(const std::string& a, const std::string& b);
// The first row that is the same study as `path`; row 0 when none is; -1 for an empty list.
int FindRow(const std::vector<TStudyRow>& rows, const std::string& path);

// The first row from the top whose name begins with `text`, letter case ignored; -1 when none
// does or the text is empty.
int QuickSearchRow(const std::vector<TStudyRow>& rows, const QString& text);

// The ending of "исследовани" after a count: "е" (1, 21), "я" (2-4, 22), "й" (5-20, 11-14).
QString StudyWordEnding(int count);
// The question before deleting the rows (at least one).
QString DeleteQuestion(const std::vector<const TStudyRow*>& rows);

// Before a study's files go its lock is taken through `claim` (when set) into the lock given,
// held until they are gone; a study that `claim` refuses (it told the user why) keeps its files.
using TStudyClaim = std::function<bool(const std::string& studyFile, TStudyLock& lock)>;

// What a deletion did: every file of the studies deleted went (AllGone), and which rows `claim`
// refused (true at their index), whose files stayed.
struct TStudyDeletion
{
    bool AllGone = true;
    std::vector<bool> Refused;
};

// Deletes the studies: first `onDeleteCurrent` (when set) once for a row that is the same study as
// `currentFile`, once `claim` granted it, then every file of every row it grants
// (StudyFilesToDelete) goes through `remove`.
TStudyDeletion DeleteStudies(const std::vector<const TStudyRow*>& rows, const std::string& currentFile,
    const std::function<void()>& onDeleteCurrent, const TStudyClaim& claim,
    const std::function<bool(const std::string& file)>& remove);

// The stored list state of section "Preference": "SortOrder" is taken only in 1..5 (a reversed
// order is stored but starts sorted by its key ascending next time), "ViewStyle" in 0..3.
struct TStudyListState
{
    int SortOrder = SortByName;
    int ViewStyle = 3; // 0 large icons, 1 small icons, 2 list, 3 table
};
TStudyListState ReadStudyListState(TSettingsStore& store);
void WriteStudyListState(TSettingsStore& store, const TStudyListState& state);

// One folder item of the data-folder menu.
struct TDataFolderItem
{
    std::string Folder; // with its trailing "/"
    bool Checked = false;
};
// The items from the input history "DataPath" (newest first, as stored): the folders that exist,
// each with a trailing "/", checked when it is the data folder (letter case ignored); when none
// is, the data folder itself, checked, comes first.
std::vector<TDataFolderItem> DataFolderItems(const QStringList& history, const std::string& dataPath,
    const std::function<bool(const std::string& folder)>& folderExists);

// The text of the "i" tooltip of a study: recorder, serial number, preparation, last change and
// the two doctors (an EMIAS session line first while the health-service library is loaded and
// the study has a session), columns aligned, with "|" appended. Empty when the study's details
// cannot be read.
QString StudyDetailsHint(const std::string& path, bool emiasLoaded);
