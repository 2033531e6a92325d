/*
 * Keeps findings in a vector in the order made and later logs or shows them. Made stamps each one
 * with its reporter's words, its kind, a once-per-run flag and a count of one. AddOnce folds a
 * repeat into its first match. ShowAll empties the vector, logs the offsets, then shows one box
 * per finding.
 */
#include "core/read_log.h"

#include <cstdio>

#include "core/reporters.h"

namespace {

ReadFinding Made(const ReporterWords& words, std::uint32_t code, std::uint32_t chunkId,
                 std::size_t offset) {
    // oncePerRun is fixed from the words when the finding is made: it is true exactly when the
    // reporter gives a firstTelling function.
    return {&words, words.kind, words.firstTelling != nullptr, code, chunkId, offset, 1};
}

void LogOffsetsOf(const std::vector<ReadFinding>& findings) {
    bool any = false;
    for (const ReadFinding& f : findings) {
        // Findings without an offset are skipped, and stderr is flushed only when at least one
        // line was written.
        if (f.offset == ReadLog::kNoOffset) continue;
        std::fprintf(stderr, "zaw read: %s (at byte %zu, found %zu times)\n",
                     FindingText(f).c_str(), f.offset, f.count);
        any = true;
    }
    if (any) std::fflush(stderr);
}

}  // namespace

const ReporterWords kProgramErrorWords{
    FindingKind::Error,
    [](std::uint32_t code, std::uint32_t) {
        const char* text = ErrorCodeText(code);
        return FormatClassMessage("ZAWC", code, text ? text : kUnknownErrorText);
    },
    nullptr};

std::string FindingText(const ReadFinding& finding) {
    return finding.reporter ? finding.reporter->text(finding.code, finding.chunkId) : std::string();
}

void ReadLog::AddChunk(const ReporterWords& words, std::uint32_t code, std::uint32_t chunkId,
                       std::size_t offset) {
    findings_.push_back(Made(words, code, chunkId, offset));
}

void ReadLog::AddOnce(const ReporterWords& words, std::uint32_t code, std::size_t offset) {
    AddOnce(Made(words, code, 0, offset));
}

void ReadLog::AddOnce(const ReadFinding& finding) {
    for (ReadFinding& f : findings_) {
        // A match needs the same reporter object, code and chunk id, so the same code from two
        // reporters stays two separate findings.
        if (f.reporter == finding.reporter && f.code == finding.code &&
            f.chunkId == finding.chunkId) {
            ++f.count;
            return;
        }
    }
    ReadFinding first = finding;
    first.count = 1;
    findings_.push_back(first);
}

void ReadLog::LogOffsets() const {
    LogOffsetsOf(findings_);
}

void ReadLog::ShowAll() {
    std::vector<ReadFinding> shown;
    // Swapping first leaves the log empty while boxes are up, so findings added in the meantime
    // wait for a later call.
    shown.swap(findings_);
    LogOffsetsOf(shown);
    for (const ReadFinding& f : shown) {
        const ReporterWords* words = f.reporter;
        if (!words) continue;
        if (f.oncePerRun && !words->firstTelling(f.code)) continue;
        // Program-wide codes get ShowErrorMessage's box and pause instead of going through the
        // text function.
        if (words == &kProgramErrorWords) {
            ShowErrorMessage(f.code);
            continue;
        }
        const std::string text = words->text(f.code, f.chunkId);
        if (f.kind == FindingKind::Error) {
            ShowErrorBox(text);
        } else {
            ShowInfoBox(text);
        }
    }
}
