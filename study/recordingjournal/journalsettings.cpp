/*
 * Holds the replaceable source of the journal's default settings; each request calls the installed
 * source or, when none is set, returns the built-in values.
 */
#include "study/recordingjournal/journalsettings.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/bytes.h"
#include "core/codepage.h"

namespace {

JournalSettingsSource& source()
{
    // Created on first use, so it is ready even for a journal constructed during static
    // initialisation.
    static JournalSettingsSource s;
    return s;
}

} // namespace

TProfileRef BuiltInProfileRef()
{
    std::vector<std::uint8_t> bytes;
    core::ByteWriter w(bytes);
    // 30 + 2 + 12 + 4 bytes fill the 48-byte array exactly; a longer header would make the copy
    // below run past its end.
    w.text(core::Utf8ToCp1251("Стандартный"), 30);
    w.u8(3);
    w.u8(4);
    w.i32(180);
    w.i32(8);
    w.i32(300);
    w.u8(0);
    w.u8(0);
    w.u8(0);
    w.u8(1);
    TProfileRef ref {};
    std::copy(bytes.begin(), bytes.end(), ref.begin());
    return ref;
}

void SetJournalSettingsSource(JournalSettingsSource s)
{
    source() = std::move(s);
}

TJournalSettings CurrentJournalSettings()
{
    const JournalSettingsSource& s = source();
    return s ? s() : TJournalSettings {};
}
