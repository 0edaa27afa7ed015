#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TFontDefence;

// The renaming dialog as the episodes page uses it ("Переименование эпизодов"). The page fills
// ListBox with one line per selected episode, makes the current episode's line current, sets
// EpisodeName and runs Execute; on a result of 1 it reads EpisodeName back. Showing removes a
// leading "•" from the name; "Ok" (1) stores the edited name, "Отмена" gives 2.
class TEpisNameDialog
{
public:
    virtual ~TEpisNameDialog() = default;

    QListWidget* ListBox = nullptr; // owned by the dialog
    QString EpisodeName; // in: the current name; out after Ok: the new name

    virtual int Execute() = 0;
};

// A plain form of that dialog: the list of the selected episodes with "Всего: " and their
// number, a name box of at most 30 characters, "Ok" and "Отмена".
class TEpisNameStandIn : public QDialog, public TEpisNameDialog
{
public:
    explicit TEpisNameStandIn(QWidget* owner = nullptr);

    QLabel* LabelCount = nullptr;
    QLineEdit* EditName = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonCancel = nullptr;

    int Execute() override;
    // Showing: the name without a leading "•" in the box, the count, no list selection.
    void FormShow();
    // "Ok": the box's text becomes EpisodeName, modal result 1.
    void ButtonOkClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TFontDefence* m_fontDefence = nullptr;
};
