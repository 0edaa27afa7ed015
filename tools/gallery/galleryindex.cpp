/*
 * Writes the HTML page that shows the gallery's pictures, walking the shots once and streaming
 * markup into a file that replaces the old index only on commit. A change of study between
 * neighbouring shots closes one grid and starts the next.
 */
#include "tools/gallery/galleryindex.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace gallery {

namespace {

QString KindText(ShotKind kind)
{
    // There is no default case, so a compiler with switch warnings can point out an enumerator
    // added without a caption.
    switch (kind) {
    case ShotKind::Page:
        return QStringLiteral("страница");
    case ShotKind::Dialog:
        return QStringLiteral("окно");
    case ShotKind::Message:
        return QStringLiteral("сообщение");
    case ShotKind::Report:
        return QStringLiteral("отчет");
    }
    return {};
}

} // namespace

bool WriteIndex(const QString& folder, const std::vector<Shot>& shots)
{
    // QSaveFile writes to a temporary file, so an early return or a failed write leaves an earlier
    // index.html as it was.
    QSaveFile file(folder + QStringLiteral("/index.html"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out << "<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\"><title>holter gallery</title>\n"
           "<style>body{font-family:sans-serif;margin:1em}"
           ".grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(360px,1fr));gap:12px}"
           "figure{margin:0;border:1px solid #ccc;padding:4px}figure img{width:100%;height:auto}"
           "figcaption{font-size:13px}.blank{border:3px solid #d00}.kind{color:#777}</style>\n"
           "</head><body>\n<h1>holter gallery</h1>\n";
    QString study;
    bool open = false;
    for (const Shot& shot : shots) {
        // Shots are not sorted: A, A, B gives two sections, but A, B, A gives three. The flag
        // makes the first shot open a section even if its study name is empty.
        if (!open || shot.Study != study) {
            if (open)
                out << "</div>\n";
            study = shot.Study;
            out << "<h2>" << study.toHtmlEscaped() << "</h2>\n<div class=\"grid\">\n";
            open = true;
        }
        // Inside the loop this name hides the output file. Escaping covers quotes too, which keeps
        // the value within its attributes.
        const QString file = shot.File.toHtmlEscaped();
        out << "<figure" << (shot.Blank ? " class=\"blank\"" : "") << "><a href=\"" << file << "\"><img src=\"" << file
            << "\" loading=\"lazy\" alt=\"" << shot.Name.toHtmlEscaped() << "\"></a><figcaption>"
            << shot.Name.toHtmlEscaped() << " <span class=\"kind\">(" << KindText(shot.Kind) << ", "
            << study.toHtmlEscaped() << ")</span>" << (shot.Blank ? " <b>пусто</b>" : "");
        for (const QString& clipped : shot.Clipped)
            out << "<br><b>обрезано:</b> " << clipped.toHtmlEscaped();
        out << "</figcaption></figure>\n";
    }
    if (open)
        out << "</div>\n";
    out << "</body></html>\n";
    // The stream buffers its text, so it must be flushed before the commit or the end of the page
    // would be lost. After a stream error the commit is not reached.
    out.flush();
    return out.status() == QTextStream::Ok && file.commit();
}

} // namespace gallery
