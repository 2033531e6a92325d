#include "compose/knowledge_base.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "compose/chord_weight_table.h"
#include "compose/time_chart.h"
#include "core/utilities.h"
#include "platform/paths.h"
#include "style/key_setup.h"
#include "style/style_check.h"
#include "style/style_table.h"

const char* const kMissingKnowledgeFileText =
    " is not found in program folder! You might install ZAW agein.";

KnowledgeBase TheKnowledgeBase;

namespace {

constexpr int kLengthDigits = 3;
// Digits an entry count may have.
constexpr std::size_t kCountDigits = 5;
constexpr int kLargestNumber = 999999999;

bool IsSkipped(char c) {
    return c == '\r' || c == '\n' || c == ' ';
}

// The number the first n characters begin with: an optional sign, then
// digits, kept to +-999999999; 0 when no digit comes first.
int LeadingNumber(const char* s, int n) {
    int i = 0;
    bool negative = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int value = 0;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i)
        value = value > kLargestNumber / 10 ? kLargestNumber
                                            : std::min(kLargestNumber, value * 10 + (s[i] - '0'));
    return negative ? -value : value;
}

// The digits of a group only: a sign or any other character ends the number.
int GroupValue(const char* s, int n) {
    int value = 0;
    for (int i = 0; i < n && s[i] >= '0' && s[i] <= '9'; ++i)
        value = value * 10 + (s[i] - '0');
    return value;
}

// Entries after the count token: every '|'-ended token, and the rest of the
// text when it holds anything but blanks and line ends.
int EntriesHeld(const char* text) {
    const char* p = std::strchr(text, '|');  // ends the count token
    if (p == nullptr) return 0;
    int held = 0;
    bool pending = false;
    for (++p; *p != '\0'; ++p) {
        if (*p == '|') {
            ++held;
            pending = false;
        } else if (!IsSkipped(*p)) {
            pending = true;
        }
    }
    return held + (pending ? 1 : 0);
}

// Reads at most the first 16384 bytes of the file; whole tells whether that
// was all of it. False when it cannot be opened or read (a folder, for one).
// False when the file cannot be read; error then holds the system's reason.
bool ReadKnowledgeFile(const std::string& path, std::string& out, bool& whole, int& error) {
    out.clear();
    error = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = errno;
        return false;
    }
    // One byte more than is kept shows whether the file goes on.
    out.resize(kKnowledgeTextSize + 1);
    errno = 0;
    std::size_t got = std::fread(out.data(), 1, out.size(), file);
    bool failed = std::ferror(file) != 0;
    if (failed) error = errno != 0 ? errno : EIO;
    std::fclose(file);
    whole = got <= kKnowledgeTextSize;
    out.resize(failed ? 0 : std::min(got, kKnowledgeTextSize));
    return !failed;
}

// Bytes a knowledge text is written in: printable ASCII, CR and LF.
bool IsTextByte(char c) {
    return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n';
}

bool AllDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A run of chord codes the chord records know, four characters each.
bool IsCodeRun(std::string_view s) {
    if (s.empty() || s.size() % 4 != 0) return false;
    for (std::size_t at = 0; at < s.size(); at += 4)
        if (!IsChordCodeText(s.data() + at)) return false;
    return true;
}

// An entry the generator reads without a report of its own: a transition
// (two codes and a three-digit count), a cadence (a run of codes) or a time
// chart (three-digit lengths, none of them zero).
bool IsSoundEntry(KnowledgeFileKind kind, std::string_view entry) {
    switch (kind) {
        case KnowledgeFileKind::kTransitions:
            return entry.size() == static_cast<std::size_t>(kPatternEntrySize) &&
                   IsCodeRun(entry.substr(0, kPatternCountOffset)) &&
                   AllDigits(entry.substr(kPatternCountOffset));
        case KnowledgeFileKind::kCadences:
            return IsCodeRun(entry);
        default:
            if (entry.empty() || entry.size() % kLengthDigits != 0 || !AllDigits(entry))
                return false;
            for (std::size_t at = 0; at < entry.size(); at += kLengthDigits)
                if (entry.substr(at, kLengthDigits) == "000") return false;
            return true;
    }
}

void StoreText(char (&buffer)[kKnowledgeTextSize + 1], std::string_view bytes) {
    std::size_t n = std::min(bytes.size(), kKnowledgeTextSize);
    if (n > 0) std::memcpy(buffer, bytes.data(), n);
    buffer[n] = '\0';
}

