#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <QRect>
#include <QStringList>

#include "widgets/pagepieces/trendparams.h"

class QCheckBox;
class QColor;
class QComboBox;
class QFont;
class QLabel;
class QListWidget;
class QMenu;
class QPainter;
class QObject;
class QTableWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;
struct TAppSettings;
struct TProfileV27;
class TPairView;
class TRecognize;
class TResearch;
class TSettingsStore;
class TCollapsePanel;
class TQuantView;
class TSlider;
class TTrendDesc;
class TTrendView;

// The widgets the ST and QT pages build alike: their control panels, report lists, trend
// parameters with the per-quantum averaging, the correlation table, the player and the plain text
// grids of their tabs. The pages connect them to their own handlers.

// A flat 23 x 22 tool button with its caption and hint pair.
QToolButton* MakeQuantButton(QWidget* parent, const char* text, const char* hint, const char* name);

// A console "Отчет" of a tab: the report list with its add and delete buttons at the panel's
// fixed places.
struct TQuantReportControls
{
    TCollapsePanel* Panel = nullptr; // the page makes it and adds it to its consoles
    QListWidget* List = nullptr;
    QToolButton* Add = nullptr;
    QToolButton* Del = nullptr;

    // The list and its buttons on Panel with the page's names and hints; the add button stays
    // disabled until a study with beats is shown.
    void Build(
        const char* listName, const char* addName, const char* addHint, const char* delName, const char* delHint);
    // The list fills the panel but for the column of its buttons at the right.
    void FitPanel();
};

// An axis of the correlation tab: its caption and combo on the leading console and its menu in the
// chart's popup.
struct TQuantCorrAxis
{
    QLabel* Label = nullptr;
    QComboBox* Combo = nullptr;
    QMenu* Menu = nullptr;
};

// The trend parameters (MakeTrendParamControls) moved down by `top` pixels, MeanCombo with
// "По квантам" first and "Автоматическое" chosen.
TTrendParamControls MakeQuantTrendParams(QWidget* panel, int top);

// A grid whose cells show their items' texts (DrawnGrid look: row 0 the headings); `rowHeight`
// pixels a row.
QTableWidget* MakeQuantTextGrid(QWidget* parent, int rows, int columns, const char* name, int rowHeight);
// Puts texts into a row, from column 0.
void SetQuantGridRow(QTableWidget* grid, int row, const QStringList& texts);

// The correlation table of both pages: "Параметр", "Значение" and the 18 rows of the axes,
// correlation, regression and statistics; rows 4, 7, 10, 13 and 16 are section rows.
QTableWidget* MakeCorrGrid(QWidget* parent);

// The quantum player: rewind, previous, stop, next, forward in a row, the speed slider (10 to 500,
// 255) under "Скорость" and the two selection boxes.
struct TQuantPlayerControls
{
    QToolButton* RewindButton = nullptr;
    QToolButton* PrevButton = nullptr;
    QToolButton* StopButton = nullptr;
    QToolButton* NextButton = nullptr;
    QToolButton* ForwardButton = nullptr;
    TSlider* PlaySlider = nullptr;
    QCheckBox* SelQuantCheck = nullptr;
    QCheckBox* SelCompCheck = nullptr;
};
TQuantPlayerControls MakeQuantPlayerControls(QWidget* parent, const char* selQuantText, const char* selCompText);

// The quantum view as the appearance settings say: screen size, grid, quantum amplitude and speed;
// rebuilt and marked for redrawing.
void ApplyQuantViewSettings(TQuantView& view, const TAppSettings& settings);

// Paints a quantum view's picture into its box, sized to the box and redrawn when marked; the box
// is filled with `empty` while the page has no view.
void PaintQuantView(QPainter& painter, QWidget* box, TQuantView* view, const QColor& empty);
// The quantum view on a newly shown study: its leads (3 without any), ADC bits and time base (the
// quanta's clock times), rebuilt and the caliper reset.
void ResetQuantView(TQuantView& view, const TResearch& study);

// The column widths of an episode grid in section "Desktop" (TGridWidths): read ones replace the
// grid's, which keeps its own when none of `defaults`' size are stored; a column still narrower
// than its title then widens to show it (FitColumnsToHeaderTexts).
void ReadQuantGridWidths(QTableWidget* grid, TSettingsStore& store, std::string_view name, std::vector<int> defaults);
bool WriteQuantGridWidths(const QTableWidget* grid, TSettingsStore& store, std::string_view name);

// How many quanta from the current one the ST library looks at for the pair view's browsing
// counts: the profile's depth when it is 1..64, else 16.
int StBrowseDepthOf(const TProfileV27& profile);

// The pair view's four browsing counts of each lead for ST quantum `index` against the etalon:
// zero for a lead beyond `leads`, without the library's entry, or when fewer than `depth` quanta
// follow (nearer the end there are not enough for the library to look at).
void FillPairBrowseDepths(TPairView& view, const TRecognize& results, std::int32_t index, int depth, int leads);
