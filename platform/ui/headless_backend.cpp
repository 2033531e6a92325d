/*
 * Implements the backend with no display. Each Window gets a Peer that keeps its state in memory:
 * shown order, modal stack, focus and invalidations. A Peer paints into a RasterCanvas when dirty.
 * WaitEvents drives every loop: it paints what is dirty, returns at once after a Wake, and runs
 * one scripted test step per wait while a modal runs. Otherwise it sleeps a slice and counts idle
 * turns, which ModalMayContinue turns into a starvation. The driver methods act on TopWindow, and
 * boxes, choosers and menus are answered from the given sink, the chooser and the queued answers.
 */
#include "platform/ui/headless_backend.h"

#include <algorithm>

#include "platform/ui/ui.h"

namespace platform::ui {

namespace {

// How long a modal loop may sit with nothing to do before it ends itself.
constexpr Nanoseconds kStarvedAfter = std::chrono::seconds(2);

// Keeps the key focus as the window's record of which control holds it.
class HeadlessControlPeer : public ControlPeer {
public:
    // Holds a reference to its window peer's single focus_ field, shared by all of that window's
    // controls, so at most one control per window has the focus; destroying the focused control's
    // peer clears the field.
    HeadlessControlPeer(const Control& control, const Control*& focus)
        : control_(control), focus_(focus) {}
    ~HeadlessControlPeer() override {
        if (focus_ == &control_) focus_ = nullptr;
    }
    void Sync() override {}
    bool HasFocus() const override { return focus_ == &control_; }
    void TakeFocus() override { focus_ = &control_; }

private:
    const Control& control_;
    const Control*& focus_;
};

// Drawing goes straight into a raster canvas, and Read returns its pixels as they stand.
class HeadlessOffscreen : public OffscreenCanvas {
public:
    explicit HeadlessOffscreen(Size size) : canvas_(size.width, size.height) {}
    Canvas& Draw() override { return canvas_; }
    Image Read() override { return canvas_.Raster(); }

private:
    RasterCanvas canvas_;
};

class HeadlessTray : public TrayPeer {
public:
    // The docked state is fixed when the tray is made, so a later SetTrayAvailable does not change
    // trays that already exist.
    explicit HeadlessTray(bool docked) : docked_(docked) {}
    bool Docked() const override { return docked_; }

private:
    bool docked_;
};

}  // namespace

class HeadlessBackend::Peer : public WindowPeer {
public:
    Peer(HeadlessBackend& backend, Window& window)
        : backend_(backend), window_(window), canvas_(0, 0) {}
    // Leaving the shown list and the modal stack here keeps TopWindow and PaintDirty from reaching
    // a destroyed peer.
    ~Peer() override { backend_.PeerGone(this); }

    void SetTitle(const std::string&) override {}
    void SetIcon(const Image&) override {}
    void SetClientSize(Size) override { dirty_ = true; }
    void Move(Point position) override { position_ = position; }
    void Show() override {
        dirty_ = true;
        backend_.PeerShown(this);
    }
    void Hide() override {}
    void Iconify() override {}
    // Raising counts as showing again: the peer moves to the end of the shown order and becomes
    // the top window when no modal runs.
    void Raise() override { backend_.PeerShown(this); }
    // Each invalidation is kept in order for tests to read, but a paint redraws the whole client
    // area whatever the area.
    void Invalidate(const Rect& area, bool erase) override {
        invalidations_.push_back(Invalidation{area, erase});
        dirty_ = true;
    }
    // Turning modal on pushes the window as the innermost entry and keeps the greatest depth
    // reached; a dialog opened from a dialog makes it 2. Turning it off removes every entry for
    // this window, wherever it sits.
    void SetModal(bool modal) override {
        if (modal) {
            backend_.modals_.push_back(&window_);
            backend_.deepestModal_ =
                std::max(backend_.deepestModal_, static_cast<int>(backend_.modals_.size()));
        } else {
            auto& modals = backend_.modals_;
            modals.erase(std::remove(modals.begin(), modals.end(), &window_), modals.end());
        }
    }
    void SetCapture(bool) override {}
    Point ClientToScreen(Point client) override {
        return Point{position_.x + client.x, position_.y + client.y};
    }
    std::unique_ptr<ControlPeer> CreateControlPeer(Control& control) override {
        return std::make_unique<HeadlessControlPeer>(control, focus_);
    }
    void DropFocus() override { focus_ = nullptr; }