// What is wrong with a knowledge file, by code, said of the file; a missing
// file's box has its own text after the path.
constexpr const char* kFaultWords[kKnowledgeFaultCount] = {
    nullptr,                                      // kKnowledgeSound
    "",                                           // kKnowledgeMissing
    "",                                           // kKnowledgePatternMissing
    "can not be read",                            // kKnowledgeUnreadable: the reason follows
    "is not a knowledge-base text",               // kKnowledgeNotText
    "does not begin with its number of entries",  // kKnowledgeNoCount
    "ends in the middle of an entry",             // kKnowledgeCutEntry
    "holds no entries",                           // kKnowledgeNoEntries
    "holds fewer entries than it says",           // kKnowledgeFewerEntries
    "holds an entry the composer cannot read",    // kKnowledgeBadEntry
};

// The fault of a file's bytes, token by token as the generator reads them.
// The first token of a counted file is its count; the entries past the
// count are never read, so they are not judged.
std::uint32_t FaultOfText(KnowledgeFileKind kind, std::string_view bytes, bool whole) {
    const bool counted = kind != KnowledgeFileKind::kTransitions;
    std::string token;
    int declared = counted ? -1 : kLargestNumber;
    int entries = 0;
    bool sound = true;
    for (char c : bytes) {
        if (!IsTextByte(c)) return kKnowledgeNotText;
        if (IsSkipped(c)) continue;
        if (c != '|') {
            token += c;
            continue;
        }
        if (declared < 0) {
            declared = token.size() <= kCountDigits && AllDigits(token)
                           ? LeadingNumber(token.data(), static_cast<int>(token.size()))
                           : 0;
            if (declared < 1) return kKnowledgeNoCount;
        } else if (++entries <= declared) {
            sound = sound && IsSoundEntry(kind, token);
        }
        token.clear();
    }
    // What follows the last '|': a file cut off inside an entry, or the
    // start of one past the 16384 bytes read, which is left out.
    if (whole && !token.empty()) return kKnowledgeCutEntry;
    if (entries == 0) return kKnowledgeNoEntries;
    if (counted && entries < declared) return kKnowledgeFewerEntries;
    return sound ? kKnowledgeSound : kKnowledgeBadEntry;
}

// Reads a file into bytes; its fault (kKnowledgeSound when it is sound).
// error: the system's reason a file there could not be read.
std::uint32_t ReadSoundFile(KnowledgeFileKind kind, const std::string& path, std::string& bytes,
                            int& error) {
    bool whole = true;
    if (!ReadKnowledgeFile(path, bytes, whole, error))
        return error == ENOENT || error == ENOTDIR ? kKnowledgeMissing : kKnowledgeUnreadable;
    return TheKnowledgeBase.JudgeFile(kind, bytes, whole);
}

// The code each kind of file is reported under.
constexpr ErrorCode kFileCodes[kKnowledgeFileKinds] = {kPatternFileError, kCadenceFileError,
                                                       kTimeChartFileError,
                                                       kCadenceTimeChartFileError};

// The box of a faulty file: the code of the file's kind with its text, then
// the file and what is wrong with it. A count the entries fall short of is
// the database read error. A missing pattern file's box is its path and the
// missing-file text alone.
std::string KnowledgeFaultText(const KnowledgeLoad& load, const ReadFinding& finding) {
    const std::uint32_t fault = finding.code;
    const int kind = static_cast<int>(finding.chunkId);
    const std::string& path = load.paths[kind];
    if (fault == kKnowledgePatternMissing) return path + kMissingKnowledgeFileText;
    const ErrorCode code = fault == kKnowledgeFewerEntries ? kCantReadDatabase : kFileCodes[kind];
    const char* codeText = ErrorCodeText(code);
    std::string text = FormatClassMessage("ZAWC", code, codeText ? codeText : "");
    text += '\n';
    text += path;
    if (fault == kKnowledgeMissing) {
        text += kMissingKnowledgeFileText;
    } else {
        text += ' ';
        text += kFaultWords[fault];
        if (fault == kKnowledgeUnreadable)
            text += std::string(" (") + std::strerror(load.errors[kind]) + ")";
        text += '.';
    }
    return text;
}

// A file's fault as a finding; its kind rides in the chunk id. The box text
// needs the file's path, so TellKnowledgeLoad tells these.
const ReporterWords kKnowledgeFileWords{
    FindingKind::Error, [](std::uint32_t code, std::uint32_t) {
        const char* words = code < kKnowledgeFaultCount ? kFaultWords[code] : nullptr;
        return std::string(words ? words : "");
    },
    nullptr};

