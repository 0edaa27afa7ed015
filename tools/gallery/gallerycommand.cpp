/*
 * Turns the gallery tool's command line into a GalleryCommand, writes the one-screen configuration
 * for Qt's offscreen platform, and reduces a finished run to a process exit status. The parser
 * returns -1 to go on or a final status with a message, so a caller tests that value before using
 * the command. The exit status is judged against the same command, whose Check flag decides
 * whether anything beyond a written index counts. No state is kept between calls.
 */
#include "tools/gallery/gallerycommand.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include <QFile>

namespace gallery {

// One text serves --help and is appended to each argument error. The study names and defaults in
// it are typed by hand, while the parser reads kStudies and the GalleryCommand initialisers, so a
// change there has to be repeated here.
std::string GalleryUsage()
{
    return "usage: gallery [--out DIR] [--duration N[h|m|s]] [--study NAME ...] [--check]\n"
           "Renders the program offscreen at 1366 x 768 on each study: every upper and lower page (a\n"
           "beat, an event and an episode selected) with each of its sub-pages, every upper page\n"
           "again with its pane expanded over the window, every dialog and window its menu\n"
           "commands open\n"
           "(default state, answered Отмена), and the preview of each report form (pages 1 and 2,\n"
           "and any later page the check finds at fault),\n"
           "as PNG files with an index.html that shows them in a grid by study.\n"
           "  --out DIR        where the pictures and index.html go (default build/gallery)\n"
           "  --duration N     length of the synthetic study (default 24h; a bare number is seconds,\n"
           "                   at least 600 for every kind of event)\n"
           "  --study NAME     only these studies (may be given more than once):\n"
           "                     synthetic  a synthetic three-lead day (fixed seed) with paced beats,\n"
           "                                atrial fibrillation, ventricular runs and an ST episode,\n"
           "                                analysed by the program's analysis run\n"
           "                     eightlead  ten minutes of that heart as an eight-lead recorder gives it,\n"
           "                                converted by the lead-conversion library as the program\n"
           "                                opens it, analysed; its 12-lead view pictured too\n"
           "                     mitdb100   MIT-BIH record 100 with its reference beats, from\n"
           "                                HOLTER_TESTDATA or ../shared/testdata beside the checkout\n"
           "                     pressure   a blood-pressure-only study built in code\n"
           "                     none       no study open\n"
           "                     recorder   the recorder windows (initialise, receive, clear memory, set\n"
           "                                time, link order, oximeter segments, extra signals, patient\n"
           "                                look-up) over an emulated recorder, no study open\n"
           "  --check          exit 1 when a page, sub-page or report form page renders blank (a\n"
           "                   form of a list the study holds empty: anything but its heading),\n"
           "                   when a form prints its heading alone while the study holds its\n"
           "                   list, when the episodes, fragments, rhythmogram sites, ST or QT\n"
           "                   episodes form prints another number of items than the study\n"
           "                   holds, when the rhythmogram of a study with beats shows a beat\n"
           "                   in fewer than half of its columns with beats in view, when a\n"
           "                   window cuts one of its texts or draws one shortened\n"
           "                   (but the short forms the program means), when a window is still\n"
           "                   changing after 10 s, when a text printed on any report page does\n"
           "                   not fit where it prints, or when a quantum form prints a value\n"
           "                   beside \"Нет кванта\"\n";
}

namespace {

// Accepts a whole number with an optional h, m or s, from 1 second up to 48 hours. On failure
// `seconds` keeps its old value. "90m" gives unit 60 and n 90, hence 5400.
bool ParseSeconds(std::string_view text, std::int64_t& seconds)
{
    std::int64_t unit = 1;
    if (!text.empty() && (text.back() == 'h' || text.back() == 'm' || text.back() == 's')) {
        unit = text.back() == 'h' ? 3600 : text.back() == 'm' ? 60 : 1;
        text.remove_suffix(1);
    }
    std::int64_t n = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be consumed, so "10x" and "1h30m" fail, as does a lone "h", which leaves
    // no digits. The limit is divided by the unit (48 for h, 2880 for m, 172800 for s) so that n
    // is bounded before the multiplication and cannot overflow it.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || n < 1 || n > 48 * 3600 / unit)
        return false;
    seconds = n * unit;
    return true;
}

} // namespace

// Fields of `out` are set as their options are met, so after a status of 2 it may hold part of the
// command. Arguments are taken left to right: a bad one before --help ends with 2, and one after
// it is not looked at.
int ParseGalleryCommand(int argc, char** argv, GalleryCommand& out, std::string& message)
{
    std::vector<std::string> studies;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option that needs a value but stands last fails its branch and falls through to the
        // bad-argument message. A value is taken as it stands, even when it begins with dashes.
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            message = GalleryUsage();
            return 0;
        }
        if (arg == "--check") {
            out.Check = true;
        } else if (arg == "--out" && hasValue) {
            out.Out = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--duration" && hasValue) {
            // The increment steps over the value, so argv[i] in the message below is the rejected
            // duration and not the option.
            if (!ParseSeconds(argv[++i], out.Seconds)) {
                message = "gallery: bad duration: " + std::string(argv[i]) + "\n" + GalleryUsage();
                return 2;
            }
        } else if (arg == "--study" && hasValue) {
            const std::string name = argv[++i];
            if (std::find(kStudies.begin(), kStudies.end(), name) == kStudies.end()) {
                message = "gallery: unknown study: " + name + "\n" + GalleryUsage();
                return 2;
            }
            studies.push_back(name);
        } else {
            message = "gallery: bad argument: " + std::string(arg) + "\n" + GalleryUsage();
            return 2;
        }
    }
    if (!studies.empty()) {
        // The gallery's own order, whatever order they were named in.
        std::vector<std::string> ordered;
        // Walking kStudies also folds repeats: none, synthetic, none becomes synthetic, none. With
        // no --study at all this block is skipped and the preset list stays.
        for (const std::string& name : kStudies)
            if (std::find(studies.begin(), studies.end(), name) != studies.end())
                ordered.push_back(name);
        out.Studies = ordered;
    }
    return -1;
}

bool WriteOffscreenScreen(const QString& fileName, QSize size)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The chained arg calls fill the lowest-numbered marker first, so width goes to %1 and height
    // to %2. The JSON itself must stay free of other percent-digit sequences.
    const QByteArray text = QStringLiteral(
        R"({"screens": [{"name": "gallery", "x": 0, "y": 0, "width": %1, "height": %2, "logicalDpi": 96, )"
        R"("logicalBaseDpi": 96, "dpr": 1}]})")
                                .arg(size.width())
                                .arg(size.height())
                                .toUtf8();
    return file.write(text) == text.size();
}

int GalleryExitStatus(const GalleryCommand& command, const GalleryResult& result)
{
    // A missing index fails the run even without --check.
    if (!result.IndexWritten)
        return 1;
    if (!command.Check)
        return 0;
    // Requires at least one picture whose content was measured; otherwise a run that judged
    // nothing would pass. With --check and only the recorder study the status is 1, because those
    // windows are kept without a content measure.
    const bool anyChecked
        = std::any_of(result.Shots.begin(), result.Shots.end(), [](const Shot& shot) { return shot.Checked; });
    return result.Blank.empty() && result.Clipped.empty() && result.Notes.empty() && result.StandIns.empty()
            && anyChecked
        ? 0
        : 1;
}

} // namespace gallery
