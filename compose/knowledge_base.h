// The four knowledge-base texts the chord generator reads: the transition
// patterns (which chord may follow which, with a count), the cadences (whole
// chord runs for the last block), and the time charts of ordinary blocks and
// of the last block (chord lengths in ticks). LoadKnowledgeBase reads them
// raw into their buffers before every tune; they are parsed token by token
// when used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "compose/chord_weight_table.h"
#include "compose/knowledge_check.h"
#include "compose/knowledge_text.h"
#include "core/read_log.h"
#include "core/reporters.h"
#include "style/music_style.h"

constexpr std::size_t kKnowledgeTextSize = 16384;  // bytes read of a file
constexpr int kPatternEntrySize = 11;              // from-code, to-code, three digits
constexpr int kPatternCountOffset = 8;
// Lengths a time chart keeps: its end mark and two more zero slots follow
// within the 256 slots of a block's time chart.
constexpr int kMaxTimeChartLengths = 253;

constexpr ErrorCode kPatternFileError = 0xFF010035;
constexpr ErrorCode kCadenceFileError = 0xFF010036;
constexpr ErrorCode kCadenceTimeChartFileError = 0xFF010037;
constexpr ErrorCode kTimeChartFileError = 0xFF010038;
constexpr ErrorCode kCantCreateTimeChart = 0xFF01003A;
constexpr ErrorCode kCantCreate34 = 0xFF01003B;
constexpr ErrorCode kCantCreate78 = 0xFF01003C;
constexpr ErrorCode kTimeChartLengthError = 0xFF01003D;

// Follows the path of a pattern file that is not there.
extern const char* const kMissingKnowledgeFileText;

// The four files, in the order of KnowledgeFileKind.
constexpr int kKnowledgeFileKinds = 4;

// The loaded knowledge: the raw texts, the count scale and the chord weight
// table, read-only while a tune is composed, and what the loads remember of
// the files they met. The program has one, TheKnowledgeBase.
class KnowledgeBase {
public:
    // The chord weight table is built first thing, so lookups never see an
    // empty table.
    KnowledgeBase();
    KnowledgeBase(const KnowledgeBase&) = delete;
    KnowledgeBase& operator=(const KnowledgeBase&) = delete;

    // The raw texts, each ended by a NUL after the bytes read. They keep
    // their contents until the next load that finds the pattern file.
    char patternText[kKnowledgeTextSize + 1] = {};
    char cadenceText[kKnowledgeTextSize + 1] = {};
    char timeChartText[kKnowledgeTextSize + 1] = {};
    char cadenceTimeChartText[kKnowledgeTextSize + 1] = {};
    // The largest count of the pattern text divided by 8, at least 1.
    int transitionCountScale = 1;
    // The weight text of every chord code: 648 entries and a NUL, rebuilt by
    // BuildChordCodeTable with every load of the texts. It depends on the
    // chord letters alone, the same for every composition.
    char chordWeights[kChordWeightTableSize] = {};

    // The fault of a file's bytes (whole: all of the file); the whole file
    // of each kind last found sound is remembered, since the load before
    // every tune meets the same files again and again.
    std::uint32_t JudgeFile(KnowledgeFileKind kind, const std::string& bytes, bool whole);
    // True the first time a report key is met since ForgetReports.
    bool FirstReport(const std::string& key);
    void ForgetReports();

private:
    std::mutex soundMutex_;
    std::string lastSound_[kKnowledgeFileKinds];
    std::mutex reportedMutex_;
    std::set<std::string> reported_;
};

extern KnowledgeBase TheKnowledgeBase;

// What is wrong with a knowledge file: the code of its finding.
enum KnowledgeFileFault : std::uint32_t {
    kKnowledgeSound,           // nothing
    kKnowledgeMissing,         // not there
    kKnowledgePatternMissing,  // the pattern file not there: its path in a box of its own
    kKnowledgeUnreadable,      // there, but it cannot be read (the system's reason)
    kKnowledgeNotText,
    kKnowledgeNoCount,
    kKnowledgeCutEntry,
    kKnowledgeNoEntries,
    kKnowledgeFewerEntries,
    kKnowledgeBadEntry,
    kKnowledgeFaultCount,
};

