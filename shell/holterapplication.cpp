#include "shell/holterapplication.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <exception>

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

THolterApplication::THolterApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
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
