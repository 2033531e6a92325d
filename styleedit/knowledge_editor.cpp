/*
 * Drives one opening of the knowledge-base editor. Opening reads the style's transition file and,
 * only when that file could be opened, its pattern file, and records on each side whether it
 * loaded, was refused or stayed unread. A file chosen with a button replaces its table only after
 * reading whole. Adding and deleting change the tables in memory and mark the side as added to. On
 * OK, ShouldWrite decides per side, a Prepare function turns the table back into bytes and runs
 * the checker on them, and WriteKnowledgeBytes replaces the file.
 */
#include "styleedit/knowledge_editor.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "compose/knowledge_base.h"
#include "core/utilities.h"
#include "platform/paths.h"
#include "style/key_setup.h"
#include "style/style_table.h"

namespace {

// Reads a side's file into its table through the reader given; the side is
// loaded, refused or left unread (could not be opened).
template <typename Table, typename Reader>
ErrorCode LoadSide(KnowledgeSide& side, Table& table, const std::string& path, Reader read,
                   ErrorCode openFailure) {
    // The side is reset first, with its path but unread, so a file that cannot be opened leaves
    // the side unread and the table as it was.
    side = KnowledgeSide{path, KnowledgeSideState::kUnread, false};
    std::string bytes;
    if (!ReadKnowledgeBytes(path, bytes)) return openFailure;
    // The open-failure code is handed to the reader as its failure code; any nonzero result marks
    // the side refused, so ShouldWrite never overwrites that file, and the table is not touched.
    auto result = read(bytes, openFailure);
    if (result.code != 0) {
        side.state = KnowledgeSideState::kRefused;
        return result.code;
    }
    table = std::move(result.entries);
    side.state = KnowledgeSideState::kLoaded;
    return 0;
}

// Gives the transition reader the shape LoadSide expects: a result with code and entries.
TransitionRead ReadTransitions(std::string_view bytes, ErrorCode failure) {
    return ReadTransitionFile(bytes, failure);
}

struct PatternTable {
    ErrorCode code = 0;
    std::vector<ChordPattern> entries;
};
// Repackages the pattern reader's result into the code and entries shape that LoadSide reads,
// moving the patterns rather than copying them.
PatternTable ReadPatterns(std::string_view bytes, ErrorCode failure) {
    PatternRead read = ReadPatternFile(bytes, failure);
    return {read.code, std::move(read.patterns)};
}

// Whether anything stands at the path (a file that could not be read among
// them); when that cannot be told, something is taken to stand there.
bool SomethingStandsAt(const std::string& path) {
    // symlink_status does not follow links, so a dangling link counts as standing there; an error
    // other than a missing path yields a type other than not_found.
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() !=
           std::filesystem::file_type::not_found;
}

// Serves both tables; the signed bounds test turns a negative index, as well as one past the end,
// into no change.
void DeleteAt(auto& table, int index) {
    if (index < 0 || index >= static_cast<int>(table.size())) return;
    table.erase(table.begin() + index);
}

}  // namespace

// Reads up to one byte more than kKnowledgeFileMaxBytes in a single fread, so a caller can tell a
// file over the limit from one exactly at it; on a read error the bytes are emptied and false is
// returned.
bool ReadKnowledgeBytes(const std::string& path, std::string& bytes) {
    bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    bytes.resize(kKnowledgeFileMaxBytes + 1);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    bytes.resize(failed ? 0 : got);
    return !failed;
}

// The editor is reset to empty tables and unread sides, and the pattern path is worked out before
// loading so it can be stored even when that side stays unread.
std::vector<ErrorCode> OpenKnowledgeFiles(KnowledgeEditor& editor, const MusicStyle& style) {
    editor = KnowledgeEditor{};
    std::vector<ErrorCode> codes;
    const std::string patternPath = KnowledgeFilePath(FieldText(style.resolutionKnowledgeBase));
    const ErrorCode first =
        LoadSide(editor.transitionSide, editor.transitions,
                 KnowledgeFilePath(FieldText(style.knowledgeBase)), ReadTransitions,
                 kKnowledgeTransitionLoad);
    if (first) codes.push_back(first);
    // Only a transition file that could not be opened stops here; a refused transition file still
    // lets the pattern file be read.
    if (editor.transitionSide.state == KnowledgeSideState::kUnread) {
        // The pattern file stays unread; its button still names it.
        editor.patternSide.path = patternPath;
        return codes;
    }
    if (ErrorCode second = LoadSide(editor.patternSide, editor.patterns, patternPath, ReadPatterns,
                                    kKnowledgePatternLoad))
        codes.push_back(second);
    return codes;
}

