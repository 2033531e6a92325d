/*
 * Implements the program's shared helpers. Errors go through one "GENE" ClassReporter, whose table
 * maps codes to the texts that ShowGeneralError displays. Most helpers that meet bad input show
 * such a message and return a fallback, such as 0, the default tempo or an empty MemoryBlock. The
 * file reads instead return a FileRead, and their callers report it with TellWholeFileRead or
 * TellExactRead. Every read checks with stat for a non-regular path before opening it, and folder
 * and file choices go through platform::GetFileChooser.
 */
#include "core/utilities.h"

#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/read_log.h"
#include "core/reporters.h"
#include "platform/file_chooser.h"
#include "platform/paths.h"

namespace {

// Code-to-text pairs handed to kGeneralReporter; a code shows the text paired with it here.
const CodeText kGeneralTable[] = {
    {gene::kNeedsMoreMemory, "Needs more memory!"},
    {gene::kQuitAndRestart, "Quit and restart!"},
    {gene::kCantFindFile, "Cant find file!"},
    {gene::kCantOpenFile, "Cant open file!"},
    {gene::kDataTooLarge, "data size is too large!"},
    {gene::kParameterWrong, "parameter is wrong"},
    {gene::kNoCurrentDirectory, "Can not get current directory"},
    {gene::kFileSizeError, "file size error!(2)"},
    {gene::kTimeSignInvalid, "Time sign is invalid!"},
};

constexpr ClassReporter kGeneralReporter("GENE", kGeneralTable, "General Error");

}  // namespace

// A value far outside the range still lands on one end and is not taken modulo: with lo 0 and hi
// 11, 30 wraps to 0, and -5 wraps to 11 (or clamps to 0 without wrap).
void ClampOrWrap(int* value, int lo, int hi, bool wrap) {
    if (*value < lo) {
        *value = wrap ? hi : lo;
    } else if (*value > hi) {
        *value = wrap ? lo : hi;
    }
}

void ShowGeneralError(std::uint32_t code) {
    kGeneralReporter.Show(code);
}

// Built at compile time from kGeneralReporter, so the ReadLog words and the message box draw on
// the same table.
const ReporterWords kGeneralFindings = ClassReporterWords<kGeneralReporter>();

// ---- Byte order and variable-length numbers ----

std::uint8_t* WriteBigEndian32(std::uint8_t* buffer, std::uint32_t value) {
    // Most significant byte first: 0x12345678 is written as 12 34 56 78.
    buffer[0] = static_cast<std::uint8_t>(value >> 24);
    buffer[1] = static_cast<std::uint8_t>(value >> 16);
    buffer[2] = static_cast<std::uint8_t>(value >> 8);
    buffer[3] = static_cast<std::uint8_t>(value);
    return buffer;
}

std::uint8_t* WriteLittleEndian32(std::uint8_t* buffer, std::uint32_t value) {
    buffer[0] = static_cast<std::uint8_t>(value);
    buffer[1] = static_cast<std::uint8_t>(value >> 8);
    buffer[2] = static_cast<std::uint8_t>(value >> 16);
    buffer[3] = static_cast<std::uint8_t>(value >> 24);
    return buffer;
}

std::uint8_t* WriteBigEndian16(std::uint8_t* buffer, std::uint16_t value) {
    buffer[0] = static_cast<std::uint8_t>(value >> 8);
    buffer[1] = static_cast<std::uint8_t>(value);
    return buffer;
}

std::uint32_t ReadBigEndian32(const std::uint8_t* b) {
    // Each byte is widened to uint32 before shifting, so a first byte of 0x80 or more shifted by
    // 24 cannot overflow a signed int.
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           std::uint32_t{b[3]};
}

