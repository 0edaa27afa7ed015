#pragma once

#include <QWidget>

// A sheet of a page control that hosts one analysis page filling it. Its Tag is the hosted page's
// rebuild mark: 1 = rebuild when next shown, 0 = up to date. A page sets it through
// TRootFrame::MarkForRebuild; only the main window clears it, right after the page's Rebuild.
class TTabSheet : public QWidget
{
    Q_OBJECT

public:
    explicit TTabSheet(QWidget* parent = nullptr);

    int Tag = 0;
};
