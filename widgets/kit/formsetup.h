#pragma once

#include <QString>

class QDialog;
class TFontDefence;

// The frame every fixed-size dialog of the program shares: its caption, a dialog frame without
// resizing, and the forms' "MS Sans Serif" 11-pixel font (mapped to an installed face), kept
// readable on other screen resolutions by the returned font defence, which the dialog owns.
TFontDefence* SetUpFixedDialog(QDialog& dialog, const QString& title);
