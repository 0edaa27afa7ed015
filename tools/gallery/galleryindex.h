#pragma once

#include <vector>

#include <QString>

namespace gallery {

// What one picture of the gallery shows.
enum class ShotKind
{
    Page, // the main window with one of its pages active
    Dialog, // a dialog or window a menu command opens
    Message, // a message box a menu command shows
    Report // a page of a report form's preview
};

struct Shot
{
    QString Study; // the study it shows, as the index names it
    QString Name; // what it shows
    QString File; // the PNG, relative to the gallery's folder
    ShotKind Kind = ShotKind::Page;
    bool Checked = false; // must show content: a page or report form with the study's data
    bool Blank = false; // the check found nothing drawn
    std::vector<QString> Clipped; // the texts its window cuts and its other faults, described
};

// The index page "<folder>/index.html": one section per study in the order the shots came, the
// pictures in a grid with their names; blank ones marked, cut texts named. False when it cannot be written.
bool WriteIndex(const QString& folder, const std::vector<Shot>& shots);

} // namespace gallery
