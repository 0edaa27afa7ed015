#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "widgets/kit/fixeddialog.h"

#include "study/import/importpick.h"

class QLabel;
class QPushButton;
class QTreeWidget;

// ---- The choice of fragment files to join, without the window --------------------------------

// The texts of one row: file name, patient, start ("dd.mm.yyyy hh:nn:ss"), length (" h:mm:ss").
struct TImportPickRow
{
    std::string FileName;
    std::string Patient;
    std::string Start;
    std::string Length;
};
TImportPickRow ImportPickRowTexts(const TImportPickItem& item);

// The Russian endings after a count: "й" and "" for 1, 21, ...; "х" and "а" for 2-4, 22-24, ...;
// "х" and "ов" otherwise (5-20, 11-14, ...).
void GetPluralEndings(std::int32_t count, std::string& adjective, std::string& noun);

// Seconds from the start of the first checked fragment (that has a date) to the end of the last
// checked one, in list order: the whole seconds between their starts plus the last one's length.
// 0 with nothing checked. `checked` runs parallel to `items`.
std::int64_t JoinedLengthSeconds(const std::vector<TImportPickItem>& items, const std::vector<bool>& checked);

// The question under the list for `count` checked fragments joined into `seconds`.
std::string ImportPickQuestion(std::int32_t count, std::int64_t seconds);

// The answers: "Да" keeps the checked items (each Selected) and drops the others, in order; "Нет"
// empties the list (nothing is joined to the chosen file).
void KeepCheckedFragments(std::vector<TImportPickItem>& items, const std::vector<bool>& checked);
void DropAllFragments(std::vector<TImportPickItem>& items);

// ---- The window ----------------------------------------------------------------------------------

// The modal window "Обнаружено несколько фрагментов ЭКГ": one checkable row per fragment (checked
// when proposed), the chosen file's row current and drawn pale blue, and the question how many
// fragments are joined into how long a study. "Да" and "Нет" close with result 1 (and are enabled
// only while a row is checked), "Отмена" and the close box with result 2 (cancel). The window
// changes the list only on "Да" or "Нет".
class TImportPickWnd : public TFixedDialog
{
public:
    static constexpr int ResultAnswered = 1;
    static constexpr int ResultCancel = 2;

    // `fragments` is not owned and must outlive the window; `current` indexes the chosen file or
    // is -1.
    TImportPickWnd(std::vector<TImportPickItem>* fragments, std::int32_t current, QWidget* parent = nullptr);
    ~TImportPickWnd() override;

    std::vector<TImportPickItem>* Fragments = nullptr;
    std::int32_t CurrentIndex = -1;

    QTreeWidget* ListView = nullptr;
    QLabel* LabelAsk = nullptr;
    QPushButton* ButtonYes = nullptr;
    QPushButton* ButtonNo = nullptr;

    // The check marks of the rows, in list order.
    std::vector<bool> CheckedRows() const;
    void ButtonYesClick();
    void ButtonNoClick();

private:
    void fillList();
    void listViewChange();
};

// The study's pick-fragments routine: shows the window modally over the active window. True
// after "Да" (the list then holds the checked fragments) or "Нет" (the list is empty); false when
// the user cancelled, the list unchanged.
bool PickImportFragments(std::vector<TImportPickItem>& items, std::int32_t picked);
