#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include <QPoint>

#include "pages/quantframe.h"
#include "pages/st/stepisodestab.h"
#include "pages/st/stmodel.h"
#include "pages/st/stsettings.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QTableWidget;
class QToolButton;
class ControlTimer;
class TCollapsePanel;
class TNumericEdit;
class TPaintBox;
class TPairView;
class TStQuanta;
class TTabbedSet;
struct TProfileV27;

// The ST-segment page "Сегмент ST" of the main window's upper page control: the ST analysis of the
// open study in four tabs (trends, significant ST dynamics, the quanta with their player, the
// correlation of quantum parameters), with the etalon and threshold controls in the panel
// "Динамика ST" that leads the control column. The rules live in TStPageState; this widget shows
// its state, runs the ST analysis in Rebuild while the study asks for it, and forwards the user's
// actions; what it shares with the QT page is TQuantFrame's.
//
// The context's study, settings, store and colours and the profile belong to the caller and
// outlive the page. The main window calls SetCurrentAsEtalon for the ECG page's etalon command.
// User-interface thread only.
class TStFrame : public TQuantFrame
{
    Q_OBJECT

public:
    // The options' timers are the panel animation's end and the player's.
    explicit TStFrame(const TPageContext& context, QWidget* parent = nullptr, TOptions options = {});
    ~TStFrame() override;

    TStPageState& State() { return m_state; }
    const TStPageState& State() const { return m_state; }

    // ---- the page protocol ----
    void PositionChanged() override;
    void Initialize() override;
    void Update() override;
    // DeflexPanel, TrendsPanel, ReportPanel, RegressPanel.
    QList<TCollapsePanel*> CollapsiblePanels() const override;

    // ---- called from outside the page ----
    // Takes the quantum at the sample as the fixed etalon; a quantum averaged from fewer than 4
    // beats in a row (or no quantum there) is refused with a message and nothing changes.
    void SetCurrentAsEtalon(std::int32_t sample);
    // The episode row of the current position (the significant-dynamics tab fills it).
    void SyncEpisodeRow();

    // ---- components ----
    TCollapsePanel* DeflexPanel = nullptr;
    QLabel* SelEtalLabel = nullptr;
    QComboBox* EtalonCombo = nullptr;
    QLabel* ElevatLabel = nullptr;
    TNumericEdit* ElevatEdit = nullptr;
    QLabel* DepressLabel = nullptr;
    TNumericEdit* DepressEdit = nullptr;
    QWidget* PairPanel = nullptr;
    TPaintBox* PairPaint = nullptr;
    QToolButton* EtalonButton = nullptr;
    QToolButton* ManualButton = nullptr;
    QToolButton* JunctionButton = nullptr;
    QCheckBox* AutostopCheck = nullptr;
    TTabbedSet* QuantTabset = nullptr;
    QTableWidget* DepthGrid = nullptr;
    std::unique_ptr<ControlTimer> ScrollTimer;
    int ScrollTimerTag = 0; // the height "Динамика ST" is animating to
    QAction* PopupGotoEtalon = nullptr;
    QAction* PopupQuantImposition = nullptr; // "Совместить кванты"
    QAction* PopupQuantView3D = nullptr; // "Просмотр в 3D виде"
    QAction* PopupQuantEtal = nullptr;
    QAction* PopupQuantGoto = nullptr;
    QAction* PopupAddEtalon = nullptr;
    QAction* PopupAddReport = nullptr;

    // ---- fields ----
    int QuantTab = 1;
    TPairView* PairView() const;

    // ---- the etalon and thresholds ----
    void LevelsEditChange();
    void EtalonComboChange();
    // "Показать эталон" of the three popups.
    void ShowEtalonClick();

    // ---- what the tabs fill ----
    void FillEpisodeGrid() override;
    void UpdateQuantum() override;
    void TrendPopupPopup();

    // ---- the quantum tab ----
    TStQuanta& Quanta();
    int DraggedPoint = -1; // the border being dragged on the picture
    int DragOffset = 0; // its x minus the pointer's x at the press
    // Both marking buttons' handler.
    void ManualButtonClick(QToolButton* sender);
    void PairPaintMouseDown(Qt::MouseButton button, int x, int y);
    void PairPaintMouseMove(Qt::MouseButtons buttons, int x, int y);
    void PairPaintMouseUp(Qt::MouseButton button, int x, int y);
    void PlayPanelResize() override;

    // ---- the significant-dynamics tab and the list "Динамика ST" ----
    TStEpisodesTab& EpisodesTab() { return m_episodesTab; }

protected:
    void buildEpisodeView() override;
    QWidget* buildQuantPicture() override;
    void buildPlayControls() override;
    TQuantSubPages DescribeSubPages() override;
    void arrangeLeadingConsole(int tab, bool axisControls) override;
    bool resizeOwnConsole(QObject* watched) override;
    bool analysisDirty() const override;
    void writeControls() override;
    void refillBeforeTrends() override;
    int quantCount() const override;
    int computeTrendSeries(TTrendAveraging averaging) override;
    double trendUnitsPerMv() const override;
    std::int32_t quantToShowAt(std::int32_t position) const override;
    double corrUnitsPerMv() const override;
    std::optional<TQuantSpan> currentQuantSpan() const override;
    void stepQuantum(int direction) override;
    void selectOnEcg(QCheckBox* box, bool averagedOnly) override;

private:
    void buildControls();
    void buildMenus();
    void readControls();
    TStControls currentControls() const;
    void fillAxisCombos();
    void afterStChange();
    void connectQuantTab();
    void styleQuantGrids();

    const TProfileV27& m_profile;
    TStPageState m_state;
    bool m_controlsRead = false;
    std::unique_ptr<TStQuanta> m_quanta;
    TStEpisodesTab m_episodesTab { *this };

    friend class TStEpisodesTab;
};
