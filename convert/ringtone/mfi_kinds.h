// The MFi voice kinds the MFi writers make, one row a kind: what its header
// says, how many tracks it holds and how its notes are coded, and how the
// drivers prepare a song for it. Every writer and driver asks MfiKindOf.
#pragma once

#include <string_view>

#include "core/output_formats.h"

struct MfiKind {
    int kind = 0;                       // an mfi_voice constant
    std::string_view version = "0100";  // the header's "vers"
    int tracks = 1;                     // the tracks of the image, also the header's count
    bool twoByteNotes = false;          // notes without a velocity byte
    // The readers play channel 9 (channel 1 of track 2) as drums, so the
    // slots take channels as a reader plays them.
    bool drumChannel = false;
    // The channel rows of the single-track types written with it: a
    // sixteen-row type with another kind is refused as an invalid file.
    int singleRows = 0;
    // The multi-track driver folds fine tune into the notes, and keeps this
    // percent of each note's length.
    bool foldFineTune = false;
    int lengthPercent = 80;
};

// clang-format off
inline constexpr MfiKind kMfiKinds[] = {
    {.kind = mfi_voice::kMelo1, .twoByteNotes = true, .singleRows = 4},
    {.kind = mfi_voice::kMelo252, .twoByteNotes = true, .singleRows = 4},
    {.kind = mfi_voice::kMelo4, .version = "0200", .tracks = 4, .drumChannel = true, .singleRows = 16},
    {.kind = mfi_voice::kMelo5, .version = "0200", .tracks = 4, .drumChannel = true, .singleRows = 16},
    {.kind = mfi_voice::kCmid, .version = "0200", .tracks = 4},
    {.kind = mfi_voice::kPmd, .version = "0200", .singleRows = 16},
    {.kind = mfi_voice::kMulti6, .version = "0300", .tracks = 4, .foldFineTune = true, .lengthPercent = 95},
    {.kind = mfi_voice::kMulti7, .version = "0300", .tracks = 4, .foldFineTune = true, .lengthPercent = 95},
    {.kind = mfi_voice::kMulti8, .version = "0200", .tracks = 4},
    {.kind = mfi_voice::kMulti9, .version = "0200", .tracks = 4},
    {.kind = mfi_voice::kMulti32, .version = "0300", .tracks = 4, .foldFineTune = true, .lengthPercent = 100},
};
// clang-format on

// The row of a kind the writers do not make (the read-only kinds).
inline constexpr MfiKind kOtherMfiKind{};

// The row of the kind; a kind without one has the defaults: version "0100",
// one track.
constexpr const MfiKind& MfiKindOf(int kind) {
    for (const MfiKind& row : kMfiKinds)
        if (row.kind == kind) return row;
    return kOtherMfiKind;
}

constexpr bool TwoByteNotesAgree() {
    for (const MfiKind& row : kMfiKinds)
        if (row.twoByteNotes != mfi_voice::IsTwoByteNote(row.kind)) return false;
    return true;
}
static_assert(TwoByteNotesAgree(), "the kinds of two-byte notes are mfi_voice's");
