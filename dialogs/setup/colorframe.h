#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QColor>
#include <QWidget>

#include "dialogs/setup/colorschememodel.h"

class QFrame;
class QListWidget;
class QPushButton;
class TBevelBox;
class TSettingsStore;
struct TAppSettings;

// The colour-scheme editor "Цветовая схема", embedded by the appearance dialog and shown alone by
// TColorSetupWnd: the list of the listed colour entries with their colours, the sample of the
// selected one, twenty swatches, "Другой..." (the colour dialog) and "По умолчанию". It edits a
// working copy (Model) until Apply.
class TColorFrame : public QWidget
{
public:
    explicit TColorFrame(QWidget* parent = nullptr);

    TColorSchemeModel Model;
    // Asks the user for a colour starting from the given one; QColorDialog unless a test puts its
    // own. Nothing when the user cancels.
    std::function<std::optional<QColor>(const QColor& initial)> PickColor;

    // Fills the list, takes the program's table into the working copy, selects the first line.
    void Init(const TColorTable& current);
    void Init() { Init(ColorTable()); }
    // The working copy into the program's table and the stored scheme.
    bool Apply(TColorTable& current, TAppSettings& settings, TSettingsStore& store) const;
    bool Apply() const;

    // The entry of the selected line; -1 without one.
    int SelectedEntry() const;
    // The colour a swatch paints (the desktop swatch: the palette's window colour).
    TColor SwatchColor(int swatch) const;

    void ListBoxClick();
    void PaintBoxClick(int swatch);
    void ButtomCustomClick();
    void ButtonDefaultClick();

    TBevelBox* BevelBox = nullptr;
    QListWidget* ListBox = nullptr;
    QFrame* ShapeSample = nullptr;
    QPushButton* ButtomCustom = nullptr;
    QPushButton* ButtonDefault = nullptr;
    std::array<QWidget*, TColorSchemeModel::kSwatchCount> PaintColor {};

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class TSwatch;

    void takeColor(TColor color);
    void showSample();
};
