// The chord lists of a tune taken from the composition's style's harmony structure
// (custom chords, "Chord Generation Method" 8) or from the chord file: four
// chords a block, the blocks played once each in order.
#include "compose/chord_buffer.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "compose/chord_progression.h"
#include "compose/chord_record.h"
#include "compose/compose_info.h"
#include "compose/composition.h"
#include "core/shell_services.h"
#include "core/utilities.h"
#include "platform/paths.h"
#include "style/style_check.h"
#include "style/style_table.h"

namespace {

// Entries lie back to back, so entry i starts at i * kEntryBytes: two length bytes, high byte
// first, then the four code bytes.
constexpr int kEntryBytes = static_cast<int>(sizeof(HarmonyStructureEntry));

// Every rebuild starts from this state: empty block lists, no blocks, an empty sequence and zero
// steps.
void ClearChordLists(Composition& composition) {
    ClearNoteListArray(composition.info.blockChords);
    composition.info.blockCount = 0;
    composition.info.blockSequenceLength = 0;
    composition.chordBuffer.stepCount = 0;
}

// Only the two length bytes decide the end of the list; the entry's code bytes are not read.
bool LengthIsZero(const std::uint8_t* structure, int i) {
    return structure[i * kEntryBytes] == 0 && structure[i * kEntryBytes + 1] == 0;
}

HarmonyStructureEntry EntryAt(const std::uint8_t* structure, int i) {
    HarmonyStructureEntry entry;
    // The entry is copied out with memcpy rather than read through a cast pointer, so the byte
    // buffer's alignment does not matter.
    std::memcpy(&entry, structure + i * kEntryBytes, sizeof entry);
    return entry;
}

// Appends one chord, opening a new block at every fourth; 0 when the block
// table is full.
int AppendChordToLists(Composition& composition, int index, const ChordRecord& chord) {
    // Indexes 0, 4, 8 and so on open blocks 1, 2, 3, each played once in the sequence. For
    // example, index 5 lands in block 2, which index 4 opened.
    if (index % kChordsPerBlock == 0) {
        if (composition.info.blockCount >= kMaxBlocks ||
            composition.info.blockSequenceLength >= kMaxBlockSequence)
            return 0;
        ++composition.info.blockCount;
        composition.info.blockSequence[composition.info.blockSequenceLength++] =
            composition.info.blockCount;
    }
    // Block numbers are 1-based, so the open block's list sits at blockCount - 1.
    NoteList* list = composition.info.blockChords[composition.info.blockCount - 1];
    if (list) list->AppendChord(&chord);
    // Steps count whole 96-tick beats: 384 ticks add 4 and 100 ticks add 1, because the remainder
    // is dropped. The step count grows even when the list pointer is null.
    composition.chordBuffer.stepCount += chord.length / kStepTicks;
    return 1;
}

// The on-bass text of an entry: none while it is blank.
const char* TransposeText(const Composition& composition, int i) {
    const char* t = composition.chordBuffer.editTranspose[i];
    // A character counts as blank when it is a space or a NUL, so "  " and " \0" give nullptr
    // while "07" is returned as is.
    return (t[0] == ' ' || t[0] == '\0') && (t[1] == ' ' || t[1] == '\0') ? nullptr : t;
}

}  // namespace

bool HasZeroEntry(const std::uint8_t* structure) {
    // The walk goes one entry past the chord count because the end entry may follow the last
    // chord.
    for (int i = 0; i <= kMaxChordEntries; ++i)
        if (LengthIsZero(structure, i)) return true;
    return false;
}

// Returns 1 at the first zero entry. Reaching kMaxChordEntries without one, or a full block table,
// ends in the error and 0; chords appended before stay in the lists. Entries here carry no on-bass
// text.
int BuildChordListsFromStyle(Composition& composition) {
    ClearChordLists(composition);
    for (int i = 0; i <= kMaxChordEntries; ++i) {
        if (LengthIsZero(composition.style.harmonyStructure, i)) return 1;
        if (i == kMaxChordEntries) break;
        const ChordRecord chord(composition.style, EntryAt(composition.style.harmonyStructure, i),
                                nullptr, composition.fixedBassPitch);
        if (!AppendChordToLists(composition, i, chord)) break;
    }
    ShowErrorMessage(kChordEditingError);
    return 0;
}

