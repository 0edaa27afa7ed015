#include "shell/pagecontrol.h"

#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>

#include "pages/tabsheet.h"

TPageTabBar::TPageTabBar(QWidget* parent)
    : QTabBar(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setDrawBase(true);
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
}

QSize TPageTabBar::tabSizeHint(int index) const
{
    QFont bold = font();
    bold.setBold(true);
    const int width = QFontMetrics(bold).horizontalAdvance(tabText(index)) + 14;
    return QSize(width, 18);
}

void TPageTabBar::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        const QString caption = option.text;
        option.text.clear();
        painter.drawControl(QStyle::CE_TabBarTabShape, option);

        QFont font = this->font();
        font.setBold(i == currentIndex());
        painter.setFont(font);
        painter.setPen(isTabEnabled(i) ? palette().color(QPalette::WindowText)
                                       : palette().color(QPalette::Disabled, QPalette::Text));
        const QRect r = tabRect(i);
        const QFontMetrics metrics(font);
        const int x = r.left() + (r.width() - metrics.horizontalAdvance(caption)) / 2;
        const int y = r.top() + (r.height() - metrics.height()) / 2 + 1;
        painter.drawText(QRect(x, y, metrics.horizontalAdvance(caption) + 1, metrics.height()),
            Qt::AlignLeft | Qt::AlignTop, caption);
    }
}

TPageControl::TPageControl(QWidget* parent)
    : QTabWidget(parent)
{
    setTabBar(new TPageTabBar(this));
    setFocusPolicy(Qt::NoFocus);
    setDocumentMode(false);
}

TTabSheet* TPageControl::AddSheet(const QString& caption, const QString& name)
{
    auto* sheet = new TTabSheet(this);
    sheet->setObjectName(name);
    addTab(sheet, caption);
    return sheet;
}

TTabSheet* TPageControl::Sheet(int index) const
{
    return qobject_cast<TTabSheet*>(widget(index));
}

TTabSheet* TPageControl::ActiveSheet() const
{
    return qobject_cast<TTabSheet*>(currentWidget());
}
