#pragma once

#include <memory>

#include <QObject>
#include <QRect>

#include "pages/violations/viotrends.h"
#include "study/signal/timebase.h"
#include "widgets/pagepieces/trendparams.h"

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QPainter;
class QScrollBar;
class QWidget;
class TCollapsePanel;
class TTrendDesc;
class TTrendView;
class TVioFrame;
class TVioTrendGrid;

// The trends tab of the violations page: the rows of the heart-rate and event trends drawn by the
// one trend painter, their hints, clicks and keys, the averaging controls of the "Параметры"
// console, the horizontal scroll bar and the popup menu, over the series of TVioTrends. The page
// shows it, passes its protocol on and keeps what the tabs share (the kinds, the position).
// User-interface thread only.
class TVioTrendPage : public QObject
{
public:
    // Builds the header line, the view and the console's controls; the page lays them out.
    TVioTrendPage(TVioFrame& frame, TCollapsePanel* paramsPanel);
    ~TVioTrendPage() override;

    TVioTrends& Model() { return m_trends; }

    // ---- the page protocol, passed on ----
    // Reads the stored controls and makes the painter.
    void Initialize();
    // The console's controls and the scroll bar to their panels' sizes.
    void RestoreLayout();
    // Writes the controls and frees the painter.
    void SaveState();
    void ApplyColors();
    void PositionChanged();
    // A new study: the controls enabled with its complexes, the scroll at the start.
    void StudyChanged(bool complexes);
    void Show(bool shown);
    void ViewResized();
    void ParamsPanelResized();
    // The header line: the title stretched before the averaging (HeaderCounts' places 2 and 3).
    void ArrangeHeader();

    // ---- components ----
    QLabel* TrendLabel = nullptr;
    QLabel* ValueTitle = nullptr;
    QLabel* ValueLabel = nullptr;
    TTrendParamControls Params; // on the "Параметры" console
    TVioTrendGrid* TrendGrid = nullptr;
    QWidget* ScrollPanel = nullptr;
    QScrollBar* ScrollBar = nullptr;
    QMenu* TrendMenu = nullptr;
    QAction* TrendMenuGotoVio = nullptr;
    TTrendMenuItems TrendMenuItems; // the averagings and the fixed heart-rate row

    // The trend painter, from Initialize to SaveState, and its series.
    TTrendView* TrendView() const { return m_trendView.get(); }
    const TTrendDesc* TrendSeries(int series) const;

    // ---- operations and handlers ----
    // The trends for the averaging chosen (TVioTrends::Build), the scroll bar, the rows and the
    // averaging label.
    void BuildTrends();
    // The plot width of a trend row (vio::TrendPlotWidth of the grid's column).
    int TrendPlotWidth() const;
    void MeanControlsChange();
    void ScaleSliderChange();
    void FixHrtCheckClick();
    void ScrollBarChange();
    // The trend grid's popup at a screen point; GotoVio enabled over a hit event value.
    void TrendMenuPopup(const QPoint& globalPos);
    void TrendMenuGotoVioClick();
    void TrendMenuMeansClick(int meanIndex);
    // The hint and hit rectangle at a point of the trend grid's viewport; a click there.
    void TrendGridMouseMove(const QPoint& at);
    void TrendGridMouseDown(const QPoint& at, Qt::MouseButton button);
    QString TrendHint() const;
    QRect HintRect;
    bool HintShown = false;

private:
    void buildView();
    void buildMenu();
    void paintTrendRows(QPainter& painter);
    bool trendGridKeyDown(QKeyEvent* event);
    void trendGridResize();
    // The trend painter set up for a row's series at its cell (scroll and captions).
    void prepareTrendView(int series, const QRect& cell);
    void centerTrends(bool fireScroll);

    TVioFrame& m_frame;
    TVioTrends m_trends;
    int m_scrollMaximum = 0; // the point count the scroll bar was last set for
    TTimeBase m_trendTimeBase; // the study's, as the trend painter reads it
    std::unique_ptr<TTrendView> m_trendView;
};
