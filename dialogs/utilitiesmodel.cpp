/*
 * Keeps a list of external programs, stores it in the settings and starts an entry as a detached
 * process. In the settings an entry is four values whose names end in its index, counted from 0
 * without gaps. The model's editing methods share Items and Selected, where -1 means that nothing
 * is selected.
 */
#include "dialogs/utilitiesmodel.h"

#include <utility>

#include <QProcess>
#include <QString>

#include "foundation/fileutils.h"
#include "foundation/settings.h"
#include "platform/core/process.h"

namespace {

std::string Numbered(const char* word, std::size_t n)
{
    return word + std::to_string(n);
}

} // namespace

std::vector<TUtilities> ReadUtilities(TSettingsStore& store)
{
    std::vector<TUtilities> utilities;
    if (!store.openSection(kUtilitiesSection, false))
        return utilities;
    // Module decides whether an entry exists: with Module0 and Module2 stored but no Module1, only
    // entry 0 is read.
    for (std::size_t n = 0; store.valueExists(Numbered("Module", n)); ++n) {
        TUtilities utility;
        store.readString(Numbered("Module", n), utility.Module);
        store.readString(Numbered("Title", n), utility.Title);
        store.readString(Numbered("Params", n), utility.Params);
        store.readString(Numbered("Path", n), utility.Path);
        utilities.push_back(std::move(utility));
    }
    store.closeSection();
    return utilities;
}

bool WriteUtilities(TSettingsStore& store, const std::vector<TUtilities>& utilities)
{
    // Old values must go first: when three entries shrink to two, a leftover Module2 would be read
    // back as a third.
    store.deleteSection(kUtilitiesSection);
    return store.storeInSection(kUtilitiesSection, [&] {
        bool written = true;
        for (std::size_t n = 0; n < utilities.size(); ++n) {
            const TUtilities& utility = utilities[n];
            // The write stands before && so that it still runs after an earlier one has failed.
            written = store.writeString(Numbered("Module", n), utility.Module) && written;
            written = store.writeString(Numbered("Title", n), utility.Title) && written;
            written = store.writeString(Numbered("Params", n), utility.Params) && written;
            written = store.writeString(Numbered("Path", n), utility.Path) && written;
        }
        return written;
    });
}

std::vector<std::string> UtilityArguments(const std::string& params)
{
    std::vector<std::string> arguments;
    // Double quotes keep a word with spaces together: -a "b c" gives the two arguments -a and b c.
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
    // Only the shown text is replaced; Title itself stays empty, which is what FindUntitled looks
    // for.
    return title.empty() ? kUntitledUtility : title;
}

void TUtilitiesModel::Append(const std::string& module, const std::string& description)
{
    Items.push_back({ module, description, std::string(), ExtractFilePath(module) });
    Selected = static_cast<int>(Items.size()) - 1;
}

void TUtilitiesModel::Remove()
{
    if (Selected >= 0 && Selected < static_cast<int>(Items.size()))
        Items.erase(Items.begin() + Selected);
    Selected = -1;
}

bool TUtilitiesModel::Swap(int direction)
{
    // With Selected 0 and direction -1, other is -1 and nothing moves. After a swap Selected keeps
    // its value and so points at the entry that came from other.
    const int other = Selected + direction;
    if (Selected < 0 || other < 0 || other >= static_cast<int>(Items.size()))
        return false;
    std::swap(Items[Selected], Items[other]);
    return true;
}

int TUtilitiesModel::FindUntitled() const
{
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (Items[i].Title.empty())
            return static_cast<int>(i);
    return -1;
}
