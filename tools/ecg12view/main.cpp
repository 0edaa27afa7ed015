// ecg12view: opens the 12-lead view of the lead-conversion library (libsplicor.so in the program's
// library folder, loaded as the program loads it) on a recording with a position and a lead choice,
// and prints what the view answers. Steps given with --do run once the window is up, so that the
// view can be tried on a machine without a display (QT_QPA_PLATFORM=offscreen).

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "formats/plugindata.h"
#include "formats/studyfileprefix.h"
#include "outside/splicor/splicor.h"
#include "core/dynlib.h"

namespace {

// The steps and key names listed here are those doStep and keyNamed accept, so a new one has to be
// added in both places.
const char* const kUsage
    = "usage: ecg12view [options] <signal.ecg>\n"
      "  --position <n>   the program's position: a sample at 250 per second (default 0)\n"
      "  --mask <n>       the study's lead choice, decimal or 0x... (default 0: none made yet)\n"
      "  --kind <n>       the study-kind bits, decimal or 0x...: 0x1000 EASI, 0x2000 restored leads\n"
      "  --do <step>      a step done in the window once it is up, in the order given; steps:\n"
      "                     check:<lead>   click the lead's box (I, II, ..., V6 or Отв. n)\n"
      "                     key:<name>     a key on the strips: Left, Right, PageUp, PageDown, Home, End\n"
      "                     size:<w>x<h>   give the window that size in pixels\n"
      "                     shot:<file>    save the window as a PNG picture\n"
      "                     ok, cancel     close the window\n"
      "Prints what the window says after each step, then the view's answer.\n";

// Reads the whole text as one number and writes the value only on success: "0x1000" gives 4096,
// "-5" gives -5. The prefix is cut off by hand because from_chars does not accept it.
bool parseNumber(std::string_view text, std::int32_t& value)
{
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    const bool negative = base == 10 && text.starts_with('-');
    if (negative)
        text.remove_prefix(1);
    std::int64_t n = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), n, base);
    // The limit applies to the magnitude before the sign is put back, so -2147483648 is refused,
    // and so is 0x80000000.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || text.empty() || n > INT32_MAX)
        return false;
    value = static_cast<std::int32_t>(negative ? -n : n);
    return true;
}

// The recording's start from its prefix, as the program hands the study's start to the view.
TPluginTime startOf(const std::string& path)
{
    // Stays all zero when the file cannot be opened, is shorter than the prefix, or holds a date
    // or time that does not parse.
    TPluginTime time {};
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(formats::StudyFilePrefixSize);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return time;
    const auto prefix = formats::TStudyFilePrefix::FromBytes(bytes);
    unsigned day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    // Both texts must yield their three numbers before any field is set, so the start is never
    // half filled.
    if (std::sscanf(prefix.Text(formats::prefixfield::StartDate).c_str(), "%u.%u.%u", &day, &month, &year) == 3
        && std::sscanf(prefix.Text(formats::prefixfield::StartTime).c_str(), "%u:%u:%u", &hour, &minute, &second)
            == 3) {
        time.Year = static_cast<std::uint16_t>(year);
        time.Month = static_cast<std::uint16_t>(month);
        time.Day = static_cast<std::uint16_t>(day);
        time.Hour = static_cast<std::uint16_t>(hour);
        time.Minute = static_cast<std::uint16_t>(minute);
        time.Second = static_cast<std::uint16_t>(second);
    }
    return time;
}

// Names match exactly, case included; 0 means an unknown name, which doStep turns into a failed
// step.
int keyNamed(const QString& name)
{
    const std::pair<const char*, int> keys[]
        = { { "Left", Qt::Key_Left }, { "Right", Qt::Key_Right }, { "PageUp", Qt::Key_PageUp },
              { "PageDown", Qt::Key_PageDown }, { "Home", Qt::Key_Home }, { "End", Qt::Key_End } };
    for (const auto& [text, key] : keys)
        if (name == QLatin1String(text))
            return key;
    return 0;
}

// What the window's own line says: its labels but the leads' names.
QString windowLine(QWidget& window)
{
    QStringList parts;
    // Only labels placed directly in the window are read; those nested inside other widgets are
    // left out.
    for (const QLabel* label : window.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        parts << label->text();
    return parts.join(QStringLiteral(" | "));
}

// One step; false when it cannot be done.
bool doStep(QWidget& window, const QString& step)
{
    // Takes everything after the first colon, so a file name may contain colons itself:
    // "shot:a:b.png" gives "a:b.png".
    const QString argument = step.section(QLatin1Char(':'), 1);
    if (step.startsWith(QLatin1String("check:"))) {
        for (QCheckBox* box : window.findChildren<QCheckBox*>())
            if (box->text() == argument) {
                // The state is printed after the click, so it shows what the box ended up as, not
                // what was asked for.
                box->click();
                std::printf("%s: %s\n", qPrintable(argument), box->isChecked() ? "checked" : "not checked");
                return true;
            }
        return false;
    }
    if (step.startsWith(QLatin1String("key:"))) {
        const int key = keyNamed(argument);
        // The key goes to the widget that has the focus, as a real key press would, or to the
        // window itself when none has it.
        QWidget* target = window.focusWidget() != nullptr ? window.focusWidget() : &window;
        if (key == 0)
            return false;
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        // sendEvent delivers before it returns, which is why the event can live on the stack.
        QApplication::sendEvent(target, &down);
        return true;
    }
    if (step.startsWith(QLatin1String("size:"))) {
        const int width = argument.section(QLatin1Char('x'), 0, 0).toInt();
        // toInt gives 0 for text that is not a number, so the test below also catches malformed
        // sizes: "800x600x2" leaves "600x2" as the height and is refused.
        const int height = argument.section(QLatin1Char('x'), 1).toInt();
        if (width <= 0 || height <= 0)
            return false;
        window.resize(width, height);
        // Lets pending layout and paint events run, so that the next step or picture meets the
        // window at its new size.
        QApplication::processEvents();
        return true;
    }
    if (step.startsWith(QLatin1String("shot:"))) {
        const bool saved = window.grab().save(argument);
        std::printf("picture %s: %s\n", qPrintable(argument), saved ? "saved" : "not saved");
        return saved;
    }
    if (step == QLatin1String("ok") || step == QLatin1String("cancel")) {
        const QString title = step == QLatin1String("ok") ? QStringLiteral("Ok") : QStringLiteral("Отмена");
        for (QPushButton* button : window.findChildren<QPushButton*>())
            if (button->text() == title) {
                // Clicking a disabled button does nothing, so without this test the step would be
                // reported as done.
                if (!button->isEnabled())
                    return false;
                button->click();
                return true;
            }
    }
    return false;
}

} // namespace

