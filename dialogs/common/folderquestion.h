#pragma once

#include <string>

// Makes sure a folder the user typed exists before a dialog stores it: true when it exists;
// otherwise the user is asked "Папка <path> не существует. Создать?" (caption "Папка не
// существует") and on "Да" the folder is created with its missing parents; a folder that cannot
// be created shows "Ошибка создания папки <path>" (caption "Ошибка") and gives false, as does
// "Нет". Shared by the dialogs that take folders (data folders, hospital exchange).
// User-interface thread only.
bool EnsureFolderExists(const std::string& path);
