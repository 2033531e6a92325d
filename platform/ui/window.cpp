/*
 * Keeps a window's title, size, position and flags locally and forwards each change to a peer made
 * by the current backend; the peer reports paints, mouse, keys, closes and drops back through the
 * Dispatch methods, which pass them to the handler when one is set. Calls that change state first
 * check they run on the UI thread. RunModal pumps events until EndModal sets the end flag, and
 * destruction leaves the registry before freeing controls and then the peer.
 */
#include "platform/ui/window.h"

#include <cstdio>
#include <cstdlib>

#include "platform/message_sink.h"
#include "platform/ui/backend.h"
#include "platform/ui/ui.h"

namespace platform::ui {

namespace detail {
void RegisterWindow(Window* window);
void UnregisterWindow(Window* window);
}  // namespace detail

// In builds with assertions a call off the UI thread prints its name and aborts; other builds do
// nothing and only mark the name as used.
void CheckUiThread(const char* what) {
#ifndef NDEBUG
    if (!IsUiThread()) {
        std::fprintf(stderr, "zaw ui: %s called off the UI thread\n", what);
        std::abort();
    }
#else
    (void)what;
#endif
}

// Only a modal run is ended: in a non-modal window the default Enter does nothing.
void WindowHandler::OnOk(Window& window) {
    if (window.IsModal()) window.EndModal(kIdOk);
}

void WindowHandler::OnCancel(Window& window) {
    if (window.IsModal()) window.EndModal(kIdCancel);
}

Window::Window(WindowHandler* handler) : handler_(handler) {
    CheckUiThread("Window::Window");
    // The peer exists before the window is registered, so a registered window always has one.
    peer_ = CurrentBackend().CreateWindowPeer(*this);
    detail::RegisterWindow(this);
}

Window::~Window() {
    // Leaves the registry first, while controls and peer are still intact.
    detail::UnregisterWindow(this);
    // Controls go before the peer that holds their widgets.
    controls_.clear();
    peer_.reset();
}

void Window::SetHandler(WindowHandler* handler) {
    CheckUiThread("Window::SetHandler");
    handler_ = handler;
}

void Window::SetTitle(const std::string& utf8) {
    CheckUiThread("Window::SetTitle");
    title_ = utf8;
    peer_->SetTitle(utf8);
}

void Window::SetIcon(const Image& icon) {
    CheckUiThread("Window::SetIcon");
    peer_->SetIcon(icon);
}

void Window::SetClientSize(Size size) {
    CheckUiThread("Window::SetClientSize");
    // The stored size is what Invalidate uses for its whole-window area.
    size_ = size;
    peer_->SetClientSize(size);
}

void Window::Move(Point position) {
    CheckUiThread("Window::Move");
    position_ = position;
    peer_->Move(position);
}

void Window::Show() {
    CheckUiThread("Window::Show");
    visible_ = true;
    // Showing also clears the iconified flag, since a shown window is not minimized.
    iconified_ = false;
    peer_->Show();
}

void Window::Hide() {
    CheckUiThread("Window::Hide");
    visible_ = false;
    peer_->Hide();
}

void Window::Iconify() {
    CheckUiThread("Window::Iconify");
    iconified_ = true;
    peer_->Iconify();
}

void Window::Raise() {
    CheckUiThread("Window::Raise");
    peer_->Raise();
}

void Window::Invalidate(bool erase) {
    // The whole client area from the origin: with the default size 200 by 100 this asks for
    // Rect{0, 0, 200, 100}.
    InvalidateRect(Rect{0, 0, size_.width, size_.height}, erase);
}

void Window::InvalidateRect(const Rect& area, bool erase) {
    CheckUiThread("Window::Invalidate");
    peer_->Invalidate(area, erase);
}

void Window::CaptureMouse() {
    CheckUiThread("Window::CaptureMouse");
    capture_ = true;
    peer_->SetCapture(true);
}

void Window::ReleaseMouse() {
    CheckUiThread("Window::ReleaseMouse");
    capture_ = false;
    peer_->SetCapture(false);
}

Point Window::ClientToScreen(Point client) {
    CheckUiThread("Window::ClientToScreen");
    return peer_->ClientToScreen(client);
}

int Window::RunModal(Window* owner) {
    CheckUiThread("Window::RunModal");
    // On the way out no new modal loop starts: nobody is there to end it.
    if (ShuttingDown()) return kIdCancel;
    // The run state is reset each time, so a flag or code left by an earlier run cannot end this
    // one at once.
    owner_ = owner;
    modal_ = true;
    endRequested_ = false;
    endCode_ = 0;
    peer_->SetModal(true);
    Show();
    Backend& backend = CurrentBackend();
    // The loop sleeps until something happens: EndModal, a post and a quit
    // request all wake the wait.
    while (!endRequested_) {
        PumpOnce(kWaitForever);
        // The flag is checked again after the pump so that an EndModal during it wins; only when
        // no end came and the backend refuses to go on does the run end with kModalStarved.
        if (!endRequested_ && !backend.ModalMayContinue()) {
            endCode_ = kModalStarved;
            break;
        }
    }
    // The modal state is undone in reverse, and a capture still held is released so a hidden
    // window does not keep the mouse.
    peer_->SetModal(false);
    Hide();
    modal_ = false;
    owner_ = nullptr;
    if (capture_) ReleaseMouse();
    return endCode_;
}

void Window::EndModal(int code) {
    CheckUiThread("Window::EndModal");
    // Ignored outside a run; otherwise the backend is woken so the PumpOnce wait returns and the
    // loop sees the flag.
    if (!modal_) return;
    endRequested_ = true;
    endCode_ = code;
    CurrentBackend().Wake();
}

Control& Window::AddControl(ControlKind kind, const Rect& bounds, int id) {
    CheckUiThread("Window::AddControl");
    // Controls keep the order they were added in, which is also their stacking and paint order;
    // the peer is attached only after the control exists, since CreateControlPeer takes it.
    controls_.push_back(std::make_unique<Control>(*this, kind, bounds, id));
    Control& control = *controls_.back();
    control.AttachPeer(peer_->CreateControlPeer(control));
    return control;
}

Control* Window::FindControl(int id) const {
    for (const auto& control : controls_) {
        if (control->Id() == id) return control.get();
    }
    return nullptr;
}

Control* Window::ControlAt(Point client) const {
    // Searches from the last added, the topmost. The first visible control under the point
    // decides: if it is disabled the result is null rather than a control beneath it.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        Control& control = **it;
        if (control.Kind() == ControlKind::ImageHolder) continue;
        if (control.IsVisible() && control.Bounds().Contains(client)) {
            return control.IsEnabled() ? &control : nullptr;
        }
    }
    return nullptr;
}

