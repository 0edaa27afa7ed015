#pragma once

#include <QTabBar>
#include <QTabWidget>

class TTabSheet;

// A page control of the main window: tabs 16 pixels high that draw their own captions, bold on the
// active tab, in the grey-text colour on a disabled one, centred; each sheet is a TTabSheet that
// hosts one page. Disabled sheets cannot be entered. Not in the tab order.
class TPageTabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit TPageTabBar(QWidget* parent = nullptr);

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;
};

class TPageControl : public QTabWidget
{
    Q_OBJECT

public:
    explicit TPageControl(QWidget* parent = nullptr);

    // Adds a sheet with the caption and returns it.
    TTabSheet* AddSheet(const QString& caption, const QString& name);
    TTabSheet* Sheet(int index) const;
    TTabSheet* ActiveSheet() const;
};
