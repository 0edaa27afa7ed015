#pragma once

#include <functional>
#include <string>

class TSettingsStore;
struct TAppSettings;

// The five values of the data folders dialog, as the dialog holds them while the user edits.
struct TDatabaseValues
{
    std::string DataPath; // the study files
    std::string ImagePath; // recorder memory images
    bool ImageSave = false;
    bool AutoDelete = false;
    int DeleteAge = 7; // days, 1..365
};

inline constexpr int kDeleteAgeMin = 1;
inline constexpr int kDeleteAgeMax = 365;

// Which field refuses the confirmation, with the text to show (empty when the folder question
// has already told the user).
struct TDatabaseRefusal
{
    enum Field
    {
        None,
        DataPath,
        ImagePath,
    };
    Field Where = None;
    const char* Message = "";
};

// The values as the program holds them now.
TDatabaseValues LoadDatabaseValues(const TAppSettings& settings);

// The four checks of the confirmation, in order: an empty data folder, a data folder that does
// not exist and is not created (`ensureFolder` asks the user), and, only while image saving is
// on, the same two for the image folder. The first failing one is returned.
TDatabaseRefusal CheckDatabaseValues(
    const TDatabaseValues& values, const std::function<bool(const std::string& folder)>& ensureFolder);

// Takes the values into the program's settings (folders with a trailing "/", the image folder
// also while image saving is off, the age clamped to 1..365) and writes "DataPath",
// "ImagePath", "ImageSave", "AutoDelete" and "DeleteAge" to section "Preference" in this order.
// True when the section was written; the settings change either way.
bool StoreDatabaseValues(const TDatabaseValues& values, TAppSettings& settings, TSettingsStore& store);
