#pragma once

#include <functional>

class QDialog;
class QWidget;
class TResearch;

// Shows the recorder's screening summary of the study: the head of its ".scr" companion in the
// screening window, durations and ST values at the study's source rate and ADC bits. When the file
// cannot be opened the error "Не найден файл с результатами скрининг-диагностики" is shown with
// its top at half the screen height instead. `execModal` shows the window (exec() when empty).
void ShowStudyScreening(
    const TResearch& study, QWidget* owner, const std::function<int(QDialog& dialog)>& execModal = {});
