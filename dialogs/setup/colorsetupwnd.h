#pragma once

#include "widgets/kit/fixeddialog.h"

class QPushButton;
class TColorFrame;
class TColorTable;
class TSettingsStore;
struct TAppSettings;

// The modal dialog "Цветовая схема": the colour-scheme editor alone. Ok applies the scheme (colour
// table, settings and the stored "ColorTable") and answers 1; "Отмена" changes nothing.
class TColorSetupWnd : public TFixedDialog
{
public:
    TColorSetupWnd(TAppSettings& settings, TColorTable& colors, TSettingsStore& store, QWidget* parent = nullptr);

    TColorFrame* ColorFrame = nullptr;

private:
    TColorTable& m_colors;
    TSettingsStore& m_store;
};