// What a read of the knowledge base found. A finding of a file names its
// kind (as the finding's chunk id) and is told with its path.
struct KnowledgeLoad {
    int loaded = 0;                          // 1 when the texts were loaded
    ReadLog log;                             // in the order found
    std::string paths[kKnowledgeFileKinds];  // the files, by kind
    int errors[kKnowledgeFileKinds] = {};    // why a file could not be read
};

// Reads the pattern file (the style's "Knowledge Base"), the cadence
// file ("Knowledge Base for Verse"), then the time chart and the cadence time
// chart the key set-up named, at most 16384 bytes of each; sets the count
// scale and rebuilds the chord weight table, and is loaded. Shows nothing:
// without the pattern file it finds "error in pattern file!" and the
// missing file and is not loaded, leaving the texts and the table as they
// were; a pattern file that is there but faulty is one finding naming it and
// what is wrong, and is likewise not loaded. Any other file that cannot be
// read or is faulty is found once (its code, then the file and what is
// wrong) until ForgetKnowledgeFileReports, and its text is left empty.
KnowledgeLoad ReadKnowledgeBase(const MusicStyle& style);
// Shows what the read found, each in its box, in order, and forgets it.
void TellKnowledgeLoad(KnowledgeLoad& load);
// ReadKnowledgeBase, then TellKnowledgeLoad; 1 when loaded.
int LoadKnowledgeBase(const MusicStyle& style);

// What keeps the generator from reading a knowledge file without reports of
// its own, said of the file ("ends in the middle of an entry"); null when its
// bytes are sound. whole: the bytes are all of the file, not its first 16384.
const char* KnowledgeTextFault(KnowledgeFileKind kind, std::string_view bytes, bool whole);
// The load tells each faulty cadence or time-chart file once; from here on
// it tells them again (a compose run starts).
void ForgetKnowledgeFileReports();

// Where a knowledge file name is opened: a name starting with '/' as it
// stands, any other in the program folder.
std::string KnowledgeFilePath(const std::string& name);

// What the load does with the bytes of the four files: each text cut to
// 16384 bytes and ended by a NUL, the count scale set, the weight table
// rebuilt. Then every counted text that claims more entries than it holds
// is a finding of "can't read database file!".
void LoadKnowledgeTexts(std::string_view pattern, std::string_view cadence,
                        std::string_view timeChart, std::string_view cadenceTimeChart,
                        ReadLog& log);

// ---- Pattern entries ----

// The count of a pattern entry: its three digits from the ninth character
// (what digits they begin with). An entry shorter than 11 characters has
// none and counts 0.
int PatternEntryCount(const char* token, int length);
// The largest count of the text divided by 8, at least 1, so that the
// weights can always be computed.
int ComputeTransitionCountScale(const char* patternText);
// 1 + count / TheKnowledgeBase.transitionCountScale, kept to 1..9: the largest count weighs 9,
// a count below an eighth of it 1.
int PatternEntryWeight(const char* token, int length);

// ---- Counted texts (cadences and time charts) ----

// The entries a counted text offers: its first token as a decimal number,
// but no more than the entries the text holds; 0 for a count below 1, a
// count that is no number, or a text without entries.
int CountedEntryCount(const char* text);
// The number the first token claims (0 for none), as written.
int DeclaredEntryCount(const char* text);
// Picks one of the entries with RandomInRange(1, N), each equally likely, and
// copies it into token as ReadKnowledgeToken does. Returns the entry's number
// (1..N), or 0 with an empty token for a text without entries.
int PickCountedEntry(const char* text, char* token, std::size_t capacity, int& length);

// ---- Time charts ----

// Picks an entry of a time-chart text and writes its lengths (groups of three
// digits) into the 256 slots, then zeros to the end; returns the lengths
// written. Per length, still used, into the log: 0 finds "can not create
// time chart!" and ends the chart; in 3/4 anything but 288 or 576 finds "can
// not create 3/4!", in 7/8 anything but 336 "can not create 7/8!". Lengths
// past 253 are dropped with "failed to create time chart length!". A chart
// left without lengths gets one bar of the metre. metre is a "Time
// Signature" code.
int ReadTimeChart(int* lengths, const char* text, int metre, ReadLog& log);
