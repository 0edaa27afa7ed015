/*
 * Fills one menu action from the help files found in a folder. FillHelpMenu first undoes an
 * earlier filling, then either binds the action itself to a single file or hangs a submenu on it.
 * The path travels in the action's data and is read when the action is triggered. A property on
 * the action marks a connected handler, so ClearHelpMenu knows whether there is one to disconnect.
 */
#include "widgets/kit/helpmenu.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

#include "core/dynlib.h"

namespace {

const char* const kOpenConnection = "holterHelpOpen";

QStringList filesWithExtension(const QDir& dir, const QString& extension)
{
    QStringList found;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : entries) {
        // The suffix is what follows the last dot, so "guide.v2.CHM" matches "chm".
        if (info.suffix().compare(extension, Qt::CaseInsensitive) == 0)
            found << info.absoluteFilePath();
    }
    return found;
}

void connectOpen(QAction* action, const HelpFileOpener& open)
{
    QObject::connect(action, &QAction::triggered, action, [action, open]() {
        const QString path = action->data().toString();
        if (!path.isEmpty())
            open(path);
    });
    action->setProperty(kOpenConnection, true);
}

} // namespace

QStringList FindHelpFiles(const QString& folder)
{
    const QDir dir(folder);
    return filesWithExtension(dir, "chm") + filesWithExtension(dir, "pdf");
}

QString HelpFileCaption(const QString& path)
{
    QString caption = QFileInfo(path).completeBaseName();
    caption.replace('_', ' ');
    caption = caption.trimmed();
    if (caption.startsWith('+')) {
        // Only one plus goes: "++A" becomes "+A".
        caption[0] = ' ';
        caption = caption.trimmed();
    }
    return caption;
}

bool OpenHelpFile(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void FillHelpMenu(QAction* item, const QString& folder, HelpFileOpener open)
{
    if (item == nullptr)
        return;
    ClearHelpMenu(item);
    if (!open)
        open = [](const QString& path) { OpenHelpFile(path); };
    const QStringList files = FindHelpFiles(folder.isEmpty() ? QString::fromStdString(core::ProgramFolder()) : folder);
    item->setEnabled(!files.isEmpty());
    if (files.size() == 1) {
        item->setData(files.constFirst());
        connectOpen(item, open);
        return;
    }
    if (files.size() < 2)
        return;
    // setMenu takes no ownership: the menu belongs to the item's parent, if that is a widget,
    // until ClearHelpMenu deletes it.
    auto* menu = new QMenu(qobject_cast<QWidget*>(item->parent()));
    for (const QString& file : files) {
        QAction* sub = menu->addAction(HelpFileCaption(file));
        sub->setStatusTip(item->statusTip());
        sub->setToolTip(item->toolTip());
        sub->setData(file);
        connectOpen(sub, open);
    }
    item->setMenu(menu);
}

void ClearHelpMenu(QAction* item)
{
    if (item == nullptr)
        return;
    if (QMenu* menu = item->menu()) {
        item->setMenu(nullptr);
        delete menu; // with its items
    }
    if (item->property(kOpenConnection).toBool()) {
        // Drops the triggered connections whose receiver is the item itself, as connectOpen makes
        // them; handlers with other receivers stay.
        QObject::disconnect(item, &QAction::triggered, item, nullptr);
        item->setProperty(kOpenConnection, QVariant());
    }
    item->setData(QVariant());
}
