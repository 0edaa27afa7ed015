#pragma once

#include "widgets/kit/fixeddialog.h"

#include "dialogs/analysis/analinfomodel.h"

class TResearch;

// The modal, read-only window "Параметры анализа ЭКГ": with which settings the last automatic
// analysis of the study ran and which recording quality each lead was given. Filled once from
// the study when created; the main window opens it only for a study with complexes.
class TAnalInfoWnd : public TFixedDialog
{
public:
    // `now` is the current local date and time (a run dated later reads "Неизвестно").
    TAnalInfoWnd(const TResearch& study, TDateTime now, QWidget* parent = nullptr);
    ~TAnalInfoWnd() override;

    TAnalInfoTexts Texts;
};
