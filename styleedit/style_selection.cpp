/*
 * Links the style selection dialog's buttons to entries of ComposeStyleSelection or
 * ConvertStyleSelection, and edits catalogue entries through WorkingStyle. Each button function
 * first checks the page and button range, and the current PanelMode, loaded on each call, picks
 * the table. A square click selects its button, copies the catalogue entry into WorkingStyle, runs
 * the hub and writes WorkingStyle back to the entry. Titles and descriptions are converted from
 * CP932 to UTF-8 through iconv.
 */
#include "styleedit/style_selection.h"

#include <iconv.h>

#include <cstring>
#include <vector>

#include "core/reporters.h"
#include "style/style_table.h"

StyleSelectionView TheStyleSelectionView;

namespace {

// Shown when the square of slot 0 is clicked.
constexpr ErrorCode kCantEditStyle = 0xFF01011D;  // "Can't edit this style!"

bool ValidButton(int page, int k) {
    return page >= 0 && page < kStylePageCount && k >= 1 && k <= kStyleButtonsPerPage;
}

}  // namespace

std::int32_t* StyleSelectionEntry(int mode, int page, int k) {
    if (!ValidButton(page, k)) return nullptr;
    // Each page owns kStyleSlots entries, so page 2, button 3 is entry 2 * 24 + 2 = 50.
    if (mode == kPanelModeCompose) return &ComposeStyleSelection[page * kStyleSlots + k - 1];
    if (mode == kPanelModeConvert)
        return k == 1 ? &ConvertStyleSelection[0] : &ConvertStyleSelection[page * kStyleSlots + k - 1];
    return nullptr;
}

void SetStyleSelected(int page, int k, int value) {
    if (std::int32_t* entry = StyleSelectionEntry(PanelMode.load(), page, k)) *entry = value;
}

void LoadStyleButtonStates(int page, StyleButtonStates& states) {
    states.fill(0);
    for (int k = 1; k <= kStyleButtonsPerPage; ++k) {
        if (const std::int32_t* entry = StyleSelectionEntry(PanelMode.load(), page, k))
            states[k - 1] = *entry;
    }
}

int UpdateSelectedStyleCount() {
    TheStyleSelectionView.selectedCount = CountSelectedStyles();
    return TheStyleSelectionView.selectedCount;
}

int TurnStylePage(int page, int step) {
    const int next = page + step;
    // Turning wraps around: page 0 with step -1 gives 8, and page 8 with step +1 gives 0.
    if (next < 0) return kStylePageCount - 1;
    if (next >= kStylePageCount) return 0;
    return next;
}

void ClickStyleButton(int page, int k, StyleButtonStates& states, bool select) {
    if (!ValidButton(page, k)) return;
    if (PanelMode.load() == kPanelModeConvert) {
        // Convert mode allows a single choice, so the states and the whole convert table are
        // cleared first.
        states.fill(0);
        ClearConvertStyleSelection();
        states[k - 1] = 1;
    } else {
        // A toggle turns state 1 into 0 and any other value into 1.
        states[k - 1] = select ? 1 : (states[k - 1] == 1 ? 0 : 1);
    }
    SetStyleSelected(page, k, states[k - 1]);
}

SquareOutcome ClickStyleSquare(int page, int j, StyleButtonStates& states,
                               const std::function<void()>& hub) {
    if (!ValidButton(page, j)) return SquareOutcome::Ignored;
    ClickStyleButton(page, j, states, true);
    states[j - 1] = 1;
    if (j == 1) {
        ShowErrorMessage(kCantEditStyle);
        SetStyleSelected(page, 1, 1);
        return SquareOutcome::Refused;
    }
    MusicStyle entry;
    GetStyleEntry(page, j - 1, entry);
    // Blankness is judged before the hub can change the style.
    const bool blank = IsBlankStyle(entry);
    SetWorkingStyle(entry);
    MusicStyle before;
    // The snapshot is taken after SetWorkingStyle, so a hub that changes nothing compares equal
    // and the style stays untitled.
    GetWorkingStyle(before);
    if (hub) hub();
    GetWorkingStyle(entry);
    // A style defined in an empty slot is named when it is first kept, if
    // it was left without a title, so it is composed and shown by a name.
    if (blank && std::memcmp(&before, &entry, sizeof entry) != 0)
        NameUntitledStyle(entry, page, j - 1);
    SetStyleEntry(page, j - 1, entry);
    SetStyleSelected(page, j, 1);
    return SquareOutcome::Edited;
}

std::string StyleButtonCaption(int page, int k) {
    if (!ValidButton(page, k)) return std::string();
    if (k == 1 && PanelMode.load() == kPanelModeConvert) return "Format Change";
    MusicStyle entry;
    GetStyleEntry(page, k - 1, entry);
    if (!IsBlankStyle(entry)) NameUntitledStyle(entry, page, k - 1);
    return StyleTextToUtf8(DisplayTitle(entry));
}

std::string StyleButtonTooltip(int page, int k) {
    if (!ValidButton(page, k)) return std::string();
    MusicStyle entry;
    GetStyleEntry(page, k - 1, entry);
    return StyleTextToUtf8(FieldText(entry.description));
}

std::string StyleTextToUtf8(const std::string& cp932) {
    bool plain = true;
    // Text with only bytes below 0x80 is returned without opening iconv.
    for (unsigned char c : cp932) plain = plain && c < 0x80;
    if (plain) return cp932;
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return cp932;
    std::vector<char> in(cp932.begin(), cp932.end());
    // Four output bytes per input byte, plus 4, are given as room for the conversion.
    std::vector<char> out(cp932.size() * 4 + 4);
    char* src = in.data();
    char* dst = out.data();
    std::size_t left = in.size();
    std::size_t room = out.size();
    const std::size_t done = iconv(cd, &src, &left, &dst, &room);
    iconv_close(cd);
    // Anything that would not convert keeps the bytes as they came.
    if (done == static_cast<std::size_t>(-1) || left != 0) return cp932;
    return std::string(out.data(), static_cast<std::size_t>(dst - out.data()));
}
