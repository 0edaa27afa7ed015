/*
 * Keeps the registered utilities as records that are read from and written to numbered settings
 * keys, edited in a list model, and started as detached processes.
 */
#include "dialogs/setup/utilitiesmodel.h"

#include <QProcess>
#include <QString>

#include "foundation/fileutils.h"
#include "foundation/settings.h"
#include "core/process.h"

namespace {

// Reading and writing share this table, so a field added here is both loaded and saved under the
// same key.
const TNumberedFields<TUtilities> kUtilityFields = { { "Module", &TUtilities::Module }, { "Title", &TUtilities::Title },
    { "Params", &TUtilities::Params }, { "Path", &TUtilities::Path } };

} // namespace

std::vector<TUtilities> ReadUtilities(TSettingsStore& store)
{
    return ReadNumberedRecords(store, kUtilitiesSection, kUtilityFields);
}

bool WriteUtilities(TSettingsStore& store, const std::vector<TUtilities>& utilities)
{
    return WriteNumberedRecords(store, kUtilitiesSection, utilities, kUtilityFields);
}

std::vector<std::string> UtilityArguments(const std::string& params)
{
    std::vector<std::string> arguments;
    // For example, view "a b" -x gives three words: view, a b and -x.
    for (const QString& word : QProcess::splitCommand(QString::fromStdString(params)))
        arguments.push_back(word.toStdString());
    return arguments;
}

bool StartUtility(const TUtilities& utility)
{
    return core::StartDetached(utility.Module, UtilityArguments(utility.Params), utility.Path);
}

std::string TUtilitiesModel::LineText(const std::string& title)
{
    return title.empty() ? kUntitledUtility : title;
}

void TUtilitiesModel::Append(const std::string& module, const std::string& description)
{
    // Params starts empty, so a newly added utility starts with no arguments until the user enters
    // a command line.
    Items.push_back({ module, description, std::string(), ExtractFilePath(module) });
    Selected = static_cast<int>(Items.size()) - 1;
}

int TUtilitiesModel::FindUntitled() const
{
    // Only a title of length zero counts; one made of blanks passes.
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (Items[i].Title.empty())
            return static_cast<int>(i);
    return -1;
}