std::uint16_t ReadBigEndian16(const std::uint8_t* b) {
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

std::uint8_t* WriteLittleEndian16(std::uint8_t* buffer, std::uint16_t value) {
    buffer[0] = static_cast<std::uint8_t>(value);
    buffer[1] = static_cast<std::uint8_t>(value >> 8);
    return buffer;
}

std::uint32_t ReadLittleEndian32(const std::uint8_t* b) {
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::uint16_t ReadLittleEndian16(const std::uint8_t* b) {
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

int WriteVarLen(std::uint32_t value, std::uint8_t* buffer) {
    if (value > kMaxVarLen) {
        ShowGeneralError(gene::kParameterWrong);
        return 0;
    }
    int count = 1;
    // Counts the 7-bit groups needed: 128 has a nonzero 128 >> 7, so count is 2, while 127 stays
    // at 1.
    while (count < 4 && (value >> (7 * count)) != 0)
        ++count;
    for (int i = 0; i < count; ++i) {
        // Groups go out most significant first, and every group but the last carries the 0x80
        // continuation bit: 128 becomes 0x81 0x00.
        std::uint8_t group = static_cast<std::uint8_t>((value >> (7 * (count - 1 - i))) & 0x7F);
        buffer[i] = static_cast<std::uint8_t>(i < count - 1 ? group | 0x80 : group);
    }
    return count;
}

int ReadVarLen(const std::uint8_t* data, std::size_t available, std::uint32_t* value) {
    std::uint32_t result = 0;
    // Accumulates 7 bits per byte until a byte without 0x80 ends the number: 0x81 0x00 gives (1 <<
    // 7) | 0 = 128 and returns 2.
    for (std::size_t i = 0; i < 4; ++i) {
        if (i >= available) return 0;
        result = (result << 7) | (data[i] & 0x7Fu);
        if ((data[i] & 0x80) == 0) {
            *value = result;
            return static_cast<int>(i + 1);
        }
    }
    return 0;  // a fifth byte: not a MIDI variable-length number
}

// ---- Tempo and time ----

// The Standard MIDI File default, used where a tempo or bpm cannot be computed.
constexpr int kDefaultTempo = 500000;
constexpr int kDefaultBpm = 120;

int TempoToBpm(int microseconds) {
    // Truncates to whole milliseconds before dividing: 500000 gives 500 and 120 bpm, 650000 gives
    // 650 and 92, and anything under 1000 gives 0 and the error.
    int milliseconds = microseconds / 1000;
    if (milliseconds == 0) {
        ShowGeneralError(gene::kTempoTooSmall);
        return kDefaultBpm;
    }
    return 60000 / milliseconds;
}

int BpmToTempo(int bpm) {
    if (bpm == 0) {
        ShowGeneralError(gene::kBpmZero);
        return kDefaultTempo;
    }
    // Also in whole milliseconds: 120 gives 500 * 1000 = 500000, while 7 gives 8571 * 1000 =
    // 8571000.
    return (60000 / bpm) * 1000;
}

double BarLengthInQuarters(int code) {
    int numerator = (code >> 8) & 0xFF;
    int denominator = code & 0xFF;
    // A denominator of 1 shows the message but is still computed; only 0 returns 4.0, which keeps
    // the division from dividing by zero.
    if (denominator < 2) {
        ShowGeneralError(gene::kTimeSignInvalid);
        if (denominator == 0) return 4.0;
    }
    // Quarters per bar: 3/4 gives 4 / 4 * 3 = 3.0, and 6/8 gives 4 / 8 * 6 = 3.0.
    return 4.0 / denominator * numerator;
}

void TimeSignatureBytes(int code, std::uint8_t out[4], int* length) {
    int numerator = (code >> 8) & 0xFF;
    int denominator = code & 0xFF;
    int power = 0;
    // Finds the largest power with 2^power <= denominator, capped at 7: 8 gives 3, 6 gives 2, and
    // 0 or 1 gives 0.
    while ((1 << (power + 1)) <= denominator && power < 7)
        ++power;
    out[0] = static_cast<std::uint8_t>(numerator);
    out[1] = static_cast<std::uint8_t>(power);
    out[2] = 18;
    out[3] = 8;
    *length = 4;
}

double BendToCents(int bend, int range) {
    if (range <= 0) return 0.0;
    // With range 2, one cent is 8191.5 / 2 / 100 = 40.9575 bend units, so a bend of 4096 is about
    // 100 cents.
    return bend / (8191.5 / range / 100.0);
}

int CentsToBend(double cents, int range) {
    if (range <= 0) return 0;
    double bend = 8191.5 / range / 100.0 * cents;
    // Out-of-range results saturate. A NaN fails both comparisons and then fails bend > 0, so it
    // returns INT_MIN.
    if (!(bend > INT_MIN && bend < INT_MAX)) return bend > 0 ? INT_MAX : INT_MIN;
    // Truncates toward zero: 100 cents at range 2 is 4095.75 and becomes 4095.
    return static_cast<int>(bend);
}

double TuningWordToCents(int word) {
    int high = (word >> 8) & 0xFF;
    int low = word & 0xFF;
    // The high byte counts steps of 1.5625 from 64, and the low byte adds steps of 1.5625 / 128:
    // 0x4000 gives 0.0, 0x4100 gives 1.5625.
    return (high - 64) * 1.5625 + low * 0.01220703125;
}

int SameChannelGroup(int a, int b) {
    if (a == -1 && b == -1) return 1;
    if (a == -1 || b == -1) return 0;
    // Groups by integer division: channels 0 to 7 share group 0, and 8 to 15 share group 1.
    return a / 8 == b / 8 ? 1 : 0;
}

int IsSecondPortName(const std::string& text) {
    for (const char* name : {"SC88B", "88B", "SC-88 B", "SC-88B"}) {
        // A case-sensitive substring match anywhere in the text counts.
        if (text.find(name) != std::string::npos) return 1;
    }
    return 0;
}

// ---- Memory ----

void MemoryBlock::Free::operator()(std::uint8_t* p) const {
    // Frees with std::free, matching the calloc and malloc that fill every MemoryBlock here.
    std::free(p);
}

MemoryBlock AllocZeroed(std::size_t bytes) {
    // Zero bytes still allocates one byte, so an empty request does not look like running out of
    // memory; the block records capacity 0.
    MemoryBlock::Bytes data(static_cast<std::uint8_t*>(std::calloc(bytes ? bytes : 1, 1)));
    if (!data) {
        ShowGeneralError(gene::kNeedsMoreMemory);
        return MemoryBlock();
    }
    return MemoryBlock(std::move(data), bytes);
}

MemoryBlock AllocCopy(const std::uint8_t* bytes, std::size_t n) {
    MemoryBlock::Bytes data(static_cast<std::uint8_t*>(std::malloc(n ? n : 1)));
    if (!data) {
        ShowGeneralError(gene::kNeedsMoreMemory);
        return MemoryBlock();
    }
    if (n > 0) std::memcpy(data.get(), bytes, n);
    return MemoryBlock(std::move(data), n);
}

void FreeBlock(MemoryBlock& block) {
    // Assigning an empty block releases the old bytes through Free and sets the capacity to 0.
    block = MemoryBlock();
}

// ---- Files and paths ----

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The file name part of a path starts after its last separator.
std::size_t FileNameStart(const std::string& path) {
    // Only the last separator counts, so "a/b/c.mid" starts its file name at index 4.
    std::size_t slash = path.find_last_of(platform::kPathSeparator);
    return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

int WriteFileBytes(const std::string& path, const void* data, std::size_t length,
                   platform::Flush flush) {
    int error = 0;
    // The platform call fills error with the system's reason, which FileErrorText turns into the
    // box text.
    if (platform::ReplaceFileContents(path, data, length, &error, flush)) return 1;
    ShowErrorBox(platform::FileErrorText(path, error));
    ShowGeneralError(gene::kCantOpenFile);
    return 0;
}

FileRead ReadWholeFile(const std::string& path, std::uint8_t* buffer, std::size_t* count,
                       std::size_t capacity) {
    *count = 0;
    // A missing path passes the stat check and then fails fopen, so it ends up as kCantOpen like a
    // folder or pipe.
    FilePtr f(IsOtherThanRegularFile(path) ? nullptr : std::fopen(path.c_str(), "rb"));
    if (!f) return FileRead::kCantOpen;
    // An empty file with capacity 0 gives n == capacity, but fgetc then returns EOF, so it is read
    // with count 0.
    std::size_t n = std::fread(buffer, 1, capacity, f.get());
    // One byte more than the capacity means the file does not fit: refuse it
    // rather than hand on a silently cut image.
    if (n == capacity && std::fgetc(f.get()) != EOF) return FileRead::kTooLarge;
    *count = n;
    return FileRead::kRead;
}

FileRead ReadExactly(const std::string& path, std::uint8_t* buffer, std::size_t count) {
    FilePtr f(IsOtherThanRegularFile(path) ? nullptr : std::fopen(path.c_str(), "rb"));
    if (!f) return FileRead::kCantOpen;
    // A file longer than count is accepted; only a short read fails.
    if (std::fread(buffer, 1, count, f.get()) != count) return FileRead::kTooLarge;
    return FileRead::kRead;
}

void TellWholeFileRead(const std::string& path, FileRead read) {
    // The box with the path comes before the GENE message that TellExactRead shows.
    if (read == FileRead::kCantOpen) ShowErrorBox(path);
    TellExactRead(read);
}

void TellExactRead(FileRead read) {
    if (read == FileRead::kCantOpen) ShowGeneralError(gene::kCantOpenFile);
    if (read == FileRead::kTooLarge) ShowGeneralError(gene::kDataTooLarge);
}

int CanOpenFile(const std::string& path) {
    if (IsOtherThanRegularFile(path)) return 0;
    FilePtr f(std::fopen(path.c_str(), "rb"));
    return f ? 1 : 0;
}

bool IsOtherThanRegularFile(const std::string& path) {
    struct stat st {};
    // A stat failure, such as a missing file, gives false. stat follows symbolic links, so a link
    // to a regular file counts as regular.
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool RefuseOtherThanRegularFile(const std::string& path) {
    if (!IsOtherThanRegularFile(path)) return false;
    std::string text = path;
    text += "\nis not a regular file: it is not opened.";
    ShowErrorBox(text);
    return true;
}

int FileExists(const std::string& pathOrPattern) {
    glob_t g{};
    // glob reports a match only for paths that exist. globfree runs on every result, and the
    // zero-initialised g makes that call harmless after a failure.
    int rc = glob(pathOrPattern.c_str(), GLOB_NOSORT, nullptr, &g);
    bool found = rc == 0 && g.gl_pathc > 0;
    globfree(&g);
    return found ? 1 : 0;
}

std::uint64_t GetFileLength(const std::string& path) {
    struct stat st {};
    // A failed stat and a folder both give 0, so callers cannot tell them from an empty file.
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
    std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    // Sizes above 32 bits show the GENE size error and also return 0.
    if (size > 0xFFFFFFFFull) {
        ShowGeneralError(gene::kFileSizeError);
        return 0;
    }
    return size;
}

bool GetDirectoryPart(std::string& out, const std::string& path) {
    std::size_t slash = path.find_last_of(platform::kPathSeparator);
    if (slash != std::string::npos) {
        // The separator itself is left out: "/a/b.mid" gives "/a". A file in the root gives "/"
        // rather than an empty string.
        out = slash == 0 ? std::string("/") : path.substr(0, slash);
        return true;
    }
    out = platform::CurrentDirectory();
    if (out.empty()) {
        ShowGeneralError(gene::kNoCurrentDirectory);
        return false;
    }
    return true;
}

void ExtractFileName(std::string& out, const std::string& path) {
    out = path.substr(FileNameStart(path));
}

int StripExtension(std::string& path) {
    std::size_t dot = path.find_last_of('.');
    // A dot that lies in a folder name is ignored: "dir.v2/file" returns -1 and is left unchanged,
    // while "a/b.c.mid" is cut to "a/b.c" and returns 5.
    if (dot == std::string::npos || dot < FileNameStart(path)) return -1;
    path.resize(dot);
    return static_cast<int>(dot);
}

void GetLowerExtension(const std::string& path, std::string& out) {
    out.clear();
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < FileNameStart(path)) return;
    out = path.substr(dot + 1);
    for (char& c : out) {
        // Only ASCII letters are lowered: "Song.MID" gives "mid", and "name." gives an empty
        // extension.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

void GetProgramDirectory(std::string& out) {
    out = platform::ProgramDirectory();
}

int ContainsText(const std::string& text, const std::string& pattern) {
    // Only the text before the first '*' is searched, so "abc*def" looks for "abc". A pattern that
    // starts with '*' matches any text.
    std::string cut = pattern.substr(0, pattern.find('*'));
    return text.find(cut) != std::string::npos ? 1 : 0;
}

int CountOnes(const int* values, int count) {
    int ones = 0;
    for (int i = 0; i < count; ++i)
        ones += values[i] == 1 ? 1 : 0;
    return ones;
}

int DropPrefixBlock(std::uint8_t* buffer, const char* id, std::size_t* size) {
    constexpr std::size_t kPrefix = 128;
    // Needs the 128-byte block plus the 4 id bytes after it. A size of 1000 moves 872 bytes to the
    // front, zeroes bytes 872 to 999, and leaves size 872.
    if (*size < kPrefix + 4) return 0;
    if (id && std::memcmp(buffer + kPrefix, id, 4) != 0) return 0;
    std::memmove(buffer, buffer + kPrefix, *size - kPrefix);
    std::memset(buffer + *size - kPrefix, 0, kPrefix);
    *size -= kPrefix;
    return 1;
}

// ---- Choosers ----

int BrowseForFolder(const std::string& initialFolder, std::string& outPath, std::size_t capacity,
                    const std::string& title) {
    platform::FileChooserAnswer answer =
        platform::GetFileChooser()->ChooseFolder({initialFolder, title});
    if (!answer.chosen) return 2;
    // A path of capacity characters or more leaves outPath as it was, yet the call still returns
    // 1.
    if (answer.path.size() < capacity) outPath = answer.path;
    return 1;
}

int ChooseFile(const std::string& defaultExtension, const std::string& filter, std::string& outPath,
               const std::string& proposedName, int* outFilterIndex,
               const std::string& initialFolder) {
    platform::FileChooserRequest request;
    request.defaultExtension = defaultExtension;
    request.filter = filter;
    // A null or non-positive index asks the chooser for the first filter.
    request.filterIndex = outFilterIndex && *outFilterIndex > 0 ? *outFilterIndex : 1;
    // The proposed name is offered only when it opens as a regular file; its folder then becomes
    // the starting folder.
    if (proposedName.empty() || !CanOpenFile(proposedName)) {
        request.initialFolder = initialFolder;
    } else {
        request.proposedName = proposedName;
        GetDirectoryPart(request.initialFolder, proposedName);
    }
    platform::FileChooserAnswer answer = platform::GetFileChooser()->ChooseFile(request);
    if (!answer.chosen) return 0;
    outPath = answer.path;
    if (outFilterIndex) *outFilterIndex = answer.filterIndex;
    return 1;
}

// ---- Encoding ----

std::size_t Base64Encode(const std::uint8_t* bytes, std::size_t count, std::string& out) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out = "--B:M\r\n";
    // Reserves four characters for each started group of three bytes on top of the header: 4 bytes
    // need 8 characters, 15 in all.
    out.reserve(out.size() + (count + 2) / 3 * 4);
    for (std::size_t i = 0; i < count; i += 3) {
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (i + 1 < count) group |= std::uint32_t{bytes[i + 1]} << 8;
        if (i + 2 < count) group |= bytes[i + 2];
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        // A last group of one byte gives two characters and "=="; a group of two bytes gives three
        // characters and "=".
        out += i + 1 < count ? kAlphabet[(group >> 6) & 63] : '=';
        out += i + 2 < count ? kAlphabet[group & 63] : '=';
    }
    return out.size();
}
