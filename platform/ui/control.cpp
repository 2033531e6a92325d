/*
 * Holds each control's state and passes it to the backend's peer, if any. Each programmatic setter
 * checks that it runs on the UI thread, changes the state and then calls Synced so the peer shows
 * it. Each User* method, which the backend or a test driver calls, does nothing while the control
 * is disabled; otherwise it changes the state, syncs, and only then tells the window's handler
 * through DispatchControl. Edit text always goes through Filtered and then CutToLength, so
 * digits-only and the length limit hold whichever path set it.
 */
#include "platform/ui/control.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>

#include "platform/ui/window.h"

namespace platform::ui {

Control::Control(Window& window, ControlKind kind, const Rect& bounds, int id)
    : window_(window), kind_(kind), id_(id), bounds_(bounds) {
    // A check box's range is 0..1, so clamping keeps its value at 0 or 1.
    if (kind == ControlKind::CheckBox) high_ = 1;
}

void Control::AttachPeer(std::unique_ptr<ControlPeer> peer) {
    // Syncing at once lets a peer attached late show the state set before it existed.
    peer_ = std::move(peer);
    Synced();
}

void Control::Synced() {
    // With no peer attached, state changes are only stored.
    if (peer_) peer_->Sync();
}

void Control::Move(const Rect& bounds) {
    CheckUiThread("Control::Move");
    bounds_ = bounds;
    Synced();
    window_.Invalidate(true);
}

void Control::Show(bool visible) {
    CheckUiThread("Control::Show");
    visible_ = visible;
    Synced();
    // Only an image holder needs its area repainted, because the window paints its image.
    if (kind_ == ControlKind::ImageHolder) window_.InvalidateRect(bounds_, true);
}

void Control::Enable(bool enabled) {
    CheckUiThread("Control::Enable");
    enabled_ = enabled;
    Synced();
}

std::string Control::Filtered(const std::string& utf8) const {
    if (kind_ != ControlKind::Edit || !numeric_) return utf8;
    std::string text;
    for (char c : utf8) {
        // A '-' is kept only when nothing has been kept yet, e.g. "a-1-2" gives "-12".
        if (!(c >= '0' && c <= '9') && !(c == '-' && text.empty())) continue;
        text.push_back(c);
    }
    return text;
}

// Counts lead bytes and cuts just before the one that would be character n+1. For "aé" (bytes 61
// C3 A9) and n = 1, the lead byte C3 arrives with the count at 1, so the result is "a". A text
// with n characters or fewer comes back whole.
std::string FirstCharacters(const std::string& utf8, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // A byte that does not continue a sequence starts a character.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && count++ == n)
            return utf8.substr(0, i);
    }
    return utf8;
}

std::string Control::CutToLength(const std::string& utf8) const {
    std::string text = Filtered(utf8);
    // Controls other than edits are returned unfiltered, and a maximum of 0 means no limit.
    if (kind_ != ControlKind::Edit || maxLength_ <= 0) return text;
    return FirstCharacters(text, static_cast<std::size_t>(maxLength_));
}

void Control::SetText(const std::string& utf8) {
    CheckUiThread("Control::SetText");
    text_ = CutToLength(utf8);
    Synced();
}

bool Control::TakesFocus() const {
    if (!visible_ || !enabled_ || bounds_.Empty()) return false;
    switch (kind_) {
        case ControlKind::ImageHolder:
        case ControlKind::TextView:
        case ControlKind::TextPane:
        case ControlKind::HtmlView:
            return false;
        default:
            return true;
    }
}

bool Control::HasFocus() const {
    return peer_ && peer_->HasFocus();
}

void Control::TakeFocus() {
    CheckUiThread("Control::TakeFocus");
    if (peer_) peer_->TakeFocus();
}

void Control::SetTooltip(const std::string& utf8) {
    CheckUiThread("Control::SetTooltip");
    tooltip_ = utf8;
    Synced();
}

void Control::SetFillColour(Rgb colour) {
    CheckUiThread("Control::SetFillColour");
    fill_ = colour;
    Synced();
}

void Control::SetImage(const Image* image) {
    CheckUiThread("Control::SetImage");
    image_ = image;
    Synced();
    window_.InvalidateRect(bounds_, false);
}

void Control::AddItem(const std::string& utf8, int value, Rgb colour) {
    CheckUiThread("Control::AddItem");
    items_.push_back(ListItem{utf8, value, colour});
    Synced();
}

void Control::ClearItems() {
    CheckUiThread("Control::ClearItems");
    items_.clear();
    selection_ = -1;
    Synced();
}

void Control::SetSelection(int index) {
    CheckUiThread("Control::SetSelection");
    // Any index outside the items, and not only -1, clears the selection. That keeps
    // SelectedValue's indexing within items_.
    selection_ = (index >= 0 && index < static_cast<int>(items_.size())) ? index : -1;
    Synced();
}

int Control::SelectedValue(int fallback) const {
    if (selection_ < 0) return fallback;
    return items_[selection_].value;
}

void Control::SetRange(int lo, int hi) {
    CheckUiThread("Control::SetRange");
    // Reversed bounds are swapped, so SetRange(10, 2) gives 2..10, and the current value is
    // clamped into the new range.
    if (hi < lo) std::swap(lo, hi);
    low_ = lo;
    high_ = hi;
    value_ = std::clamp(value_, low_, high_);
    Synced();
}

