#pragma once

#include <functional>

#include <QApplication>

// The program's application object. Exceptions must not pass through Qt's event loop, so every
// event is delivered inside a guard: an exception out of a handler is caught here, reported once
// through OnFatalError, and the program's event loops end (main() then returns 0). After that the
// main window does not ask its close question again.
class THolterApplication : public QApplication
{
    Q_OBJECT

public:
    THolterApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Handles an error that reached the entry; the first call runs OnFatalError and ends the event
    // loops, later ones do nothing.
    void FatalError();
    bool FatalErrorHandled() const { return m_fatal; }

    std::function<void()> OnFatalError;

private:
    bool m_fatal = false;
};

// Loads the toolkit's own Russian texts (file and folder choosers, standard buttons) into the
// application; false when the translation is not installed (the texts then stay English).
bool InstallToolkitTranslation(QCoreApplication& application);

// From now on SIGTERM and SIGHUP end the application's event loops instead of the process, so
// that what the program keeps (its private temporary folder, its study lock) is cleared as at a
// normal end; false when the signals could not be taken over. The program's application object
// does this when it is made.
bool EndOnTerminationSignals(QCoreApplication& application);

// The program's application object, or null when another one runs (tests).
THolterApplication* HolterApplication();