    // Each paint starts from a canvas reset to the current client size and filled with the face
    // colour, so the picture holds only this paint's output over that face.
    void Paint() {
        Size size = window_.ClientSize();
        canvas_.Reset(size.width, size.height);
        canvas_.FillRect(Rect{0, 0, size.width, size.height}, kWindowFaceColour);
        window_.DispatchPaint(canvas_);
        dirty_ = false;
        ++paints_;
    }
    // A hidden window stays dirty and is painted only once it is visible.
    bool NeedsPaint() const { return window_.IsVisible() && dirty_; }

    HeadlessBackend& backend_;
    Window& window_;
    RasterCanvas canvas_;
    Point position_;
    bool dirty_ = true;
    const Control* focus_ = nullptr;  // the control with the key focus
    int paints_ = 0;
    std::vector<Invalidation> invalidations_;
};

HeadlessBackend::HeadlessBackend() : HeadlessBackend(GetMessageSink(), GetFileChooser()) {}

HeadlessBackend::HeadlessBackend(std::shared_ptr<MessageSink> boxes,
                                 std::shared_ptr<FileChooser> choosers)
    : boxSink_(std::move(boxes)), chooser_(std::move(choosers)) {}

HeadlessBackend::~HeadlessBackend() = default;

std::unique_ptr<WindowPeer> HeadlessBackend::CreateWindowPeer(Window& window) {
    return std::make_unique<Peer>(*this, window);
}

std::unique_ptr<OffscreenCanvas> HeadlessBackend::CreateOffscreen(Size size) {
    return std::make_unique<HeadlessOffscreen>(size);
}

void HeadlessBackend::PaintDirty() {
    // Copied: a paint handler may open or close windows.
    std::vector<Peer*> peers = peers_;
    for (Peer* peer : peers) {
        if (std::find(peers_.begin(), peers_.end(), peer) != peers_.end() && peer->NeedsPaint()) {
            peer->Paint();
        }
    }
}

bool HeadlessBackend::WaitEvents(int milliseconds) {
    PaintDirty();
    std::function<void(HeadlessBackend&)> step;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // A Wake since the last wait is used up here without sleeping; clearing idleWaits_
        // restarts the starvation count.
        if (woken_) {
            woken_ = false;
            idleWaits_ = 0;
            return true;
        }
        // The user acts only when the program has nothing else to do.
        if (!modals_.empty() && !steps_.empty()) {
            step = std::move(steps_.front());
            steps_.pop_front();
        }
    }
    // The step runs outside the lock because it may call Then or PendingSteps, which take the same
    // mutex.
    if (step) {
        idleWaits_ = 0;
        step(*this);
        return true;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    std::shared_ptr<Clock> clock = GetClock();
    // A wait with no limit keeps the slice of the loops' old pump here: the
    // idle turns are what finds a modal run that nothing can end.
    const int slice = milliseconds < 0 ? kIdleSliceMs : milliseconds;
    // Ends at the deadline or as soon as Wake notifies wake_.
    clock->WaitUntil(lock, wake_, clock->Now() + std::chrono::milliseconds(slice));
    bool served = woken_;
    woken_ = false;
    if (served) {
        idleWaits_ = 0;
    } else if (idleWaits_++ == 0) {
        idleSince_ = starvationClock_.Now();
    }
    return served;
}

void HeadlessBackend::Wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
    wake_.notify_all();
}

// Example: idle turns begin at t0; calls before t0+2s return true, and the first call at or after
// 2s counts a starvation, resets the count and returns false so that the modal run ends.
bool HeadlessBackend::ModalMayContinue() {
    if (idleWaits_ == 0) return true;
    if (starvationClock_.Now() - idleSince_ < kStarvedAfter) return true;
    ++starvations_;
    idleWaits_ = 0;
    return false;
}

// Without a sink, every box answers OK.
int HeadlessBackend::ShowBox(BoxKind kind, const std::string& utf8) {
    ++boxes_;
    return boxSink_ ? boxSink_->Show(kind, utf8) : kIdOk;
}

