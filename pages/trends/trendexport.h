#pragma once

#include <string>

#include "widgets/kit/filedialogs.h"

class IDialogHost;
class QWidget;
class TSettingsStore;
class TTrendModel;

// The trends export: the values of every shown kind of the model's last computation as a
// tab-separated text in CP1251, every line ended by CR LF:
//   "Пациент:\t\t" name, "Вид исследования:\t" channel set, "Дата исследования:\t" start
//   (dd.MM.yyyy hh:mm:ss), "Продолжительность:\t" duration, an empty line, "Усреднение:\t\t" P / 250
//   " сек", with ST or QT kinds shown "Фильтрация квантов:\t" and the filter's text, an empty line;
//   two header lines (time column of 17, each shown kind's column of ColumnWidth), then one line
//   per interval: "hh:mm:ss-hh:mm:ss" (the interval's first sample to one second before the next
//   interval, the last one ending at the study's last sample) and the values, the signal-unit kinds
//   in millivolts with two decimals and a decimal comma, the others as whole numbers.
// Written through a temporary file renamed into place, so that a failed write leaves an existing
// file as it was; true when written.
bool WriteTrendExport(const std::string& fileName, const TTrendModel& model);

// The page's command "Выгрузить тренды в файл...": the save dialog ("Файлы выгрузки (*.txt)",
// extension "txt", title "Создание файла выгрузки по набору трендов", overwrite prompt), then the
// write; a failed write shows "Ошибка записи файла " and the name, captioned "Ошибка", through
// `dialogs`. The save dialog keeps its folder in `store`; an empty `show` means the program's own
// file dialog.
void PopupUnloadClick(QWidget* parent, const TTrendModel& model, TSettingsStore& store, IDialogHost& dialogs,
    const FileDialogShow& show = {});
