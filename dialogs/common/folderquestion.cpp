/*
 * Makes sure a folder is there by looking on disk first and creating it only after the user
 * agrees.
 */
#include "dialogs/common/folderquestion.h"

#include <filesystem>
#include <system_error>

#include <QString>

#include "widgets/kit/messagewnd.h"
#include "foundation/fileutils.h"

bool EnsureFolderExists(const std::string& path)
{
    // The error code keeps the check from throwing; a path that names a file also counts as no
    // folder.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return true;
    const QString shown = QString::fromStdString(path);
    if (ShowMessageWnd(QStringLiteral("Папка ") + shown + QStringLiteral(" не существует. Создать?"),
            QStringLiteral("Папка не существует"), 3)
        != kMrYes)
        return false;
    std::string created;
    if (EnsureFolder(path, created, true))
        return true;
    ShowMessageWnd(QStringLiteral("Ошибка создания папки ") + shown, QStringLiteral("Ошибка"), 1);
    return false;
}