int RebuildChordListsFromBuffer(Composition& composition) {
    ClearChordLists(composition);
    for (int i = 0; i <= kMaxChordEntries; ++i) {
        if (LengthIsZero(composition.chordBuffer.editBuffer, i)) return 1;
        if (i == kMaxChordEntries) break;
        const ChordRecord chord(composition.style, EntryAt(composition.chordBuffer.editBuffer, i),
                                TransposeText(composition, i), composition.fixedBassPitch);
        // Unlike the build from the style, a full block table here returns 1 without a message,
        // keeping the chords added so far.
        if (!AppendChordToLists(composition, i, chord)) return 1;
    }
    ShowErrorMessage(kInitializeEditingError);
    return 0;
}

void LoadChordBufferFromStyle(Composition& composition) {
    std::memcpy(composition.chordBuffer.editBuffer, composition.style.harmonyStructure,
                sizeof composition.chordBuffer.editBuffer);
    // Two blanks per entry make TransposeText give nullptr for every chord.
    for (auto& text : composition.chordBuffer.editTranspose) {
        text[0] = ' ';
        text[1] = ' ';
    }
    // Custom chords carry no key changes.
    for (int point = 0; point < 2; ++point) {
        composition.keyChanges.blocks[point] = -1;
        composition.keyChanges.shift[point] = 0;
    }
    RebuildChordListsFromBuffer(composition);
}

// Blocks are read in block-number order, not in sequence order, so a block the sequence repeats is
// listed once. Null lists are skipped.
std::vector<NoteEvent> ChordProgression(const Composition& composition) {
    std::vector<NoteEvent> chords;
    for (int b = 0; b < composition.info.blockCount && b < kMaxBlocks; ++b) {
        const NoteList* list = composition.info.blockChords[b];
        if (!list) continue;
        for (int i = 0; i < list->Count(); ++i)
            chords.push_back(*list->Event(i));
    }
    return chords;
}

int SetChordProgression(Composition& composition, const std::vector<NoteEvent>& chords) {
    // The size is checked before clearing, so too many chords leave the lists as they were.
    if (static_cast<int>(chords.size()) > kMaxChordEntries) {
        ShowErrorMessage(kChordsTooManyError);
        return 0;
    }
    ClearChordLists(composition);
    for (std::size_t i = 0; i < chords.size(); ++i) {
        // Blocks open every fourth chord, as in AppendChordToLists, but the size of the block
        // table is not checked here.
        if (i % kChordsPerBlock == 0) {
            ++composition.info.blockCount;
            composition.info.blockSequence[composition.info.blockSequenceLength++] =
                composition.info.blockCount;
        }
        NoteList* list = composition.info.blockChords[composition.info.blockCount - 1];
        if (list) list->AppendCopy(chords[i]);
        composition.chordBuffer.stepCount += chords[i].length / kStepTicks;
    }
    return 1;
}

int WriteChordEntriesToStyle(const Composition& composition, MusicStyle& style) {
    const std::vector<NoteEvent> chords = ChordProgression(composition);
    if (static_cast<int>(chords.size()) > kMaxChordEntries) {
        ShowErrorMessage(kChordsTooManyError);
        return 0;
    }
    std::uint8_t* out = style.harmonyStructure;
    for (const NoteEvent& c : chords) {
        // Lengths are clamped to 0..65535 before splitting: 70000 is stored as 0xFF 0xFF, and a
        // negative length as 0.
        const int length = std::clamp(c.length, 0, 0xFFFF);
        out[0] = static_cast<std::uint8_t>(length >> 8);
        out[1] = static_cast<std::uint8_t>(length & 0xFF);
        std::memcpy(out + 2, c.chordCode, 4);
        out += kEntryBytes;
    }
    out[0] = 0;
    out[1] = 0;
    return 1;
}

int WriteChordListsToStyle(Composition& composition, MusicStyle& style, int beatsPerBar) {
    if (!WriteChordEntriesToStyle(composition, style)) return 0;
    std::memcpy(composition.chordBuffer.scaleMask.text, kMajorScaleNotes,
                sizeof composition.chordBuffer.scaleMask.text);
    // Tune length is in bars, rounded up. For example, 14 steps at 4 beats a bar give 3 bars and a
    // remainder, so 4. A beats value below 1 counts as 1.
    const int beats = std::max(1, beatsPerBar);
    style.tuneLength = composition.chordBuffer.stepCount / beats +
                       (composition.chordBuffer.stepCount % beats ? 1 : 0);
    return 1;
}

int SaveChordFile(const Composition& composition, const std::string& folder) {
    // The whole structure is written, so bytes left past the end entry go into the file as well.
    if (!WriteChordEntriesToStyle(composition, composition.style)) return 0;
    const std::string path = folder + "/" + kChordFileName;
    if (!platform::ReplaceFileContents(path, composition.style.harmonyStructure,
                                       sizeof composition.style.harmonyStructure)) {
        ShowErrorMessage(kChordFileError);
        return 0;
    }
    return 1;
}

