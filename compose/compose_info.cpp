/*
 * Keeps the working record of a tune and its chord sequence. The constructor allocates the
 * per-block note lists and a zeroed time chart for each block. A chart that cannot be allocated
 * shows a box and stays empty, so TimeChart returns nullptr for it. Reset clears only the
 * per-attempt lists and the block sequence, keeping the chords and time charts. The chords are
 * heap records owned through the chords array and freed by ClearChords or the destructor.
 */
#include "compose/compose_info.h"

#include <algorithm>

const char* const kComposeInfoErrorText = "ComposeInformation::ErrorMsg";

ComposeInformation::ComposeInformation() {
    AllocateNoteListArray(blockChords);
    AllocateNoteListArray(blockMelodies);
    AllocateNoteListArray(blockSecondMelodies);
    for (MemoryBlock& chart : timeCharts) {
        chart = AllocZeroed(kTimeChartSlots * sizeof(int));
        if (!chart) ShowErrorMessage(kNoMemoryForTimeChart);
    }
}

ComposeInformation::~ComposeInformation() {
    ClearChords();
    for (MemoryBlock& chart : timeCharts)
        FreeBlock(chart);
    melody.Clear();
    secondMelody.Clear();
    labels.Clear();
    DeleteNoteListArray(blockChords);
    DeleteNoteListArray(blockMelodies);
    DeleteNoteListArray(blockSecondMelodies);
}

void ComposeInformation::Reset() {
    blockSequenceLength = 0;
    ClearNoteListArray(blockChords);
    melody.Clear();
    secondMelody.Clear();
    labels.Clear();
}

bool ComposeInformation::AddChord(const MusicStyle& style, const HarmonyStructureEntry& entry,
                                  int number, int fixedBassPitch) {
    if (number < 0 || number > 99) return false;
    if (chordCount >= kMaxChords) {
        ErrorMsg();
        return false;
    }
    // Two digits with no terminator, for example number 7 gives '0','7' and 42 gives '4','2'.
    const char text[2] = {static_cast<char>('0' + number / 10),
                          static_cast<char>('0' + number % 10)};
    // The record belongs to the array until ClearChords deletes it.
    chords[chordCount++] = new ChordRecord(style, entry, text, fixedBassPitch);
    return true;
}

void ComposeInformation::ClearChords() {
    for (int i = 0; i < chordCount; ++i) {
        delete chords[i];
        chords[i] = nullptr;
    }
    chordCount = 0;
}

int ComposeInformation::TotalChordLength() {
    if (chordCount > kMaxChords) ErrorMsg();
    // The count is capped so the loop never reads past the array.
    int n = chordCount < kMaxChords ? chordCount : kMaxChords;
    int total = 0;
    for (int i = 0; i < n; ++i)
        total += chords[i]->length;
    return total;
}

void ComposeInformation::ErrorMsg() {
    ShowErrorBox(kComposeInfoErrorText);
}

int* ComposeInformation::TimeChart(int block) {
    if (block < 0 || block >= kMaxBlocks || !timeCharts[block]) return nullptr;
    return reinterpret_cast<int*>(timeCharts[block].data());
}

void TransposeChordsDownFrom(ComposeInformation& info, int n) {
    // Both n of 0 and n of 1 start at the first chord. An n of 3 starts at index 2.
    for (int i = std::max(n, 1) - 1; i < info.chordCount; ++i)
        info.chords[i]->TransposeDown();
}

void TransposeChordsUpFrom(ComposeInformation& info, int n) {
    for (int i = std::max(n, 1) - 1; i < info.chordCount; ++i)
        info.chords[i]->TransposeUp();
}