void HeadlessBackend::ShowNotice(const std::string& utf8) {
    ++notices_;
    if (boxSink_) boxSink_->Show(BoxKind::Info, utf8);
}

// Without a chooser, both choosers give a default answer.
FileChooserAnswer HeadlessBackend::ChooseFile(const FileChooserRequest& request) {
    return chooser_ ? chooser_->ChooseFile(request) : FileChooserAnswer{};
}

FileChooserAnswer HeadlessBackend::ChooseFolder(const FolderChooserRequest& request) {
    return chooser_ ? chooser_->ChooseFolder(request) : FileChooserAnswer{};
}

// Every menu is recorded, even one with no answer queued. Each menu uses up one queued answer, and
// an answer that matches no nonzero item id gives 0, as if dismissed. Example: 7 queued for a menu
// of ids 3 and 5 returns 0, and the 7 is gone.
int HeadlessBackend::PopupMenu(Window*, Point, const std::vector<MenuItem>& items) {
    menus_.push_back(items);
    if (menuAnswers_.empty()) return 0;
    int id = menuAnswers_.front();
    menuAnswers_.pop_front();
    // Only an id the menu holds can come back.
    for (const MenuItem& item : items) {
        if (item.id != 0 && item.id == id) return id;
    }
    return 0;
}

void HeadlessBackend::SetWaitCursor(bool waiting) {
    waitCursor_ = waiting;
}

std::unique_ptr<TrayPeer> HeadlessBackend::CreateTray(const Image&, const std::string&,
                                                      std::function<void(bool right)> onClick) {
    // Only the latest tray's click handler is kept; ClickTray calls it.
    trayClick_ = std::move(onClick);
    return std::make_unique<HeadlessTray>(trayAvailable_);
}

void HeadlessBackend::ClickTray(bool right) {
    if (trayClick_) trayClick_(right);
}

void HeadlessBackend::PeerShown(WindowPeer* peer) {
    Peer* p = static_cast<Peer*>(peer);
    // Removing before appending keeps each peer once, so peers_ is in order of latest showing.
    peers_.erase(std::remove(peers_.begin(), peers_.end(), p), peers_.end());
    peers_.push_back(p);
}

void HeadlessBackend::PeerGone(WindowPeer* peer) {
    Peer* p = static_cast<Peer*>(peer);
    peers_.erase(std::remove(peers_.begin(), peers_.end(), p), peers_.end());
    modals_.erase(std::remove(modals_.begin(), modals_.end(), &p->window_), modals_.end());
}

HeadlessBackend::Peer* HeadlessBackend::PeerOf(Window& window) const {
    return static_cast<Peer*>(&window.Peer());
}

Window* HeadlessBackend::TopWindow() const {
    // A running modal wins over any shown window; otherwise the newest shown window that is still
    // visible.
    if (!modals_.empty()) return modals_.back();
    for (auto it = peers_.rbegin(); it != peers_.rend(); ++it) {
        if ((*it)->window_.IsVisible()) return &(*it)->window_;
    }
    return nullptr;
}

void HeadlessBackend::Click(int x, int y) {
    Window* window = TopWindow();
    if (!window) return;
    Point p{x, y};
    // A control under the point takes the click itself and the window hears nothing; only push
    // buttons and check boxes act on it, while other controls just take the focus.
    if (Control* control = window->ControlAt(p)) {
        if (control->TakesFocus()) control->TakeFocus();
        if (control->Kind() == ControlKind::PushButton ||
            control->Kind() == ControlKind::CheckBox) {
            control->UserClick();
        }
        return;
    }
    window->DispatchLeftDown(p);
    // The down handler may have run a whole modal dialog meanwhile; the up
    // goes to the window pressed, as the mouse grab would send it.
    window->DispatchLeftUp(p);
}

void HeadlessBackend::RightClick(int x, int y) {
    if (Window* window = TopWindow()) window->DispatchRightDown(Point{x, y});
}

void HeadlessBackend::Key(platform::ui::Key key) {
    if (Window* window = TopWindow()) window->DispatchKey(key);
}

void HeadlessBackend::Close() {
    if (Window* window = TopWindow()) window->DispatchClose();
}

void HeadlessBackend::Drop(const std::vector<std::string>& paths) {
    if (Window* window = TopWindow()) window->DispatchDrop(paths);
}

