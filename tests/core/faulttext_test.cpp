/*
 * Checks the text that tells a user where reading a file failed: ByteFaultText gives the byte and
 * field, and WithFaultPlace appends them to a message after a comma. A default fault adds nothing.
 */
#include "core/faulttext.h"

#include <gtest/gtest.h>

namespace {

using core::ByteError;
using core::ByteFault;

TEST(FaultText, NamesTheByteAndTheFieldAfterTheMessage)
{
    struct Case
    {
        ByteFault fault;
        const char* place;
        const char* message;
    };
    // The offset 4294967301 is 2^32 + 5, so a place cut to 32 bits would show as byte 5.
    const Case cases[] = {
        { {}, "", "Ошибка загрузки файлов исследования" },
        { { ByteError::Truncated, 0, "study file header" }, "байт 0, поле study file header",
            "Ошибка загрузки файлов исследования, байт 0, поле study file header" },
        { { ByteError::Invalid, 4294967301u, "frame 7" }, "байт 4294967301, поле frame 7",
            "Ошибка загрузки файлов исследования, байт 4294967301, поле frame 7" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::ByteFaultText(c.fault), c.place);
        EXPECT_EQ(core::WithFaultPlace("Ошибка загрузки файлов исследования", c.fault), c.message);
    }
    // The fault a reader records is the one named.
    const std::uint8_t bytes[] = { 1, 2, 3 };
    // Of the three bytes the first u16 takes 0 and 1; the second finds only byte 2, where its
    // fault is placed.
    core::ByteReader r(bytes);
    r.u16("version");
    r.u16("channels");
    EXPECT_EQ(core::ByteFaultText(r.fault()), "байт 2, поле channels");
}

} // namespace
