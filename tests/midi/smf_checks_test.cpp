// The division check and the rewriting of an SMF buffer as format 0.
#include "midi/smf_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/shell_services.h"
#include "midi/f0_data.h"
#include "smf_test_util.h"
#include "tests/support/test_support.h"
#include "track_test_util.h"

using smf_test::Bytes;
using smf_test::Chunk;
using smf_test::Header;
using smf_test::Join;
using testing_support::Sink;

// Only 1 and 0x7FFF pass: zero, a negative value and 0x8000, which has the top bit of the 16-bit
// header field set, are refused, and the loop checks each against that rule.
TEST(SmfChecks, DivisionMustBeATickCount) {
    MidiData song;
    for (int division : {1, 0x7FFF, 0, -1, 0x8000}) {
        song.division = division;
        EXPECT_EQ(CheckSmfDivision(song), division == 1 || division == 0x7FFF) << division;
    }
    EXPECT_EQ(CheckedSmfDivision, 0x7FFF);  // refused ones are not kept
    // The three refused divisions (0, -1 and 0x8000) each tell one message, and the first of them
    // is checked word for word.
    EXPECT_EQ(Sink().Count(), 3u);
    EXPECT_EQ(Sink().Texts().at(0), "ZAWCFF010103 This Format is not supported!");
}

// A format 1 file of two tracks, one with a system exclusive and a note on channel 0 and one with
// a note on channel 1, is merged in place into one format 0 track, so both notes land at tick 0
// with their 0x60 = 96 tick lengths.
TEST(SmfChecks, BufferRewrittenAsFormat0) {
    const Bytes format1 =
        Join({Header(1, 2, 96),
              Chunk({0x00, 0xF0, 0x07, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x7F, 0xF7, 0x00,
                     0x90, 60,   100,  0x60, 0x80, 60,   0x40, 0x00, 0xFF, 0x2F, 0x00}),
              Chunk({0x00, 0x91, 64, 100, 0x60, 0x81, 64, 0x40, 0x00, 0xFF, 0x2F, 0x00})});
    // The call is given the whole 0x1000 bytes as room to write into, while length tells how many
    // of them hold the file.
    std::vector<std::uint8_t> buffer(0x1000);
    std::copy(format1.begin(), format1.end(), buffer.begin());
    std::size_t length = format1.size();
    // On success the call returns 1 and writes the new image's size back through length.
    ASSERT_EQ(ConvertSmfBufferToFormat0(buffer.data(), buffer.size(), &length), 1);
    MidiF0Data merged(buffer.data(), static_cast<int>(length));
    EXPECT_EQ(track_test::Describe(*merged.Track()), "0:SX1 0:N0/60/96 0:N1/64/96 96:EOT");

    // Format 0 behind a 128-byte block: the block goes, the length follows.
    const Bytes image(buffer.begin(), buffer.begin() + static_cast<long>(length));
    // The buffer is zeroed so that the 128 bytes in front of the copy form a block of zeros.
    std::fill(buffer.begin(), buffer.end(), 0);
    std::copy(image.begin(), image.end(), buffer.begin() + 128);
    // The length counts the block, and the call is expected to cut it back to the image's own
    // size.
    length = image.size() + 128;
    ASSERT_EQ(ConvertSmfBufferToFormat0(buffer.data(), buffer.size(), &length), 1);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(length)), image);

    // A length beyond the buffer and bytes that are no SMF are refused.
    length = 0x2000;
    // A length of 0x2000 is more than the 0x1000-byte buffer holds, so the call returns 0.
    EXPECT_EQ(ConvertSmfBufferToFormat0(buffer.data(), buffer.size(), &length), 0);
    // Bytes of 0x55 carry no MThd, so this image is refused as well.
    std::fill(buffer.begin(), buffer.end(), 0x55);
    length = 300;
    EXPECT_EQ(ConvertSmfBufferToFormat0(buffer.data(), buffer.size(), &length), 0);
}
