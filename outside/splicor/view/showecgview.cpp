#include "outside/splicor/view/showecgview.h"

#include <QApplication>
#include <QDate>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTime>

#include "outside/splicor/ecgviewmodel.h"
#include "outside/splicor/view/ecgviewwnd.h"

namespace splicor {

namespace {

QDateTime startOf(const TPluginTime& time)
{
    const QDate date(time.Year, time.Month, time.Day);
    const QTime clock(time.Hour, time.Minute, time.Second, time.Milliseconds);
    return time.Year != 0 && date.isValid() && clock.isValid() ? QDateTime(date, clock) : QDateTime();
}

// Set while a view is open: the view runs its own event loop, from which the program could be
// asked for another one.
bool g_viewOpen = false;

struct TOpenView
{
    TOpenView() { g_viewOpen = true; }
    ~TOpenView() { g_viewOpen = false; }
    TOpenView(const TOpenView&) = delete;
    TOpenView& operator=(const TOpenView&) = delete;
};

} // namespace

std::uint8_t ShowEcgView(TPluginData* data, const char* signalPath, std::int32_t* leadChoice, QWidget* parent)
{
    if (data == nullptr || signalPath == nullptr || leadChoice == nullptr || g_viewOpen)
        return 0;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return 0;
    if (parent == nullptr)
        parent = QApplication::activeWindow();

    TEcgViewModel model;
    if (model.Open(signalPath, TEcgViewModel::FlagsOfStudyKind(data->StudyKind)) != SplicorOk) {
        QMessageBox::warning(parent, QStringLiteral("Просмотр ЭКГ"),
            QStringLiteral("Не удалось прочитать запись ЭКГ\n%1").arg(QString::fromUtf8(signalPath)));
        return 0;
    }
    model.SetMask(*leadChoice);
    model.SetPosition(data->Position);

    int result = QDialog::Rejected;
    {
        const TOpenView open;
        // The parent may take the window with it while the view's loop runs.
        QPointer<TEcgViewWnd> window = new TEcgViewWnd(model, startOf(data->Start), parent);
        result = window->exec();
        delete window.data();
    }
    if (result != QDialog::Accepted)
        return 0;
    *leadChoice = model.Mask();
    data->Position = model.Position();
    return 1;
}

} // namespace splicor
