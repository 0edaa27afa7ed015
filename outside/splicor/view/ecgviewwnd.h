#pragma once

#include <vector>

#include <QDateTime>
#include <QDialog>

#include "outside/splicor/view/leadstrips.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;

namespace splicor {

class TEcgViewModel;
class TStripsWidget;

// The 12-lead view's window: the model's leads as strips under a scroll bar through the whole
// recording, a check box per lead the model offers, the time at the centre and Ok / Cancel.
// Everything it decides goes through the model, which the caller reads after an accepted exec().
class TEcgViewWnd : public QDialog
{
public:
    // `start`: the clock time of the recording's first sample; invalid shows the time from the
    // start instead. The model outlives the window.
    TEcgViewWnd(TEcgViewModel& model, const QDateTime& start, QWidget* parent = nullptr);
    ~TEcgViewWnd() override;

    // The paper's scale on this screen (the screen's own by default; outside 1.5 .. 30 pixels a
    // millimetre, 96 pixels an inch).
    void SetPixelsPerMm(double pixelsPerMm);

    // The controls, for the tests that drive the window.
    QCheckBox* LeadCheck(int lead) const;
    QScrollBar* Scroll() const { return m_scroll; }
    QPushButton* OkButton() const { return m_ok; }
    QWidget* Strips() const;
    QString StatusText() const;
    QString TimeText() const;

private:
    void buildLeadColumn(QWidget* column);
    void leadClicked(int lead, bool on);
    void centreMoved(int value);
    void stripsResized();
    void showChoice();
    void showTime();

    TEcgViewModel& m_model;
    QDateTime m_start;
    TStripScale m_scale;
    TStripsWidget* m_strips = nullptr;
    QWidget* m_rows = nullptr; // lead column and strips, scrolled up and down together
    std::vector<QWidget*> m_rowCells;
    std::vector<QCheckBox*> m_checks;
    QScrollBar* m_scroll = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace splicor