void AddOnce(KnowledgeLoad& load, KnowledgeFileKind kind, const std::string& bytes,
             std::uint32_t fault) {
    std::string key = load.paths[static_cast<int>(kind)];
    key += '\n';
    key += kFaultWords[fault];
    if (fault == kKnowledgeUnreadable) key += std::strerror(load.errors[static_cast<int>(kind)]);
    key += '\n';
    key += std::to_string(std::hash<std::string>{}(bytes));
    // The load runs before every tune, and a file the tunes go on without
    // is told once.
    if (!TheKnowledgeBase.FirstReport(key)) return;
    load.log.AddChunk(kKnowledgeFileWords, fault, static_cast<std::uint32_t>(kind));
}

void NoteOvercount(const char* text, ReadLog& log) {
    if (DeclaredEntryCount(text) > EntriesHeld(text))
        log.Add(kProgramErrorWords, kCantReadDatabase);
}

}  // namespace

std::string KnowledgeFilePath(const std::string& name) {
    if (platform::IsFullPath(name)) return name;
    std::string folder;
    GetProgramDirectory(folder);
    return platform::JoinPath(folder, name);
}

void LoadKnowledgeTexts(std::string_view pattern, std::string_view cadence,
                        std::string_view timeChart, std::string_view cadenceTimeChart,
                        ReadLog& log) {
    StoreText(TheKnowledgeBase.patternText, pattern);
    TheKnowledgeBase.transitionCountScale = ComputeTransitionCountScale(TheKnowledgeBase.patternText);
    StoreText(TheKnowledgeBase.cadenceText, cadence);
    StoreText(TheKnowledgeBase.timeChartText, timeChart);
    StoreText(TheKnowledgeBase.cadenceTimeChartText, cadenceTimeChart);
    BuildChordCodeTable(TheKnowledgeBase.chordWeights);
    for (const char* text : {TheKnowledgeBase.cadenceText, TheKnowledgeBase.timeChartText, TheKnowledgeBase.cadenceTimeChartText})
        NoteOvercount(text, log);
}

const char* KnowledgeTextFault(KnowledgeFileKind kind, std::string_view bytes, bool whole) {
    return kFaultWords[FaultOfText(kind, bytes, whole)];
}

void ForgetKnowledgeFileReports() {
    TheKnowledgeBase.ForgetReports();
}

KnowledgeBase::KnowledgeBase() {
    BuildChordCodeTable(chordWeights);
}

std::uint32_t KnowledgeBase::JudgeFile(KnowledgeFileKind kind, const std::string& bytes,
                                       bool whole) {
    std::string& last = lastSound_[static_cast<int>(kind)];
    std::lock_guard lock(soundMutex_);
    if (whole && !bytes.empty() && bytes == last) return kKnowledgeSound;
    const std::uint32_t fault = FaultOfText(kind, bytes, whole);
    if (fault == kKnowledgeSound && whole) last = bytes;
    return fault;
}

// Files reported since the last ForgetReports, by path, fault and contents.
bool KnowledgeBase::FirstReport(const std::string& key) {
    std::lock_guard lock(reportedMutex_);
    return reported_.insert(key).second;
}

void KnowledgeBase::ForgetReports() {
    std::lock_guard lock(reportedMutex_);
    reported_.clear();
}

KnowledgeLoad ReadKnowledgeBase(const MusicStyle& style) {
    std::string patternName, cadenceName, timeChartName, cadenceTimeChartName;
    {
        std::lock_guard lock(StyleRecordMutex());
        patternName = FieldText(style.knowledgeBase);
        cadenceName = FieldText(style.resolutionKnowledgeBase);
        timeChartName = FieldText(WorkingKeySetup.timeChart);
        cadenceTimeChartName = FieldText(WorkingKeySetup.cadenceTimeChart);
    }
    std::string folder;
    GetProgramDirectory(folder);

    KnowledgeLoad load;
    // The time charts are data files of the program, never a user's path.
    load.paths[0] = KnowledgeFilePath(patternName);
    load.paths[1] = KnowledgeFilePath(cadenceName);
    load.paths[2] = platform::JoinPath(folder, timeChartName);
    load.paths[3] = platform::JoinPath(folder, cadenceTimeChartName);
    std::string texts[kKnowledgeFileKinds];
    const std::uint32_t fault =
        ReadSoundFile(KnowledgeFileKind::kTransitions, load.paths[0], texts[0], load.errors[0]);
    if (fault == kKnowledgeMissing) {
        load.log.Add(kProgramErrorWords, kPatternFileError);
        load.log.AddChunk(kKnowledgeFileWords, kKnowledgePatternMissing, 0);
        return load;
    }
    if (fault != kKnowledgeSound) {
        // Without transitions no tune can be composed: the load ends here,
        // as for a missing file, and the texts stay as they were.
        load.log.AddChunk(kKnowledgeFileWords, fault, 0);
        return load;
    }
    for (int i = 1; i < kKnowledgeFileKinds; ++i) {
        const auto kind = static_cast<KnowledgeFileKind>(i);
        const std::uint32_t other = ReadSoundFile(kind, load.paths[i], texts[i], load.errors[i]);
        if (other == kKnowledgeSound) continue;
        AddOnce(load, kind, texts[i], other);
        texts[i].clear();  // the tunes go on without it
    }
    LoadKnowledgeTexts(texts[0], texts[1], texts[2], texts[3], load.log);
    load.loaded = 1;
    return load;
}

