/*
 * MusicData holds a byte image with a fixed capacity, a length and a position, kept in a
 * zero-filled block that is allocated at construction or, with DeferBlock, only when EnsureBlock,
 * HoldCopy or HoldBlock first gives it bytes. LoadFile grows the block to the file's size before
 * reading into it, and SaveFile writes back the first length bytes. MidiData adds the checks for a
 * Standard MIDI File header. A 128-byte block in front of "MThd" is moved out in place, and the
 * header then gives the format word or the offset of the next chunk.
 */
#include "midi/music_data.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/reporters.h"

namespace {

const CodeText kMidiDataTable[] = {
    {mddt::kFormatError, "Midi Format Error!"},
};
constexpr ClassReporter kMidiDataReporter("MDDT", kMidiDataTable, "Error occured in MidiData!");

constexpr int kPrefixSize = 128;

}  // namespace

MusicData::MusicData(int capacity) {
    if (capacity < 0) capacity = 0;
    block_ = AllocZeroed(static_cast<std::size_t>(capacity));
    // When the allocation fails the capacity becomes 0, so every later size check refuses.
    capacity_ = block_ ? capacity : 0;
}

MusicData::MusicData(int capacity, DeferBlock) : capacity_(capacity < 0 ? 0 : capacity) {}

int MusicData::EnsureBlock(int bytes) {
    if (bytes < 0 || bytes > capacity_) return 0;
    const std::size_t held = block_.capacity();
    // An existing block that is large enough is kept as it is: with 100 bytes held, a request for
    // 50 returns 1 without allocating.
    if (block_ && held >= static_cast<std::size_t>(bytes)) return 1;
    MemoryBlock fresh = AllocZeroed(static_cast<std::size_t>(bytes));
    if (!fresh) return 0;
    // Growing from 100 to 300 bytes copies the first 100; bytes 100 to 299 stay zero.
    if (block_ && held > 0) std::memcpy(fresh.data(), block_.data(), held);
    block_ = std::move(fresh);
    return 1;
}

int MusicData::HoldCopy(const std::uint8_t* bytes, int n) {
    if (!bytes || n < 0 || n > capacity_) return 0;
    MemoryBlock copy = AllocCopy(bytes, static_cast<std::size_t>(n));
    if (!copy) return 0;
    block_ = std::move(copy);
    length_ = n;
    return 1;
}

int MusicData::HoldBlock(MemoryBlock block, int n) {
    // On refusal the block passed in is freed when the parameter leaves scope, and the held block
    // and length are unchanged.
    if (!block || n < 0 || n > capacity_ || block.capacity() < static_cast<std::size_t>(n))
        return 0;
    block_ = std::move(block);
    length_ = n;
    return 1;
}

MemoryBlock MusicData::TakeBlock() {
    MemoryBlock block = std::move(block_);
    // Length and position are reset along with the block, so Length() never describes bytes that
    // are no longer held.
    block_ = MemoryBlock();
    length_ = 0;
    position_ = 0;
    return block;
}

int MusicData::LoadFile(const std::string& path) {
    // A block sized to the file; a file larger than the capacity is refused
    // by the reader.
    const std::uint64_t size = GetFileLength(path);
    if (size <= static_cast<std::uint64_t>(capacity_))
        EnsureBlock(std::max(1, static_cast<int>(size)));
    std::size_t count = 0;
    // This byte gives the read a non-null target with room 0 when no block is held.
    std::uint8_t none = 0;
    const FileRead read =
        ReadWholeFile(path, block_ ? block_.data() : &none, &count, block_ ? block_.capacity() : 0);
    TellWholeFileRead(path, read);
    length_ = static_cast<int>(count);
    return read == FileRead::kRead ? 1 : 0;
}

int MusicData::SaveFile(const std::string& path, platform::Flush flush) {
    static const std::uint8_t kNothing = 0;
    return WriteFileBytes(path, block_ ? block_.data() : &kNothing,
                          static_cast<std::size_t>(length_), flush);
}

int MusicData::CheckSizeLimit(int limit, const std::string& text) {
    if (length_ <= limit) return 1;
    ShowInfoBox(text);
    return 0;
}

int MusicData::SetLength(int length) {
    if (length < 0 || length > capacity_ || !EnsureBlock(length)) return 0;
    length_ = length;
    return 1;
}

int MusicData::SetPosition(int position) {
    // The position may equal the capacity and is not checked against the length.
    if (position < 0 || position > capacity_) return 0;
    position_ = position;
    return 1;
}

void ShowMidiDataError(std::uint32_t code) {
    kMidiDataReporter.Show(code);
}

int MidiData::LoadFile(const std::string& path) {
    int result = MusicData::LoadFile(path);
    // The note mode is reset to kImage even when the load fails.
    noteMode = note_mode::kImage;
    return result;
}

int MidiData::GetSmfFormat(std::uint8_t* image, int size) {
    if (!image || size < 4) return -1;
    if (std::memcmp(image, "MThd", 4) != 0 && size >= kPrefixSize + 4 &&
        std::memcmp(image + kPrefixSize, "MThd", 4) == 0) {
        // Example: with size 200 and "MThd" at 128, the 72 bytes from 128 move to the front and
        // size becomes 72. Bytes 72 to 199 keep their old values.
        std::memmove(image, image + kPrefixSize, static_cast<std::size_t>(size - kPrefixSize));
        size -= kPrefixSize;
    }
    if (size < 10) return -1;
    // Bytes 8 and 9 are the big-endian format word: 00 00 gives 0, 00 01 gives 1, and anything
    // else gives -1.
    if (image[8] == 0 && image[9] == 0) return 0;
    if (image[8] == 0 && image[9] == 1) return 1;
    return -1;
}

int MidiData::DetectSmfFormat(std::uint8_t* image, int* size) {
    // The prefix must be tested before GetSmfFormat moves the bytes, because afterwards the image
    // starts with "MThd".
    const bool prefixed = image && *size >= kPrefixSize + 4 && std::memcmp(image, "MThd", 4) != 0 &&
                          std::memcmp(image + kPrefixSize, "MThd", 4) == 0;
    const int format = GetSmfFormat(image, *size);
    if (prefixed) *size -= kPrefixSize;
    return format;
}

int MidiData::FindSmfHeader() {
    std::uint8_t* p = Data();
    if (length_ >= kPrefixSize + 4 && std::memcmp(p, "MThd", 4) != 0 &&
        std::memcmp(p + kPrefixSize, "MThd", 4) == 0) {
        std::memmove(p, p + kPrefixSize, static_cast<std::size_t>(length_ - kPrefixSize));
        length_ -= kPrefixSize;
    }
    // 14 bytes are the 8-byte chunk head plus the 6 bytes of header fields.
    return length_ >= 14 && std::memcmp(p, "MThd", 4) == 0;
}

int MidiData::FirstChunkOffset() const {
    constexpr std::uint32_t kShortest = 6;
    const std::uint64_t end =
        8 + static_cast<std::uint64_t>(std::max(ReadBigEndian32(Data() + 4), kShortest));
    return end <= static_cast<std::uint64_t>(length_) ? static_cast<int>(end) : -1;
}
