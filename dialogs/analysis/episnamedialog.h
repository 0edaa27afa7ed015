#pragma once

#include <QString>

class QListWidget;

// The renaming dialog as the episodes page uses it ("Переименование эпизодов"). The page fills
// ListBox with one line per selected episode, makes the current episode's line current, sets
// EpisodeName and runs Execute; on a result of 1 it reads EpisodeName back. Showing removes a
// leading "•" from the name; "Ok" (1) stores the edited name, "Отмена" gives 2. The program's
// form is TNameEpisWnd (nameepiswnd.h).
class TEpisNameDialog
{
public:
    virtual ~TEpisNameDialog() = default;

    QListWidget* ListBox = nullptr; // owned by the dialog
    QString EpisodeName; // in: the current name; out after Ok: the new name

    virtual int Execute() = 0;
};
