#pragma once

#include "widgets/kit/fixeddialog.h"

class QLabel;

// The window of a recorder exchange (initialise, receive, clear, set the clock, link set-up)
// while the exchange itself is not available in this build: it names the command and closes with
// 2, so that the command changes nothing. The receive command reads StudySaved after a result of
// 1, as it reads the receive window's flag.
class TRecorderStandInWnd : public TFixedDialog
{
public:
    TRecorderStandInWnd(const QString& caption, QWidget* parent = nullptr); // over the program's settings
    TRecorderStandInWnd(TAppSettings& settings, const QString& caption, QWidget* parent = nullptr);

    bool StudySaved = false; // the received study's files were saved
    QLabel* MessageLabel = nullptr;

    // The close box and Escape close with 2 as well.
    void reject() override { done(2); }
};
