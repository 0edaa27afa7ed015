#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dialogs/common/recordlistmodel.h"

class TSettingsStore;

// The analysis plug-ins the user registered. They live in settings section "Plugins" as
// "Module<n>" (the absolute path of the ".plg" file) and "Title<n>" (the title the plug-in gave)
// for n = 0, 1, ... in menu order, without gaps; reading stops at the first n without
// "Module<n>".

struct TPlugins
{
    std::string Module;
    std::string Title;
};

inline constexpr const char* kPluginsSection = "Plugins";

std::vector<TPlugins> ReadPlugins(TSettingsStore& store);
// Deletes the section and writes it again in list order; true when it reached the settings file.
bool WritePlugins(TSettingsStore& store, const std::vector<TPlugins>& plugins);

// Asks a library for its title (PluginProbe): true with the title when it is a plug-in.
using TPluginProbe = std::function<bool(const std::string& fileName, std::string& title)>;

// The list of the plug-ins dialog.
class TPluginsModel : public TRecordListModel<TPlugins>
{
public:
    enum class TAppend
    {
        Added, // appended and selected
        Duplicate, // a plug-in of that title (letter case ignored) is registered
        Refused, // the file is no plug-in
    };

    void Load(TSettingsStore& store) { Items = ReadPlugins(store); }
    // Probes the file; a plug-in whose title no registered one has (letter case ignored) is
    // appended with the file's absolute path and selected. `title` receives the probed title.
    TAppend Append(const std::string& fileName, const TPluginProbe& probe, std::string& title);
    // The line whose title equals `title` without regard to letter case; -1 when none.
    int FindTitle(const std::string& title) const;
};
