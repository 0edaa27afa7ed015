/*
 * Runs a dialog through the injected closure when there is one, whose return value then stands in
 * for QDialog::exec's, and passes messages on to ShowMessageWnd.
 */
#include "widgets/pagepieces/dialoghost.h"

#include <utility>

#include <QDialog>
#include <QString>

#include "widgets/kit/messagewnd.h"

TProgramDialogHost::TProgramDialogHost(std::function<int(QDialog& dialog)> runner)
    : Runner(std::move(runner))
{
}

int TProgramDialogHost::ExecModal(QDialog& dialog)
{
    return Runner ? Runner(dialog) : dialog.exec();
}

int TProgramDialogHost::ShowMessage(const QString& text, const QString& caption, int kind)
{
    return ShowMessageWnd(text, caption, kind);
}
