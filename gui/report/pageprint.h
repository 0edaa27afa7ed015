#pragma once

#include <cstdint>

class IProgress;
class QPrinter;

namespace gui {

class PageStore;
struct PrintHandOff;

// When the progress window of a print shows.
enum class PrintWindow : uint8_t
{
    Throughout, // the pages drawn, then the hand-off
    WhenSilent, // only once the print queue has not answered for the hand-off's bound
};

// How a print of prepared pages ended.
enum class PrintOutcome : uint8_t
{
    Printed, // every page drawn and the job handed to the printer
    Cancelled, // stopped by the user or the end of the session: nothing reached the printer
    Failed, // the printer could not be started or the job not handed over
};

struct PrintResult
{
    PrintOutcome Outcome = PrintOutcome::Printed;
    int PagesDrawn = 0; // the pages drawn whole before the print ended
};

// Draws prepared pages onto a printer that is already set up, one sheet each: a composite's
// pages or those of a prepared-report file.
//
// The job is written whole before anything of it leaves: a printer that writes a file writes it
// into a part file created beside it (exclusively, under a name of its own), through what was
// created, and renamed into place at the end only while that name is still the file created; a
// print queue (a printer without an output file) gets a spool file of the program's own, handed
// to the queue at the end, and no spool file means no print. So a print stopped part way leaves
// no file and sends no page.
//
// The spool is handed to the queue away from the window's thread, which goes on answering: a
// scheduler that does not answer within the hand-off's SilenceBound is said to in the progress
// window ("Принтер не отвечает"), opened then when it is not up; a cancel there, or the end of
// the session, gives the print up, and a job the scheduler takes after that is withdrawn.
//
// The pages are drawn away from the window's thread. With a progress (may be null), the window
// shows the pages drawn and is asked, several times a second, whether the user or the end of
// the session stops the print; a page read from a file then stops at its next painting command
// (PaintDeadline, as in the preview), a second at most since a single command weighs at most
// PageMaxDrawingWork, and the job is dropped. A print is no work that must finish before the
// session ends: it writes no study.
PrintResult PrintPageStore(const PageStore& pages, QPrinter& printer, IProgress* progress = nullptr,
    PrintWindow window = PrintWindow::Throughout);
PrintResult PrintPageStore(
    const PageStore& pages, QPrinter& printer, IProgress* progress, PrintWindow window, const PrintHandOff& handOff);

} // namespace gui
