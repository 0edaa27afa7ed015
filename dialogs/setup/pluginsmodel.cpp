/*
 * Keeps the plug-in list as numbered records in the settings store and decides whether a new file
 * may join it. Append probes the file first, since the title that FindTitle checks comes from the
 * probe.
 */
#include "dialogs/setup/pluginsmodel.h"

#include <filesystem>

#include <QString>

namespace {

const TNumberedFields<TPlugins> kPluginFields = { { "Module", &TPlugins::Module }, { "Title", &TPlugins::Title } };

} // namespace

std::vector<TPlugins> ReadPlugins(TSettingsStore& store)
{
    return ReadNumberedRecords(store, kPluginsSection, kPluginFields);
}

bool WritePlugins(TSettingsStore& store, const std::vector<TPlugins>& plugins)
{
    return WriteNumberedRecords(store, kPluginsSection, plugins, kPluginFields);
}

int TPluginsModel::FindTitle(const std::string& title) const
{
    // Comparing as QString folds the case of Cyrillic letters too, which a byte comparison would
    // miss.
    const QString wanted = QString::fromStdString(title);
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (QString::fromStdString(Items[i].Title).compare(wanted, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

TPluginsModel::TAppend TPluginsModel::Append(const std::string& fileName, const TPluginProbe& probe, std::string& title)
{
    std::error_code error;
    // Normalising works on the text alone: "/a/b/../x.plg" becomes "/a/x.plg".
    const std::string module = std::filesystem::absolute(fileName, error).lexically_normal().string();
    // An empty probe refuses every file.
    if (!probe || !probe(module, title))
        return TAppend::Refused;
    if (FindTitle(title) >= 0)
        return TAppend::Duplicate;
    Items.push_back({ module, title });
    Selected = static_cast<int>(Items.size()) - 1;
    return TAppend::Added;
}
