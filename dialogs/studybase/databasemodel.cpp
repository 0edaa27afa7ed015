/*
 * Moves the data folder values between the program's settings, the dialog's own copy and the
 * settings store, without touching a window. A copy is loaded with its age forced into range, the
 * edited copy is checked, and an accepted one goes into the settings first and the store second.
 * Storing runs no check of its own, so the caller has to check first.
 */
#include "dialogs/studybase/databasemodel.h"

#include <algorithm>

#include "foundation/appsettings.h"
#include "foundation/fileutils.h"
#include "foundation/settings.h"

TDatabaseValues LoadDatabaseValues(const TAppSettings& settings)
{
    return TDatabaseValues { settings.DataPath, settings.ImagePath, settings.ImageSave, settings.AutoDelete,
        std::clamp(settings.DeleteAge, kDeleteAgeMin, kDeleteAgeMax) };
}

TDatabaseRefusal CheckDatabaseValues(
    const TDatabaseValues& values, const std::function<bool(const std::string& folder)>& ensureFolder)
{
    if (values.DataPath.empty())
        return { TDatabaseRefusal::DataPath, "Укажите папку для хранения файлов базы данных" };
    if (!ensureFolder(values.DataPath))
        return { TDatabaseRefusal::DataPath, "" };
    // With image saving off the image folder is not looked at, so it may be empty or missing.
    if (values.ImageSave) {
        if (values.ImagePath.empty())
            return { TDatabaseRefusal::ImagePath, "Укажите папку для сохранения файлов образа памяти монитора" };
        if (!ensureFolder(values.ImagePath))
            return { TDatabaseRefusal::ImagePath, "" };
    }
    return {};
}

bool StoreDatabaseValues(const TDatabaseValues& values, TAppSettings& settings, TSettingsStore& store)
{
    settings.DataPath = WithTrailingDelimiter(values.DataPath);
    settings.ImagePath = WithTrailingDelimiter(values.ImagePath);
    settings.ImageSave = values.ImageSave;
    settings.AutoDelete = values.AutoDelete;
    settings.DeleteAge = std::clamp(values.DeleteAge, kDeleteAgeMin, kDeleteAgeMax);
    return store.storeInSection("Preference", [&] {
        bool stored = store.writeString("DataPath", settings.DataPath);
        // The write stands before "&& stored" so that it runs even when an earlier one failed.
        stored = store.writeString("ImagePath", settings.ImagePath) && stored;
        stored = store.writeBool("ImageSave", settings.ImageSave) && stored;
        stored = store.writeBool("AutoDelete", settings.AutoDelete) && stored;
        return store.writeInt("DeleteAge", settings.DeleteAge) && stored;
    });
}
