#include "shell/holterapplication.h"

#include <exception>

#include <QLibraryInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QTranslator>

#include "core/termsignal.h"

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
    });
    return true;
}

THolterApplication::THolterApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    EndOnTerminationSignals(*this);
}

bool THolterApplication::notify(QObject* receiver, QEvent* event)
{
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
