/*
 * Prepares a dialog before it is shown, since setWindowFlags hides a visible widget; the font
 * substitutes are installed before the font is chosen.
 */
#include "widgets/kit/formsetup.h"

#include <QDialog>
#include <QFont>

#include "widgets/controls/fontdefence.h"

TFontDefence* SetUpFixedDialog(QDialog& dialog, const QString& title)
{
    dialog.setWindowTitle(title);
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    InstallComponentFontSubstitutes();
    QFont formFont(QStringLiteral("MS Sans Serif"));
    formFont.setPixelSize(11);
    dialog.setFont(formFont);
    auto* defence = new TFontDefence(&dialog);
    return defence;
}
