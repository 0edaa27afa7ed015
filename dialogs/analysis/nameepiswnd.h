#pragma once

#include "widgets/kit/fixeddialog.h"
#include "dialogs/analysis/episnamedialog.h"

class QComboBox;
class QLabel;

// "Переименование эпизодов" as the episodes page shows it: the selected episodes in ListBox (one
// line each, filled by the page), their count, and the new name in an editable box of at most 30
// characters. Showing removes a leading "•" from EpisodeName and puts it into the box, counts the
// lines ("Всего: 3") and clears the list's selection; "Ok" stores the box's text into EpisodeName
// and ends with 1, "Отмена" with 2.
class TNameEpisWnd : public TFixedDialog, public TEpisNameDialog
{
public:
    static constexpr int MaxNameLength = 30;

    TNameEpisWnd(TAppSettings& settings, QWidget* owner);

    int Execute() override;
    void FormShow() override;
    void ButtonOkClick() override;

    QLabel* LabelCount = nullptr;
    QComboBox* EditName = nullptr;
};