// Each driver method acting by control id does nothing when there is no top window or it has no
// control of that id.
void HeadlessBackend::Select(int controlId, int index) {
    Window* window = TopWindow();
    if (Control* control = window ? window->FindControl(controlId) : nullptr) {
        control->UserSelect(index);
    }
}

void HeadlessBackend::Type(int controlId, const std::string& utf8) {
    Window* window = TopWindow();
    if (Control* control = window ? window->FindControl(controlId) : nullptr) {
        control->UserSetText(utf8);
    }
}

void HeadlessBackend::Scroll(int controlId, int value) {
    Window* window = TopWindow();
    if (Control* control = window ? window->FindControl(controlId) : nullptr) {
        control->UserSetValue(value);
    }
}

void HeadlessBackend::OpenLink(int controlId, const std::string& target) {
    Window* window = TopWindow();
    if (Control* control = window ? window->FindControl(controlId) : nullptr) {
        control->UserOpenLink(target);
    }
}

// The drag is a tracking scroll to the value followed by a release at the same value, as a
// finished drag would give.
void HeadlessBackend::DragThumb(int controlId, int value) {
    Window* window = TopWindow();
    if (Control* control = window ? window->FindControl(controlId) : nullptr) {
        control->UserScroll(ScrollCause::Thumb, value);
        control->UserReleaseThumb(value);
    }
}

namespace {

// Each repeat moves from where the handler left the bar.
void ScrollRepeats(Window* window, int controlId, ScrollCause cause, int count) {
    Control* control = window ? window->FindControl(controlId) : nullptr;
    if (!control) return;
    // Example: PressPage with -2 on a bar at 50 with page 10 gives sign -1 and two repeats: a
    // scroll to 40, then a scroll 10 below wherever the handler left it. A count of 0 does
    // nothing.
    const int sign = count < 0 ? -1 : 1;
    for (int i = 0; i < count * sign; ++i) {
        const int step = cause == ScrollCause::Page ? control->Page() : 1;
        control->UserScroll(cause, control->Value() + sign * step);
    }
}

}  // namespace

void HeadlessBackend::PressArrow(int controlId, int lines) {
    ScrollRepeats(TopWindow(), controlId, ScrollCause::Arrow, lines);
}

void HeadlessBackend::PressPage(int controlId, int pages) {
    ScrollRepeats(TopWindow(), controlId, ScrollCause::Page, pages);
}

void HeadlessBackend::Step(int controlId, int delta) {
    Window* window = TopWindow();
    if (Control* control = window ? window->FindControl(controlId) : nullptr) {
        control->UserStep(delta);
    }
}

// Taken under the same mutex as WaitEvents, which uses steps only while a modal is open; steps
// queued earlier wait for one.
void HeadlessBackend::Then(std::function<void(HeadlessBackend&)> step) {
    std::lock_guard<std::mutex> lock(mutex_);
    steps_.push_back(std::move(step));
}

std::size_t HeadlessBackend::PendingSteps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return steps_.size();
}

// Answers are used in queue order, one for each PopupMenu call.
void HeadlessBackend::QueueMenuAnswer(int id) {
    menuAnswers_.push_back(id);
}

// Posted calls run first so that the paints show what they changed.
void HeadlessBackend::Pump() {
    RunPosted();
    PaintDirty();
}

// Paints when dirty or never painted, even for a hidden window; PeerOf takes the window's peer to
// be one of this backend's.
const Image& HeadlessBackend::Snapshot(Window& window) {
    Peer* peer = PeerOf(window);
    if (peer->dirty_ || peer->paints_ == 0) peer->Paint();
    return peer->canvas_.Raster();
}

// Goes through Snapshot so the ops come from a current paint.
const std::vector<CanvasOp>& HeadlessBackend::Ops(Window& window) {
    Snapshot(window);
    return PeerOf(window)->canvas_.Ops();
}

// Returns a copy; paints do not clear the record.
std::vector<Invalidation> HeadlessBackend::Invalidations(Window& window) const {
    return PeerOf(window)->invalidations_;
}

int HeadlessBackend::Paints(Window& window) const {
    return PeerOf(window)->paints_;
}

}  // namespace platform::ui
