#pragma once

#include <string>
#include <vector>

#include "dialogs/common/recordlistmodel.h"

class TSettingsStore;

// The external utilities the user registered: programs that the menu "Утилиты" starts. They live
// in settings section "Utilities" as "Module<n>", "Title<n>", "Params<n>" and "Path<n>" for n =
// 0, 1, ... in menu order; reading stops at the first n without "Module<n>", and a missing value
// of the others reads as empty.

struct TUtilities
{
    std::string Module; // the program file
    std::string Title; // the menu caption
    std::string Params; // the whole command line, the program's own name included
    std::string Path; // the working folder; empty: the program's own
};

inline constexpr const char* kUtilitiesSection = "Utilities";
inline constexpr const char* kUntitledUtility = "(Без имени)";
inline constexpr const char* kUtilityStartError = "Ошибка запуска внешней утилиты";

std::vector<TUtilities> ReadUtilities(TSettingsStore& store);
// Deletes the section and writes it again in list order; true when it reached the settings file.
bool WriteUtilities(TSettingsStore& store, const std::vector<TUtilities>& utilities);

// The argument vector of a command line: blanks separate words, double quotes group them (three
// quotes in a row stand for one quote); no shell, no expansion. The first word is argv[0]: the
// started program sees exactly the command line it was given.
std::vector<std::string> UtilityArguments(const std::string& params);

// Starts the utility without waiting for it: Module run with UtilityArguments(Params), our
// environment, in Path (empty: our working folder). False when it could not be started.
bool StartUtility(const TUtilities& utility);

// The list of the utilities dialog: a working list, the selected line and the edits of it.
class TUtilitiesModel : public TRecordListModel<TUtilities>
{
public:
    // The list line of a title: the title, "(Без имени)" when it is empty.
    static std::string LineText(const std::string& title);

    void Load(TSettingsStore& store) { Items = ReadUtilities(store); }
    // Appends a utility for the program file (its description as the title, its folder as the
    // working folder) and selects it.
    void Append(const std::string& module, const std::string& description);
    // The first utility without a title, -1 when every one has a title.
    int FindUntitled() const;
};