ErrorCode ChooseTransitionFile(KnowledgeEditor& editor, const std::string& path,
                               MusicStyle& style) {
    // Nothing in the editor or style is assigned until the file has been read and parsed, so every
    // early return leaves them as they were.
    if (path.size() > kKnowledgePathLimit) return kKnowledgeOpenFailed;
    std::string bytes;
    if (!ReadKnowledgeBytes(path, bytes)) return kKnowledgeOpenFailed;
    TransitionRead read = ReadTransitionFile(bytes, kKnowledgeOpenFailed);
    if (read.code) return read.code;
    editor.transitions = std::move(read.entries);
    editor.transitionSide = {path, KnowledgeSideState::kLoaded, false};
    // The style's field takes the path; the 127-byte limit checked above keeps it within the
    // field's size with its terminating zero.
    SetFieldText(style.knowledgeBase, sizeof style.knowledgeBase, path);
    return 0;
}

ErrorCode ChoosePatternFile(KnowledgeEditor& editor, const std::string& path, MusicStyle& style) {
    if (path.size() > kKnowledgePathLimit) return kKnowledgeOpenFailed;
    std::string bytes;
    if (!ReadKnowledgeBytes(path, bytes)) return kKnowledgeOpenFailed;
    // A file over the size limit, and a file failing the quick pattern check, are refused before
    // parsing, the latter with its own code.
    if (bytes.size() > kKnowledgeFileMaxBytes) return kKnowledgeOpenFailed;
    if (!PatternFileLooksSound(bytes)) return kKnowledgePatternCheck;
    PatternRead read = ReadPatternFile(bytes, kKnowledgeOpenFailed);
    if (read.code) return read.code;
    editor.patterns = std::move(read.patterns);
    editor.patternSide = {path, KnowledgeSideState::kLoaded, false};
    SetFieldText(style.resolutionKnowledgeBase, sizeof style.resolutionKnowledgeBase, path);
    return 0;
}

// addedTo matters only for an unread side, where it allows ShouldWrite to create a missing file.
bool AddTransition(KnowledgeEditor& editor, const std::string& pair) {
    Transition entry;
    if (!TransitionFromPair(pair, entry)) return false;
    editor.transitions.push_back(entry);
    editor.transitionSide.addedTo = true;
    return true;
}

// Each chord code must be exactly kChordCodeLength bytes, and a pattern holds 1 to
// kMaxPatternChords codes.
bool AddPattern(KnowledgeEditor& editor, const std::vector<std::string>& chords) {
    if (chords.empty() || chords.size() > kMaxPatternChords) return false;
    for (const std::string& code : chords)
        if (code.size() != kChordCodeLength) return false;
    editor.patterns.push_back(chords);
    editor.patternSide.addedTo = true;
    return true;
}

void DeleteTransition(KnowledgeEditor& editor, int index) {
    DeleteAt(editor.transitions, index);
}

void DeletePattern(KnowledgeEditor& editor, int index) {
    DeleteAt(editor.patterns, index);
}

// A loaded side always writes; a refused side fails both tests and never writes.
bool ShouldWrite(const KnowledgeSide& side) {
    if (side.state == KnowledgeSideState::kLoaded) return true;
    // A side that was never read may only create its file: the table holds
    // none of the entries of a file standing there (the pattern file left
    // unread beside a transition file that could not be opened, or a file
    // that could not be read), and writing it would lose them.
    return side.state == KnowledgeSideState::kUnread && side.addedTo &&
           !SomethingStandsAt(side.path);
}

KnowledgeCheckContext KnowledgeContextFor(const MusicStyle& style) {
    KnowledgeCheckContext context;
    // The checker is told the key is minor only when the style's key value is 2.
    context.minorKey = style.key == 2;
    std::string name;
    {
        // Only the chart's name is copied under the lock, so the file read below runs without
        // holding it.
        std::lock_guard lock(StyleRecordMutex());
        name = FieldText(WorkingKeySetup.cadenceTimeChart);
    }
    std::string folder;
    GetProgramDirectory(folder);
    std::string chart;
    // When the chart cannot be read, the context carries no chart and no error is returned.
    if (ReadKnowledgeBytes(platform::JoinPath(folder, name), chart))
        context.cadenceTimeCharts.push_back(chart);
    return context;
}

KnowledgeSave PrepareTransitionSave(const KnowledgeEditor& editor,
                                    const KnowledgeCheckContext& context) {
    // The bytes come from the table as it stands; the faults are returned with them for the
    // caller, and nothing here stops the write.
    KnowledgeSave save{WriteTransitionFile(editor.transitions), {}};
    save.faults = CheckKnowledgeFile(KnowledgeFileKind::kTransitions, save.bytes, context);
    return save;
}

KnowledgeSave PreparePatternSave(const KnowledgeEditor& editor,
                                 const KnowledgeCheckContext& context) {
    KnowledgeSave save{WritePatternFile(editor.patterns), {}};
    save.faults = CheckKnowledgeFile(KnowledgeFileKind::kCadences, save.bytes, context);
    return save;
}

ErrorCode WriteKnowledgeBytes(const std::string& path, const std::string& bytes,
                              ErrorCode failure, int* error) {
    // An oversized save is refused before the file is touched, so the old file stays and error
    // reports EFBIG.
    if (bytes.size() > kKnowledgeFileMaxBytes) {
        if (error) *error = EFBIG;
        return failure;
    }
    return platform::ReplaceFileContents(path, bytes.data(), bytes.size(), error) ? 0 : failure;
}
