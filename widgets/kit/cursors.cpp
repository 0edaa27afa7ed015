/*
 * Builds the program's cursors and hands them out by number from one map shared through
 * cursorList. LoadCursors fills the map, painting most entries with the small shape functions
 * passed to drawnCursor and taking the others from Qt's standard shapes. ScreenCursor only looks
 * up, so until LoadCursors has run it answers with the arrow for any identifier.
 */
#include "widgets/kit/cursors.h"

#include <map>

#include <QBitmap>
#include <QPainter>
#include <QPixmap>

namespace {

std::map<int, QCursor>& cursorList()
{
    // Created on the first call, not during static initialisation, so no cursor exists before the
    // application object.
    static std::map<int, QCursor> cursors;
    return cursors;
}

// A 32 x 32 cursor drawn black on a white outline.
QCursor drawnCursor(int hotX, int hotY, void (*draw)(QPainter&))
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is copied into the cursor. The
        // 3-pixel white pass must come first: the 1-pixel black pass then leaves a white edge on
        // both sides.
        QPainter painter(&pixmap);
        painter.setPen(QPen(Qt::white, 3));
        draw(painter);
        painter.setPen(QPen(Qt::black, 1));
        draw(painter);
    }
    return QCursor(pixmap, hotX, hotY);
}

void drawCross(QPainter& p)
{
    p.drawLine(16, 4, 16, 28);
    p.drawLine(4, 16, 28, 16);
}
void drawHorizontal(QPainter& p)
{
    p.drawLine(4, 16, 28, 16);
    p.drawLine(4, 11, 4, 21);
    p.drawLine(28, 11, 28, 21);
}
void drawVertical(QPainter& p)
{
    p.drawLine(16, 4, 16, 28);
    p.drawLine(11, 4, 21, 4);
    p.drawLine(11, 28, 21, 28);
}
void drawSegment(QPainter& p)
{
    drawCross(p);
    p.drawRect(11, 11, 10, 10);
}
void drawLens(QPainter& p, bool plus)
{
    // The circle spans 3 to 19 both ways, so its centre is the hot spot (11, 11) given in
    // LoadCursors.
    p.drawEllipse(3, 3, 16, 16);
    p.drawLine(17, 17, 28, 28);
    p.drawLine(7, 11, 15, 11);
    if (plus)
        p.drawLine(11, 7, 11, 15);
}
void drawZoom(QPainter& p)
{
    drawLens(p, true);
}
void drawUnzoom(QPainter& p)
{
    drawLens(p, false);
}

} // namespace

void LoadCursors()
{
    auto& cursors = cursorList();
    if (!cursors.empty())
        return;
    cursors[crMetter] = drawnCursor(16, 16, drawCross);
    cursors[crScroll] = QCursor(Qt::OpenHandCursor);
    cursors[crZoom] = drawnCursor(11, 11, drawZoom);
    cursors[crUnzoom] = drawnCursor(11, 11, drawUnzoom);
    cursors[crHMetter] = drawnCursor(16, 16, drawHorizontal);
    cursors[crVMetter] = drawnCursor(16, 16, drawVertical);
    cursors[crSMetter] = drawnCursor(16, 16, drawSegment);
    cursors[crShift] = QCursor(Qt::SizeHorCursor);
}

QCursor ScreenCursor(int id)
{
    const auto& cursors = cursorList();
    const auto it = cursors.find(id);
    return it != cursors.end() ? it->second : QCursor(Qt::ArrowCursor);
}

int CaliperCursor(int part)
{
    switch (part) {
    case 1:
        return crVMetter;
    case 2:
        return crHMetter;
    case 3:
        return crSMetter;
    default:
        return crMetter;
    }
}
