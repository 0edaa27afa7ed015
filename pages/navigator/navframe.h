#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include <QFrame>
#include <QStringList>

#include "widgets/pagepieces/pagecontext.h"
#include "pages/navigator/navmodel.h"
#include "pages/navigator/navstrips.h"
#include "pages/rootframe.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class TCollapsePanel;
class TColorTable;
class TNavGrid;
struct TAppSettings;

// The information list box: its lines centred, in the window-text colour with a study and in
// grey without one.
class TNavInfoBox : public QFrame
{
public:
    explicit TNavInfoBox(QWidget* parent = nullptr);
    void SetLines(const QStringList& lines, bool loaded);
    const QStringList& Lines() const { return m_lines; }
    bool LinesLoaded() const { return m_loaded; }
    int ItemHeight() const { return m_lines.size() > 1 ? 13 : 17; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_lines;
    bool m_loaded = false;
};

// The navigator page, the first of the upper pages: what the study is, the leads for the
// automatic analysis and its button, the statistics, and the event grid whose 22 strips lay every
// finding out over the whole study (TNavStrips). Pointing at a mark names it, a click moves the
// program there, Ctrl with the arrow keys jumps between the marks of the current row, a double
// click opens the page that treats the row, and the popup finds the extremes and opens the event
// review window on the row's occurrences.
//
// It fires OnPosition (through SetPosition), Closures.OnShowPage (the page kind), Closures.
// OnRunAnalysis and OnLeadsChanged; the main window reads the lead boxes (LeadChecks), the current
// event row (CurrentEventRow) and calls SetLeadChecks. The study must outlive the page.
class TNavFrame : public TPageFrame
{
    Q_OBJECT

public:
    explicit TNavFrame(const TPageContext& context, QWidget* parent = nullptr);
    ~TNavFrame() override;

    // ---- Page operations -------------------------------------------------------------------------
    void PositionChanged() override;
    void Initialize() override;
    void RestoreLayout() override;
    void SaveState() override;
    void Rebuild() override;
    void ApplyColors(TTabSheet* sheet) override;
    void Update() override;
    // AnalyzePanel, InfoPanel, StatisticPanel: the order of their stored states.
    QList<TCollapsePanel*> CollapsiblePanels() const override;

    // Sets the three boxes without their click handler, then fires OnLeadsChanged.
    void SetLeadChecks(bool lead1, bool lead2, bool lead3);
    std::array<bool, 3> LeadChecks() const;
    // The current row of the event grid.
    int CurrentEventRow() const;
    void SetCurrentEventRow(int row);

    const TNavStrips& Strips() const { return m_strips; }
    const TNavModel& Model() const { return m_model; }

    // ---- Handlers (public so that tests drive them as the user would) -----------------------------
    void FrameResize();
    void LeadsCheckClick(int lead);
    void AnalyzeButtonClick();
    // Mouse and keys of the event grid, at a point in the grid's viewport.
    void EventGridMouseDown(const QPoint& point, Qt::MouseButton button);
    void EventGridMouseMove(const QPoint& point);
    void EventGridDblClick();
    // True when the key was taken.
    bool EventGridKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The popup opened at a point of the grid's viewport: its row becomes current, the items are
    // enabled.
    void NavPopupPopup(const QPoint& point);
    void PopupEventViewClick();
    void PopupMaxHrtClick();
    void PopupMinHrtClick();
    void PopupVpbRunClick();
    void PopupSvpbRunClick();
    void PopupMaxPauseClick();
    void PopupMaxStClick();
    void StatisticGridMouseDown(int row);
    // The grid's current hint ("short|long") and the hover rectangle the next paint draws.
    const QString& EventGridHint() const { return m_hint; }
    const std::optional<QRect>& HoverRect() const { return m_hoverRect; }
    int HintSegment() const { return m_hintSegment; }

    std::function<void(TRootFrame* frame, bool lead1, bool lead2, bool lead3)> OnLeadsChanged;

    TCollapsePanel* InfoPanel = nullptr;
    TNavInfoBox* InfoBox = nullptr;
    QFrame* DetailsPanel = nullptr;
    QLabel* PatientLabel = nullptr;
    QLabel* DateLabel = nullptr;
    QLabel* TimeLabel = nullptr;
    QLabel* DelayLabel = nullptr;
    TCollapsePanel* AnalyzePanel = nullptr;
    QCheckBox* LeadCheckX = nullptr;
    QCheckBox* LeadCheckY = nullptr;
    QCheckBox* LeadCheckZ = nullptr;
    QPushButton* AnalyzeButton = nullptr;
    TCollapsePanel* StatisticPanel = nullptr;
    TNavGrid* StatisticGrid = nullptr;
    QLabel* EventLabel = nullptr;
    QLabel* CountLabel = nullptr;
    QFrame* LeftBevel = nullptr;
    QFrame* RightBevel = nullptr;
    QLabel* BegLabel = nullptr;
    QLabel* ScaleLabel = nullptr;
    QLabel* EndLabel = nullptr;
    TNavGrid* EventGrid = nullptr;
    QMenu* NavPopup = nullptr;
    QAction* PopupEventView = nullptr;
    QAction* PopupSeparator = nullptr;
    QAction* PopupMaxHrt = nullptr;
    QAction* PopupMinHrt = nullptr;
    QAction* PopupVpbRun = nullptr;
    QAction* PopupSvpbRun = nullptr;
    QAction* PopupMaxPause = nullptr;
    QAction* PopupMaxST = nullptr;

private:
    // The panels' contents follow their width.
    void InfoPanelResize();
    void AnalyzePanelResize();
    void StatisticPanelResize();
    void createInfoPanel(QWidget* box);
    void createAnalyzePanel(QWidget* box);
    void createStatisticPanel(QWidget* box);
    void createHeader();
    void createEventGrid();
    void createPopup();
    void layoutHeader();
    void drawEventCell(QPainter& painter, int row, int column, const QRect& rect, bool selected) const;
    void drawStatisticCell(QPainter& painter, int row, int column, const QRect& rect) const;
    void setHint(const QString& hint, int segment);
    void moveToRow(int row, std::int32_t sample);
    const TColorTable& colors() const { return m_context.Colors; }
    const TAppSettings& settings() const { return m_context.Settings; }

    TNavModel m_model;
    TNavStrips m_strips;
    std::array<QString, 8> m_statTexts;
    bool m_initialized = false;
    QString m_hint;
    std::optional<QRect> m_hoverRect;
    int m_hintSegment = -1;
};
