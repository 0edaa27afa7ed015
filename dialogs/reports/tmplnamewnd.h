#pragma once

#include "widgets/kit/fixeddialog.h"

class QLineEdit;

// "Наименование шаблона": takes the name under which the conclusion is kept as a template. "Ok"
// is enabled exactly while the edit holds a character (spaces count); the caller reads
// EditTitle's text after a result of 1 and trims it itself.
class TTmplNameWnd : public TFixedDialog
{
public:
    static constexpr int MaxNameLength = 30;

    TTmplNameWnd(TAppSettings& settings, QWidget* owner);

    void EditTitleChange();

    QLineEdit* EditTitle = nullptr;
};
