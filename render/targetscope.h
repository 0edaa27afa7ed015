#pragma once

#include <QPainter>
#include <QRect>

namespace render {

// Painting in a target's own coordinates: until the scope ends the painter's state is saved, the
// origin lies at the target's top-left corner and nothing is painted outside the target.
class TTargetScope
{
public:
    TTargetScope(QPainter& p, const QRect& target)
        : m_p(p)
    {
        p.save();
        p.translate(target.topLeft());
        p.setClipRect(QRect(QPoint(0, 0), target.size()), Qt::IntersectClip);
    }
    ~TTargetScope() { m_p.restore(); }
    TTargetScope(const TTargetScope&) = delete;
    TTargetScope& operator=(const TTargetScope&) = delete;

private:
    QPainter& m_p;
};

} // namespace render