void Control::SetValue(int value) {
    CheckUiThread("Control::SetValue");
    value_ = std::clamp(value, low_, high_);
    // An up-down writes its clamped value into its buddy's text.
    if (kind_ == ControlKind::UpDown && buddy_) buddy_->SetText(std::to_string(value_));
    Synced();
}

void Control::SetPage(int page) {
    CheckUiThread("Control::SetPage");
    page_ = std::max(1, page);
    Synced();
}

void Control::SetTickFrequency(int every) {
    CheckUiThread("Control::SetTickFrequency");
    ticks_ = std::max(0, every);
    Synced();
}

void Control::SetNumeric(bool numeric) {
    CheckUiThread("Control::SetNumeric");
    numeric_ = numeric;
    // The existing text is filtered and cut again under the new rule.
    text_ = CutToLength(text_);
    Synced();
}

void Control::SetMaxLength(int length) {
    CheckUiThread("Control::SetMaxLength");
    maxLength_ = std::max(0, length);
    text_ = CutToLength(text_);
    Synced();
}

int Control::NumberOr(int fallback) const {
    int value = 0;
    const char* begin = text_.data();
    const char* end = begin + text_.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // A number past what an int holds is held to the int's end on its side,
    // so the caller's range holds it like any other too-large number.
    if (ec == std::errc::result_out_of_range)
        return *begin == '-' ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    // Parsing starts at the first byte and stops at the first non-digit, so "12ab" gives 12. Empty
    // text, a leading space or a '+' gives the fallback.
    if (ec != std::errc() || ptr == begin) return fallback;
    return value;
}

void Control::BindBuddy(Control* edit) {
    CheckUiThread("Control::BindBuddy");
    buddy_ = edit;
    // Binding fills the edit with the current value at once; passing null unbinds.
    if (buddy_) buddy_->SetText(std::to_string(value_));
    Synced();
}

void Control::UserSetText(const std::string& utf8) {
    if (!enabled_) return;
    const std::string held = CutToLength(utf8);
    // Only a cut at the maximum counts; dropped non-digits are no cut.
    const bool cut = held.size() < Filtered(utf8).size();
    text_ = held;
    Synced();
    window_.DispatchControl(*this, ControlEvent::TextChanged);
    if (cut) UserCutText();
}

void Control::UserOpenLink(const std::string& target) {
    if (!enabled_ || kind_ != ControlKind::HtmlView) return;
    const std::string file = target.substr(0, target.find('#'));
    // The target is joined to the folder of the current page, so "/d/a.html" with "b.html#x" gives
    // "/d/b.html". An absolute target replaces the path entirely.
    text_ = (std::filesystem::path(text_).parent_path() / file).lexically_normal().string();
    Synced();
    window_.DispatchControl(*this, ControlEvent::TextChanged);
}

void Control::UserCutText() {
    if (enabled_) window_.DispatchControl(*this, ControlEvent::TextCut);
}

void Control::UserSetValue(int value) {
    if (!enabled_) return;
    value_ = std::clamp(value, low_, high_);
    Synced();
    window_.DispatchControl(*this, ControlEvent::ValueChanged);
}

void Control::UserScroll(ScrollCause cause, int value) {
    if (!enabled_) return;
    scrollCause_ = cause;
    value_ = std::clamp(value, low_, high_);
    Synced();
    window_.DispatchControl(*this, ControlEvent::ValueChanged);
    // The cause can be read only while the handler runs; afterwards it goes back to Direct.
    scrollCause_ = ScrollCause::Direct;
}

void Control::UserReleaseThumb(int value) {
    if (!enabled_) return;
    scrollCause_ = ScrollCause::Thumb;
    value_ = std::clamp(value, low_, high_);
    Synced();
    window_.DispatchControl(*this, ControlEvent::ThumbReleased);
    scrollCause_ = ScrollCause::Direct;
}

void Control::UserSelect(int index) {
    if (!enabled_) return;
    selection_ = (index >= 0 && index < static_cast<int>(items_.size())) ? index : -1;
    Synced();
    window_.DispatchControl(*this, ControlEvent::SelectionChanged);
}

void Control::UserClick() {
    if (!enabled_) return;
    if (kind_ == ControlKind::CheckBox) {
        // The box toggles before Clicked, so the handler already sees the new value.
        value_ = value_ ? 0 : 1;
        Synced();
    }
    window_.DispatchControl(*this, ControlEvent::Clicked);
}

void Control::UserStep(int delta) {
    if (!enabled_ || kind_ != ControlKind::UpDown) return;
    // The buddy's text may have been typed over; it is the value stepped from.
    if (buddy_) value_ = std::clamp(buddy_->NumberOr(value_), low_, high_);
    // If the handler refuses the step, the value read from the buddy stays but is not synced.
    // Example: range 0..10, buddy "15", delta +1 gives 10, then 11, which clamps to 10, and the
    // buddy shows "10".
    if (!window_.DispatchStep(*this, delta)) return;
    value_ = std::clamp(value_ + delta, low_, high_);
    if (buddy_) buddy_->SetText(std::to_string(value_));
    Synced();
    window_.DispatchControl(*this, ControlEvent::ValueChanged);
}

}  // namespace platform::ui
