#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include <QPoint>

#include "pages/qt/qtepisodestab.h"
#include "pages/qt/qtmodel.h"
#include "pages/qt/qtsettings.h"
#include "pages/quantframe.h"

class QListWidgetItem;
class TQtQuanta;

// The QT page "Интервал QT" of the main window's upper page control, the twin of the ST page: the
// QT analysis of the open study in four tabs (trends, QT dynamics episodes with their statistics,
// the current quantum with its player, the correlation of quantum parameters), with the leads of
// the analysis and the long and short QT thresholds in the panel "Характеристики QT" that leads
// the control column. It has no etalon. The rules live in TQtPageState; this widget shows its
// state, runs the QT analysis in Rebuild while the study asks for it, and forwards the user's
// actions; what it shares with the ST page is TQuantFrame's.
//
// The context's study, settings, store and colours belong to the caller and outlive the page.
// User-interface thread only.
class TQtFrame : public TQuantFrame
{
    Q_OBJECT

public:
    // The options' timers are the player's and the focus's.
    explicit TQtFrame(const TPageContext& context, QWidget* parent = nullptr, TOptions options = {});
    ~TQtFrame() override;

    TQtPageState& State() { return m_state; }

    // ---- the page protocol ----
    void Initialize() override;
    void Update() override;
    // "Характеристики QT", TrendsPanel, RegressPanel, ReportPanel, DetailsPanel.
    QList<TCollapsePanel*> CollapsiblePanels() const override;

    // ---- components ----
    TCollapsePanel* QtPanel = nullptr; // "Характеристики QT"
    QListWidget* LeadsCheck = nullptr;
    QLabel* QtMaxLabel = nullptr;
    TNumericEdit* QtMaxEdit = nullptr;
    QLabel* QtMinLabel = nullptr;
    TNumericEdit* QtMinEdit = nullptr;
    QComboBox* VisualCombo = nullptr;
    TCollapsePanel* DetailsPanel = nullptr;
    TPaintBox* QuantPaint = nullptr;
    QCheckBox* ShowMarkCheck = nullptr;
    std::unique_ptr<ControlTimer> FocusTimer;
    QAction* QuantPopupView3D = nullptr; // "Просмотр в 3D виде"
    QAction* QuantPopupGoto = nullptr; // "Показать текущий квант"
    QAction* QuantPopupAddReport = nullptr;

    TQuantView* QuantView() { return QuantumTab().View.get(); }

    // ---- what the tabs fill ----
    void FillEpisodeGrid() override;
    void UpdateQuantum() override;
    void QuantTrendValue(int index, int kind, TAtomItem& item) const;

    // ---- the quantum tab, the leads and the popups ----
    TQtQuanta& Quanta();
    QMenu* TrendPopupLeads = nullptr; // "Анализ по отведениям" of each popup
    QMenu* TrendPopupVisual = nullptr; // "Отображение трендов"
    QMenu* RegressPopupLeads = nullptr;
    QMenu* QuantPopupLeads = nullptr;
    void FocusTimerTimer();
    void QuantPaintMouseDown(Qt::MouseButton button, int x, int y);
    void QuantPaintMouseMove(Qt::MouseButtons buttons, int x, int y);
    void QuantPaintMouseUp(Qt::MouseButton button, int x, int y);
    void LeadsCheckClickCheck(QListWidgetItem* item);
    void PopupLeadsClick(QMenu* menu, QAction* action);
    void TrendPopupPopup();
    void TrendPopupVisualClick(int index);
    void PlayPanelResize() override;
    // VisualCombo and the popup's "Отображение трендов" items: the rows of the other measures.
    void VisualComboChange();

    // ---- the significant-dynamics tab and the statistics ----
    TQtEpisodesTab& EpisodesTab() { return m_episodesTab; }
    // The long and short QT thresholds while typed, and when an edit is left.
    void QtLevelsEditChange();
    void QtLevelsEditExit(TNumericEdit* edit);

protected:
    void buildEpisodeView() override;
    QWidget* buildQuantPicture() override;
    void buildPlayControls() override;
    TQuantSubPages DescribeSubPages() override;
    void arrangeLeadingConsole(int tab, bool axisControls) override;
    bool resizeOwnConsole(QObject* watched) override;
    void TrendsPanelResize() override;
    bool analysisDirty() const override;
    void writeControls() override;
    int quantCount() const override;
    int computeTrendSeries(TTrendAveraging averaging) override;
    int trendVisual() const override;
    double trendUnitsPerMv() const override;
    std::int32_t quantToShowAt(std::int32_t position) const override;
    double corrUnitsPerMv() const override;
    std::optional<TQuantSpan> currentQuantSpan() const override;
    void stepQuantum(int direction) override;
    void selectOnEcg(QCheckBox* box, bool averagedOnly) override;

private:
    void buildControls();
    void connectEpisodeTab();
    void buildMenus();
    void readControls();
    TQtControls currentControls() const;
    // The quantum tab (qtframequanta.cpp).
    void connectQuantTab();
    void buildQuantPopups();
    void storeLeads(std::array<bool, 3>& states, int clicked);
    QMenu* addLeadsMenu(QMenu* popup, QAction* before);
    void syncLeadsMenu(QMenu* menu);

    TQtPageState m_state;
    std::unique_ptr<TQtQuanta> m_quanta;
    TQtEpisodesTab m_episodesTab { *this };

    friend class TQtEpisodesTab;
};
