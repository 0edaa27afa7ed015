/*
 * Runs a callback on each resize of a widget through an event filter, so the widget needs no
 * subclass.
 */
#include "widgets/pagepieces/resizehook.h"

#include <QEvent>
#include <QWidget>

namespace {

class TResizeHook : public QObject
{
public:
    TResizeHook(QWidget* widget, std::function<void()> arrange)
        : QObject(widget)
        , m_arrange(std::move(arrange))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The event is still passed on, so the widget handles its resize as usual.
        if (event->type() == QEvent::Resize)
            m_arrange();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_arrange;
};

} // namespace

void ArrangeOnResize(QWidget* widget, std::function<void()> arrange)
{
    // Not a leak: the hook's parent is the widget, which deletes it.
    new TResizeHook(widget, std::move(arrange));
}