void TellKnowledgeLoad(KnowledgeLoad& load) {
    for (const ReadFinding& finding : load.log.Findings()) {
        if (finding.reporter == &kKnowledgeFileWords) {
            ShowErrorBox(KnowledgeFaultText(load, finding));
            continue;
        }
        ReadLog one;
        one.Add(finding);
        one.ShowAll();
    }
    load.log = ReadLog();
}

int LoadKnowledgeBase(const MusicStyle& style) {
    KnowledgeLoad load = ReadKnowledgeBase(style);
    TellKnowledgeLoad(load);
    return load.loaded;
}

// ---- Pattern entries ----

int PatternEntryCount(const char* token, int length) {
    if (length < kPatternEntrySize) return 0;
    return LeadingNumber(token + kPatternCountOffset, kPatternEntrySize - kPatternCountOffset);
}

int ComputeTransitionCountScale(const char* patternText) {
    // Only the first 11 characters of a token matter; a longer one is cut
    // and its length still shows it has a count.
    char token[kPatternEntrySize + 1];
    int length = 0, position = 0, largest = 0;
    for (bool atEnd = false; !atEnd;) {
        atEnd = ReadKnowledgeToken(patternText, token, sizeof token, length, position);
        largest = std::max(largest, PatternEntryCount(token, length));
    }
    return std::max(1, largest / 8);
}

int PatternEntryWeight(const char* token, int length) {
    const int scale = std::max(1, TheKnowledgeBase.transitionCountScale);
    return std::clamp(1 + PatternEntryCount(token, length) / scale, 1, 9);
}

// ---- Counted texts ----

int DeclaredEntryCount(const char* text) {
    char token[16];
    int length = 0, position = 0;
    ReadKnowledgeToken(text, token, sizeof token, length, position);
    return std::max(0, LeadingNumber(token, length));
}

int CountedEntryCount(const char* text) {
    const int declared = DeclaredEntryCount(text);
    return declared < 1 ? 0 : std::min(declared, EntriesHeld(text));
}

int PickCountedEntry(const char* text, char* token, std::size_t capacity, int& length) {
    length = 0;
    if (capacity > 0) token[0] = '\0';
    const int entries = CountedEntryCount(text);
    if (entries < 1) return 0;
    const int k = RandomInRange(1, entries);
    int position = 0;
    // The count token and k - 1 entries: they are all there, as counted.
    SkipKnowledgeEntries(text, k, position);
    ReadKnowledgeToken(text, token, capacity, length, position);
    return k;
}

// ---- Time charts ----

int ReadTimeChart(int* lengths, const char* text, int metre, ReadLog& log) {
    if (lengths == nullptr) return 0;
    // Room for one length more than are kept: an entry cut to it still shows
    // that it had too many.
    char entry[kLengthDigits * (kMaxTimeChartLengths + 1) + 1];
    int entryLength = 0;
    PickCountedEntry(text, entry, sizeof entry, entryLength);

    int count = 0;
    for (int at = 0; at < entryLength; at += kLengthDigits) {
        if (count == kMaxTimeChartLengths) {
            log.Add(kProgramErrorWords, kTimeChartLengthError);
            break;
        }
        const int value = GroupValue(entry + at, std::min(kLengthDigits, entryLength - at));
        if (value == 0) {
            // A zero is the end mark: the lengths after it could never be
            // reached, so they are not kept behind it.
            log.Add(kProgramErrorWords, kCantCreateTimeChart);
            break;
        }
        if (metre == kMetre34 && value != 288 && value != 576)
            log.Add(kProgramErrorWords, kCantCreate34);
        if (metre == kMetre78 && value != 336) log.Add(kProgramErrorWords, kCantCreate78);
        lengths[count++] = value;
    }
    std::fill(lengths + count, lengths + kTimeChartSlots, 0);
    if (count == 0) lengths[count++] = TicksPerBar(metre);
    return count;
}
