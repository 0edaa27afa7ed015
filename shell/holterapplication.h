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

// Sets up an application object as the program runs it, before any window: the toolkit's Russian
// texts and the component fonts. It sets no display name: the window system appends that to every
// window's title, which named the program twice in the main window's title (that names it itself)
// and pushed the meaningful part out of narrow dialogs' titles.
void PrepareApplication(QApplication& application);

// From now on SIGTERM, SIGHUP and SIGINT end the application's event loops instead of the process,
// so that what the program keeps (its private temporary folder, its study lock) is cleared as at a
// normal end; false when the signals could not be taken over. The program's application object
// does this when it is made. What runs before the main loop hears it too: the progress of an open
// under way reads it as a cancel, a modal dialog up or shown afterwards is closed as by Отмена, and
// the program does not enter its main loop (TerminationRequested).
bool EndOnTerminationSignals(QCoreApplication& application);

// A termination signal has arrived: the program ends instead of entering (or staying in) its loop.
bool TerminationRequested();

// The program's application object, or null when another one runs (tests).
THolterApplication* HolterApplication();