namespace {

// Why bytes are no chord file, as a finding: the kind in the low byte of the
// code, the 1-based chord it was found at above it, and a refused chord's
// four code bytes (the first in the high byte) as the chunk id.
struct ChordFault {
    std::uint32_t code = kChordFileSound;
    std::uint32_t codeBytes = 0;
};

ChordFault FaultOf(std::span<const std::uint8_t> bytes) {
    for (int i = 0; i <= kMaxChordEntries; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * kEntryBytes;
        // Each entry must first hold its two length bytes; a zero length then ends the list
        // soundly, before the code is checked.
        if (at + 2 > bytes.size()) return {kChordListUnended};
        if (bytes[at] == 0 && bytes[at + 1] == 0) return {};
        if (i == kMaxChordEntries) break;
        // The 1-based chord number sits above the low byte. For example, a second chord whose code
        // is refused gives (2 << 8) | kNotAChord.
        const std::uint32_t number = static_cast<std::uint32_t>(i + 1) << 8;
        if (at + kEntryBytes > bytes.size()) return {number | kChordCutOff};
        if (IsChordCodeText(reinterpret_cast<const char*>(bytes.data() + at + 2))) continue;
        std::uint32_t codeBytes = 0;
        // The four code bytes are packed with the first in the high byte.
        for (int k = 0; k < 4; ++k)
            codeBytes = codeBytes << 8 | bytes[at + 2 + k];
        return {number | kNotAChord, codeBytes};
    }
    return {kTooManyChords};
}

std::string FaultWords(std::uint32_t code, std::uint32_t codeBytes) {
    // Example: code (2 << 8) | kChordCutOff gives "chord 2 is cut off".
    const std::string number = "chord " + std::to_string(code >> 8);
    switch (code & 0xFF) {
        case kChordListUnended:
            return "it ends before its list of chords does";
        case kChordCutOff:
            return number + " is cut off";
        case kNotAChord: {
            std::string shown;
            for (int shift = 24; shift >= 0; shift -= 8) {
                const char c = static_cast<char>(codeBytes >> shift);
                // A byte outside 0x21..0x7E, space included, shows as '?'; as a signed char, bytes
                // above 0x7F are negative and fall outside too.
                shown += c > 0x20 && c < 0x7F ? c : '?';
            }
            return number + " (\"" + shown + "\") is not a chord";
        }
        case kTooManyChords:
            return "it holds more than " + std::to_string(kMaxChordEntries) + " chords";
        default:
            // The sound code gives an empty string, which ChordFileFault returns for bytes that
            // can be loaded.
            return {};
    }
}

const ReporterWords kChordFileWords{
    FindingKind::Error,
    [](std::uint32_t code, std::uint32_t codeBytes) {
        // Example: "\"chord.dat\" can not be loaded: chord 2 is cut off."
        return std::string("\"") + kChordFileName + "\" can not be loaded: " +
               FaultWords(code, codeBytes) + ".";
    },
    nullptr};

}  // namespace

std::string ChordFileFault(std::span<const std::uint8_t> bytes) {
    const ChordFault fault = FaultOf(bytes);
    return FaultWords(fault.code, fault.codeBytes);
}

int ReadChordFile(Composition& composition, const std::string& folder, ReadLog& log) {
    const std::string path = folder + "/" + kChordFileName;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        log.Add(kProgramErrorWords, kChordFileError);
        return 0;
    }
    // Up to 4096 bytes; each chord up to the end entry must lie in them.
    std::uint8_t bytes[kHarmonyStructureBytes];
    file.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(sizeof bytes));
    // A negative gcount counts as no bytes read.
    const auto got = static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0));
    // Only the bytes actually read are judged, so a short file is faulted at its own end, not on
    // leftover buffer contents.
    const ChordFault fault = FaultOf(std::span(bytes, got));
    if (fault.code != kChordFileSound) {
        log.AddChunk(kChordFileWords, fault.code, fault.codeBytes);
        return 0;
    }
    // A shorter file leaves the style's bytes after its end entry.
    std::memcpy(composition.style.harmonyStructure, bytes, got);
    LoadChordBufferFromStyle(composition);
    return 1;
}

int LoadChordFile(Composition& composition, const std::string& folder) {
    ReadLog log;
    const int loaded = ReadChordFile(composition, folder, log);
    // Findings are shown whether the load succeeded or not.
    log.ShowAll();
    return loaded;
}
