#include "shell/holterapplication.h"

#include <exception>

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