Control* Window::FocusedControl() const {
    for (const auto& control : controls_) {
        if (control->HasFocus()) return control.get();
    }
    return nullptr;
}

void Window::DropFocus() {
    CheckUiThread("Window::DropFocus");
    peer_->DropFocus();
}

void Window::DispatchPaint(Canvas& canvas) {
    // Image holders are the window's face: drawn first, in order, so that
    // the handler can write its captions over them.
    for (const auto& control : controls_) {
        if (control->Kind() == ControlKind::ImageHolder && control->IsVisible() &&
            control->ShownImage()) {
            canvas.Blit(*control->ShownImage(), control->Bounds());
        }
    }
    // Image holders are drawn even when no handler is set.
    if (!handler_) return;
    handler_->OnPaint(*this, canvas);
    handler_->OnPaintOver(*this, canvas);
}

void Window::DispatchLeftDown(Point p) {
    if (handler_) handler_->OnLeftDown(*this, p);
}

void Window::DispatchLeftUp(Point p) {
    if (handler_) handler_->OnLeftUp(*this, p);
}

void Window::DispatchRightDown(Point p) {
    if (handler_) handler_->OnRightDown(*this, p);
}

void Window::DispatchMouseMove(Point p) {
    if (handler_) handler_->OnMouseMove(*this, p);
}

bool Window::DispatchKey(Key key) {
    if (!handler_) return false;
    // The handler sees the key first; only if it declines do Enter and Esc fall back to OnOk and
    // OnCancel, and any other key is reported as not taken.
    if (handler_->OnKey(*this, key)) return true;
    if (key == Key::Enter) {
        handler_->OnOk(*this);
    } else if (key == Key::Esc) {
        handler_->OnCancel(*this);
    } else {
        return false;
    }
    return true;
}

void Window::DispatchClose() {
    if (handler_) handler_->OnClose(*this);
}

void Window::DispatchDrop(const std::vector<std::string>& paths) {
    // An empty drop is not reported.
    if (handler_ && !paths.empty()) handler_->OnDropFiles(*this, paths);
}

void Window::DispatchControl(Control& control, ControlEvent event) {
    if (handler_) handler_->OnControl(*this, control, event);
}

bool Window::DispatchStep(Control& control, int delta) {
    // Without a handler every step is accepted.
    return handler_ ? handler_->OnStep(*this, control, delta) : true;
}

}  // namespace platform::ui
