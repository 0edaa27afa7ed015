#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QSize>
#include <QString>

#include "shell/appmainwnd.h"
#include "tools/gallery/galleryindex.h"

namespace gallery {

// The studies the gallery shows, in its order.
// "recorder" is no study but the recorder windows over an emulated recorder.
inline const std::vector<std::string> kStudies = { "synthetic", "eightlead", "mitdb100", "pressure", "none", "recorder" };

// `gallery [--out DIR] [--duration N[h|m|s]] [--study NAME ...] [--check]`.
struct GalleryCommand
{
    QString Out = QStringLiteral("build/gallery");
    std::int64_t Seconds = 24 * 3600; // the synthetic study's length
    std::vector<std::string> Studies = kStudies;
    bool Check = false; // end with 1 when a checked page or report form came out blank
    std::string TestData; // the recordings' folder when HOLTER_TESTDATA names none
    QString Work; // scratch folder of the run (signal files, data folder); made and removed by the caller
};

std::string GalleryUsage();

// Writes the offscreen platform's configuration of one screen of `size` pixels at 96 dpi.
bool WriteOffscreenScreen(const QString& fileName, QSize size);
// -1 when the tool goes on; else the status to end with: 0 after the usage (--help, -h), 2 after
// a message on a bad argument (in `message`).
int ParseGalleryCommand(int argc, char** argv, GalleryCommand& out, std::string& message);

using PageMaker = TAppMainWnd::TPageFactory;
// The pages the program builds, over the window's page context.
PageMaker ProgramPages();

struct GalleryResult
{
    std::vector<Shot> Shots;
    std::vector<Shot> Blank; // checked shots that came out blank
    std::vector<std::string> Notes; // studies left out and why
    bool IndexWritten = false;
    std::vector<QString> StandIns; // pages the program did not build (the empty base in their place)
    std::vector<Shot> Clipped; // shots whose window cuts some of its texts or has another fault
};

// Makes the program's study object and main window (the process's application object and
// globals must exist), opens each study of the command in turn, pictures it into the command's
// folder and writes the index. `pages` is the page factory of the window.
// How the tool ends: 1 when the index could not be written; with --check also when a study was
// left out, nothing was checked, a checked picture came out blank, a window cut some of its texts
// or had another fault named (a form printing its heading alone while the study holds its list, a
// window still changing after the settling ran out ...) or a page was not built; else 0.
int GalleryExitStatus(const GalleryCommand& command, const GalleryResult& result);

GalleryResult RunGallery(const GalleryCommand& command, const PageMaker& pages = ProgramPages());

} // namespace gallery
