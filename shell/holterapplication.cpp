#include "shell/holterapplication.h"

#include <exception>

#include <QDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QTranslator>

#include "core/termsignal.h"

#include "dialogs/common/progresswnd.h"
#include "widgets/controls/fontdefence.h"

bool InstallToolkitTranslation(QCoreApplication& application)
{
    auto* translator = new QTranslator(&application);
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void PrepareApplication(QApplication& application)
{
    InstallToolkitTranslation(application);
    InstallComponentFontSubstitutes();
}

namespace {

// A modal dialog up after the program was asked to end is closed as by its Отмена: before the
// main loop runs (an open given on the command line), ending the event loops does not reach the
// dialog's own.
void closeModalDialog(QObject* object)
{
    auto* dialog = qobject_cast<QDialog*>(object);
    // The progress of work that finishes before the program ends (a save, an export) stays up
    // with it.
    if (qobject_cast<TProgressWnd*>(object) != nullptr && !core::TerminationStopsWork())
        return;
    if (dialog != nullptr && dialog->isWindow() && dialog->isModal())
        QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
}

} // namespace

bool EndOnTerminationSignals(QCoreApplication& application)
{
    const int fd = core::InstallTerminationPipe();
    if (fd < 0)
        return false;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [fd] {
        core::DrainTerminationPipe(fd);
        // Every event loop ends, a modal dialog's too; main() then returns and clears up as after
        // the last window closed, without the save question nobody is there to answer.
        QCoreApplication::exit(0);
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible())
                    closeModalDialog(window);
    });
    return true;
}

bool TerminationRequested()
{
    return core::TerminationRequested();
}

THolterApplication::THolterApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    EndOnTerminationSignals(*this);
}

bool THolterApplication::notify(QObject* receiver, QEvent* event)
{
    // A box or dialog that opens once the program is asked to end would wait for an answer that
    // nobody gives.
    if (event->type() == QEvent::Show && core::TerminationRequested())
        closeModalDialog(receiver);
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        FatalError();
    }
    return false;
}

void THolterApplication::FatalError()
{
    if (m_fatal)
        return;
    m_fatal = true;
    try {
        if (OnFatalError)
            OnFatalError();
    } catch (...) {
    }
    QCoreApplication::exit(0);
}

THolterApplication* HolterApplication()
{
    return qobject_cast<THolterApplication*>(QCoreApplication::instance());
}