// Returns 2 for wrong arguments, 1 when the library cannot be used or a step fails, and 0
// otherwise; the view's own answer is printed but does not affect the code.
int main(int argc, char** argv)
{
    std::int32_t position = 0, mask = 0, kind = 0;
    std::string path;
    QStringList steps;
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        // An option given last, without its value, falls through to the usage branch because it
        // starts with a dash.
        const bool hasValue = i + 1 < args.size();
        if ((arg == QLatin1String("--position") || arg == QLatin1String("--mask") || arg == QLatin1String("--kind"))
            && hasValue) {
            std::int32_t& target = arg == QLatin1String("--position") ? position
                : arg == QLatin1String("--mask")                      ? mask
                                                                      : kind;
            // The index moves on to the value here, so the message below names the value and not
            // the option. A negative number is taken as a value too, since it never reaches the
            // dash test.
            if (!parseNumber(args[++i].toStdString(), target)) {
                std::fprintf(stderr, "ecg12view: %s: not a number\n", qPrintable(args[i]));
                return 2;
            }
        } else if (arg == QLatin1String("--do") && hasValue) {
            steps << args[++i];
        } else if (arg.startsWith(QLatin1String("-")) || !path.empty()) {
            std::fputs(kUsage, arg == QLatin1String("--help") ? stdout : stderr);
            return arg == QLatin1String("--help") ? 0 : 2;
        } else {
            path = arg.toStdString();
        }
    }
    if (path.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    QApplication app(argc, argv);
    core::DynLib library;
    const std::string file = core::ProgramLibraryFolder() + "/libsplicor.so";
    // A library that does not open and one without the entry both end as a null pointer, and share
    // one message.
    const auto entry = library.Open(file) ? library.Function<TEcgViewEntry>("_EcgView") : nullptr;
    if (entry == nullptr) {
        std::fprintf(stderr, "ecg12view: no _EcgView in %s %s\n", file.c_str(), library.ErrorText().c_str());
        return 1;
    }

    TPluginData data {};
    data.Position = position;
    data.StudyKind = kind;
    data.Start = startOf(path);
    bool failed = false;
    if (!steps.isEmpty()) {
        // The steps run from the view's own event loop, once its window is the modal one.
        auto* timer = new QTimer(&app);
        timer->setInterval(20);
        // The timer is captured by value because its local pointer is gone once this block ends,
        // while the timer fires later; the steps and the failure flag are main's own locals and
        // are shared by reference. Ticks that come before a modal window exists just wait for the
        // next one.
        QObject::connect(timer, &QTimer::timeout, [&, timer] {
            QWidget* window = QApplication::activeModalWidget();
            if (window == nullptr)
                return;
            // Stopped before the first step, because a step may process events and a further tick
            // would then start the list again from inside itself.
            timer->stop();
            std::printf("window: %s\n", qPrintable(window->windowTitle()));
            std::printf("  %s\n", qPrintable(windowLine(*window)));
            for (const QString& step : steps) {
                if (!doStep(*window, step)) {
                    std::fprintf(stderr, "ecg12view: step %s cannot be done\n", qPrintable(step));
                    failed = true;
                    // The window is touched only if it is still the modal one, since the failed
                    // step may have closed it. Closing it ends the wait in the view's call, so
                    // main can go on to report the failure.
                    if (QApplication::activeModalWidget() == window)
                        window->close();
                    return;
                }
                // Once the window has closed, the steps left over are dropped and its pointer is
                // not used again.
                if (QApplication::activeModalWidget() != window)
                    return; // closed
                std::printf("  after %s: %s\n", qPrintable(step), qPrintable(windowLine(*window)));
            }
        });
        timer->start();
    }

    // The view gets the mask by address and may change it, so the value passed in is kept to tell
    // whether it did.
    const std::int32_t maskIn = mask;
    const std::uint8_t answer = entry(nullptr, &data, path.c_str(), &mask);
    // Bit j: the j-th of I, II, III, aVR, aVL, aVF, V1..V6, or the recording's lead j + 1.
    const char* const standard[] = { "I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6" };
    std::string bits;
    // A mask of 0x041 has bits 0 and 6 set and prints as "I/1, V1/7". Bits above the twelfth show
    // only in the hexadecimal figure.
    for (int j = 0; j < 12; ++j)
        if ((mask & (1 << j)) != 0)
            bits += (bits.empty() ? "" : ", ") + std::string(standard[j]) + "/" + std::to_string(j + 1);
    std::printf("answer %d, lead choice 0x%03x [%s]%s, position %d%s\n", answer, static_cast<unsigned>(mask),
        bits.c_str(), mask != maskIn ? " (changed)" : "", data.Position, data.Position != position ? " (moved)" : "");
    return failed ? 1 : 0;
}
