#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/normitems.h"
#include "foundation/profile.h"
#include "foundation/profilerecord.h"

// The profiles of the analysis-profile dialog while it is open, without widgets: the list of
// records and their norm lists, the selected entry, creating, deleting and naming profiles, and
// writing the profile files on Ok. The window (TProfileWnd) shows this state and forwards the
// user's clicks.
//
// Entry 0 is a working copy of the built-in profile with the built-in norm items; the program's own
// built-in record is never written, so whatever the dialog does to its copy stays in the dialog.
// Entries 1..N are the user profiles of ".pfa", in file order. Every norm item of entry i carries
// the owner number i - 1, the position its profile takes in ".pfa".

// Answers a message box the model needs shown: the text, the caption and the kind of
// ShowMessageWnd (1 error with Ok, 3 question with Да and Нет); returns the modal result (6 = Да).
using TProfileAsk = std::function<int(const std::string& text, const std::string& caption, int kind)>;

// The program's profile files (".pfa", ".pfx", ".pfm"): where they are read, or with `create`
// where they are written (the data folder, created when missing).
ProfileDataFiles ProgramProfileFiles(bool create);

inline constexpr int kProfileAskError = 1;
inline constexpr int kProfileAskQuestion = 3;
inline constexpr int kProfileAnswerYes = 6;

class TProfileModel
{
public:
    std::vector<TProfileV27> Profiles;
    std::vector<TProfileEx> ProfileNorms; // one per entry of Profiles
    int ProfileIndex = 0; // the selected entry, 0 the built-in one
    bool Saved = false; // Ok wrote the profile files
    bool ClusteringChanged = false; // set by Ok: a clustering value of the selected entry changed
    int32_t InitialMaxClusters = 0;
    int32_t InitialMaxFamilies = 0;
    bool InitialRrInClustering = false;
    bool OldFormat = false; // ".pfa" held records of an older size

    // Reads the profiles and their norm items (Profiles and NormItems of `files`; missing or
    // unreadable files give none) and selects entry 0.
    void Open(const ProfileDataFiles& files);

    // The selected entry's record and norm list; null when nothing is selected.
    TProfileV27* CurrentProfile();
    const TProfileV27* CurrentProfile() const;
    TProfileEx* CurrentNorms();

    // Selects an entry (held within the list); the pages are loaded from it by the caller.
    void Select(int index);
    // Selects entry number + 1 (0 for a negative number, at most the last entry) and remembers its
    // clustering values, against which Ok sets ClusteringChanged.
    void SetCurrentProfile(int number);
    // User profiles are edited; the built-in copy is read-only.
    bool Editable() const { return ProfileIndex > 0; }
    bool CanDelete() const { return ProfileIndex > 0 && ProfileIndex < Count(); }
    int Count() const { return static_cast<int>(Profiles.size()); }

    // The stored name of an entry (UTF-8) and the line that shows it: "(Без имени)" for an empty
    // name. An entry's line is red when its name is empty or equals another line's, in any letter
    // case.
    std::string Name(int index) const;
    std::string LineText(int index) const;
    bool IsLineRed(int index) const;
    // Names the selected entry with the trimmed text (cut to 29 CP1251 bytes).
    void SetCurrentName(std::string_view text);

    // The entry a new profile is copied from: the first whose name equals `baseName` in any letter
    // case, else the selected one.
    int FindBase(std::string_view baseName) const;
    // Appends a copy of the base entry named `title`, its built-in marker cleared and its norm items
    // given the new owner number, and selects it; returns its index.
    int CreateProfile(std::string_view title, std::string_view baseName);

    // The question asked before the selected entry is deleted.
    std::string DeleteQuestion() const;
    // Removes the selected user entry, lowers the owner numbers of the entries after it, and
    // selects the entry now at its place (the last when it was the last).
    void DeleteCurrent();
    // ButtonDeleteClick: asks DeleteQuestion (caption "Удаление") and deletes on Да; true when
    // deleted.
    bool Delete(const TProfileAsk& ask);

    // 0 when every name is set and unique; 2 for the first empty name; 1 when a name equals a later
    // one in any letter case (entries in order, the built-in one included).
    int ValidateNames() const;
    static std::string ValidateMessage(int code);
    // The question asked before profiles read in an older layout are written in the current one.
    static std::string OldFormatWarning(std::string_view applicationTitle);

    // Writes the user profiles and their norm items that hold text to Profiles and NormItems of
    // `files`: both files are written beside their targets and replace them only when both are
    // complete. On failure the old files stay and `failedFile` names the file that could not be
    // written.
    bool WriteFiles(const ProfileDataFiles& files, std::string& failedFile) const;
    static std::string WriteErrorMessage(const std::string& file);

    // ButtonOkClick: checks the names, asks before upgrading old records, writes the files, sets
    // Saved and ClusteringChanged. The dialog's modal result: 1 when written, 0 to stay open.
    int Ok(const ProfileDataFiles& files, std::string_view applicationTitle, const TProfileAsk& ask);

private:
    void renumberFrom(int entry);
};
