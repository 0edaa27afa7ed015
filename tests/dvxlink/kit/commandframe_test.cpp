/*
 * Checks the framing of USB commands and replies against bytes worked out by hand: the layout of a
 * built frame, the reply word and length derived from an answer size, and the CRC-guarded
 * extraction of an answer.
 */
#include "dvxlink/kit/commandframe.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/kit/checksums.h"
#include "core/recordfields.h"

using namespace DVX;

TEST(UsbFrame, LayoutLengthsAndReplyWords)
{
    const auto empty = BuildCommandFrame(0x153A, nullptr, 0);
    ASSERT_EQ(empty.size(), 8u);
    EXPECT_EQ(empty[0], 2);
    EXPECT_EQ(empty[1], 0);
    EXPECT_EQ(empty[2], 0x3A);
    EXPECT_EQ(empty[3], 0x15);
    EXPECT_EQ(FrameCrc(empty), Crc32(std::span(empty.data(), 4)));

    const std::uint8_t params[3] = { 1, 2, 3 };
    const auto three = BuildCommandFrame(0x0020, params, 3);
    // The leading word counts the two command bytes plus the parameters, here 2 + 3 = 5; the word
    // itself and the 4-byte CRC bring the frame to 11.
    ASSERT_EQ(three.size(), 11u);
    EXPECT_EQ(three[0], 5);
    EXPECT_EQ(three[4], 1);
    EXPECT_EQ(three[6], 3);

    struct Case
    {
        int answerSize, flags;
        std::uint16_t word;
    };
    // With flags 0 or 1 the low bits hold the reply length: 4 without an answer, otherwise the
    // size plus 10, so 96 gives 106 = 0x6A.
    for (const Case c : { Case { 0, 0, 0x8004 }, Case { 2, 0, 0x800C }, Case { 96, 0, 0x806A }, Case { 2, 1, 0x400C },
             Case { 2, 2, 0x4000 }, Case { 0, 3, 0x4000 } })
        EXPECT_EQ(FtdiReplyWord(c.answerSize, c.flags), c.word) << c.answerSize << "/" << c.flags;
    EXPECT_EQ(ReplyLength(0), 4);
    EXPECT_EQ(ReplyLength(40), 50);
}

TEST(UsbFrame, AnswerIsTakenOnlyFromAWholeReplyWithItsCrc)
{
    std::vector<std::uint8_t> reply(4 + 2 + 3 + 4, 0);
    reply[6] = 7;
    reply[7] = 8;
    reply[8] = 9;
    core::PutU32(reply, 9, Crc32(std::span(reply.data() + 4, 5)));
    std::uint8_t answer[3] = { 0xAA, 0xAA, 0xAA };
    EXPECT_FALSE(TakeAnswer(std::span(reply.data(), reply.size() - 1), 3, answer));
    // A refused reply must leave the caller's buffer untouched.
    EXPECT_EQ(answer[0], 0xAA);
    reply[5] ^= 1; // the uninterpreted word is covered by the CRC
    EXPECT_FALSE(TakeAnswer(reply, 3, answer));
    reply[5] ^= 1;
    EXPECT_TRUE(TakeAnswer(reply, 3, answer));
    EXPECT_EQ(answer[2], 9);
}
