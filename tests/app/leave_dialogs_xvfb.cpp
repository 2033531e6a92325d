// Leaves each dialog a user may open by mistake, in a real FLTK window on the
// X display the test gives it: once with Esc typed through XTest, once with
// the close request a window manager sends (WM_DELETE_WINDOW). Each must be
// gone within seconds, ended with Cancel, and leave the settings, the working
// style, the style selection and the edited tune's file as they were. The
// screen under each dialog, just before it is left, is read back into
// <out>/<dialog>_<way>_xvfb.png. Last, Tab and Space typed through XTest walk
// the Ringtone page's buttons with the focus mark (<out>/ringtone_focus_xvfb.png)
// and press "Show Copyright" and OK.
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/chord_input_dialog.h"
#include "app/edit_chord_dialog.h"
#include "app/edit_melody_dialog.h"
#include "app/help_page.h"
#include "app/main_dlg.h"
#include "app/ringtone_setting_dialog.h"
#include "app/styleedit/custom_scale_dialog.h"
#include "app/styleedit/option_selection_dialog.h"
#include "app/styleedit/style_selection_dialog.h"
#include "app/styleedit/tune_definition_dialog.h"
#include "app/tempo_selection_dialog.h"
#include "app/timer_dialog.h"
#include "core/settings.h"
#include "style/style_table.h"
#include "tuneedit/edit_object.h"
#include "tests/app/window_shots.h"

// After the program's headers: X11 defines None, Bool and the like as macros.
#include "tests/app/x11_grab.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using window_shots::Check;
using window_shots::g_failures;

namespace {

std::string g_tunePath;
ZAWDialog* g_open = nullptr;  // the dialog running now (UI thread only)

template <class Dialog>
int Run(Dialog&& dialog) {
    g_open = &dialog;
    const int code = dialog.DoModal();
    g_open = nullptr;
    return code;
}

struct Leaving {
    const char* title;
    const char* name;
    std::function<int()> run;
};
const Leaving kDialogs[] = {
    {"Timer Set", "timer", [] { return Run(ZaTime()); }},
    {"Music Style Selection", "style_selection", [] { return Run(StyleSelection()); }},
    {"Music Style Definition", "style_definition", [] { return Run(OptionSelection()); }},
    {"Tune Structure", "tune_structure", [] { return Run(TuneDifinition()); }},
    {"Chord Input", "chord_input", [] { return Run(EdCdCust(nullptr, 2)); }},
    {"Edit Melody", "edit_melody", [] { return Run(EditMelody(nullptr, 0, 7)); }},
    {"Edit Chord", "edit_chord", [] { return Run(EditChord(nullptr, 4, 7)); }},
    {"Tempo & Bars", "tempo_bars", [] { return Run(TempoSelection()); }},
    {"Scale Customize", "scale_customize", [] { return Run(ZaCustomScale()); }},
    {"Help", "help", [] { return Run(HelpViewer(HelpTopicPath())); }},
};

// Everything a dialog's OK could store: settings (the timer's included),
// the working style, both selection tables and the edited tune's file.
std::string Fingerprint() {
    std::string bytes(reinterpret_cast<const char*>(&AppSettings), sizeof AppSettings);
    bytes.append(reinterpret_cast<const char*>(&WorkingStyle), sizeof WorkingStyle);
    bytes.append(reinterpret_cast<const char*>(ComposeStyleSelection),
                 sizeof ComposeStyleSelection);
    bytes.append(reinterpret_cast<const char*>(ConvertStyleSelection),
                 sizeof ConvertStyleSelection);
    std::ifstream tune(g_tunePath, std::ios::binary);
    return bytes.append(std::istreambuf_iterator<char>(tune), {});
}

// What a window manager sends when the frame's close button is pressed.
void AskToClose(Display* display, ::Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
}

// Types a key into the window (with Shift held when asked) and gives the
// window time to repaint.
void TypeKey(Display* display, ::Window window, KeySym key, bool shift = false) {
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    const KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L);
    const KeyCode code = XKeysymToKeycode(display, key);
    if (shift) XTestFakeKeyEvent(display, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(display, shiftCode, False, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void TypeEsc(Display* display, ::Window window) {
    TypeKey(display, window, XK_Escape);
}

::Window FindWindow(Display* display, const char* title) {
    ::Window window = 0;
    for (int i = 0; display && i < 100 && !window; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        window = x11_grab::FindTitled(display, DefaultRootWindow(display), title);
    }
    return window;
}

// The black focus-mark pixels on row y, x in [left, right).
int MarkPixels(const platform::ui::Image& shot, int y, int left, int right) {
    int n = 0;
    for (int x = left; x < right; ++x)
        n += shot.Pixel(x, y) == platform::ui::Rgb{0, 0, 0};
    return n;
}

// Tab marks toggle 1 ("Show Copyright", top edge of the mark at y 37, x 14..155)
// then toggle 2 (y 38, x 163..304); Shift+Tab goes back, Space flips it,
// Shift+Tab wraps round to OK and Space there stores it.
void TabThroughRingtonePage(const std::string& out) {
    const std::int32_t was = AppSettings.ShowCopyright;
    std::atomic<bool> ended{false};
    std::thread helper([&] {
        Display* display = XOpenDisplay(nullptr);
        const ::Window window = FindWindow(display, "Ringtone Setting");
        Check(window != 0, "Ringtone Setting: window found");
        if (window) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));  // painted
            TypeKey(display, window, XK_Tab);
            const platform::ui::Image first = x11_grab::Grab(display, window);
            TypeKey(display, window, XK_Tab);
            const platform::ui::Image second = x11_grab::Grab(display, window);
            Check(WritePng(second, out + "/ringtone_focus_xvfb.png"), "focus shot written");
            const int onFirst = MarkPixels(first, 37, 14, 156);
            const int onSecond = MarkPixels(second, 38, 163, 305);
            Check(onFirst > 120 && onSecond > 120 && MarkPixels(second, 37, 14, 156) < onFirst,
                  "Tab moves the mark: " + std::to_string(onFirst) + ", " +
                      std::to_string(onSecond));
            TypeKey(display, window, XK_Tab, true);
            TypeKey(display, window, XK_space);
            TypeKey(display, window, XK_Tab, true);
            TypeKey(display, window, XK_space);
        }
        for (int i = 0; i < 100 && !ended; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!ended)
            platform::ui::PostToUi([] {
                if (g_open) g_open->GetWindow().EndModal(platform::kIdCancel);
            });
        if (display) XCloseDisplay(display);
    });
    RingtoneSetting page;
    const int code = Run(page);
    ended = true;
    helper.join();
    Check(code == platform::kIdOk && AppSettings.ShowCopyright == (was ? 0 : 1),
          "Ringtone Setting: Space pressed \"Show Copyright\" and OK");
}

// Finds the dialog's window, reads the screen back, leaves the dialog the
// one way and waits up to 5 s for its run to end; a dialog still open then
// is ended through OK's path so that the next one can run.
void Leave(const Leaving& dialog, bool esc, const std::string& out, std::atomic<bool>& ended) {
    const std::string what = std::string(dialog.title) + (esc ? ", Esc" : ", close request");
    Display* display = XOpenDisplay(nullptr);
    const ::Window window = FindWindow(display, dialog.title);
    Check(window != 0, what + ": window found");
    if (window) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));  // painted
        const std::string path =
            out + "/" + dialog.name + (esc ? "_esc" : "_close") + "_xvfb.png";
        Check(WritePng(x11_grab::GrabScreenOver(display, window), path), what + ": shot written");
        esc ? TypeEsc(display, window) : AskToClose(display, window);
        XFlush(display);
    }
    for (int i = 0; i < 100 && !ended; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Check(ended, what + ": the dialog is gone");
    if (!ended)
        platform::ui::PostToUi([] {
            if (g_open) g_open->GetWindow().EndModal(platform::kIdOk);
        });
    if (display) XCloseDisplay(display);
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    if (const int status = window_shots::Start(argc, argv, "leave_dialogs_xvfb", out))
        return status;
    InitDefaultSettings();
    LoadSkinBitmaps();
    BuildStyleTable();
    SetWorkingStyle(StyleTable[3]);
    ComposeStyleSelection[3] = 1;  // one style selected: Style Selection may close
    g_tunePath = out + "/edit_temp.mid";
    window_shots::SaveChordTune(g_tunePath);
    OpenCurrentEditObject(g_tunePath);
    for (const Leaving& dialog : kDialogs) {
        for (const bool esc : {true, false}) {
            const std::string before = Fingerprint();
            std::atomic<bool> ended{false};
            std::thread helper([&] { Leave(dialog, esc, out, ended); });
            const int code = dialog.run();
            ended = true;
            helper.join();
            Check(code == platform::kIdCancel,
                  std::string(dialog.title) + ": ended with Cancel (" + std::to_string(code) + ")");
            Check(Fingerprint() == before, std::string(dialog.title) + ": nothing applied");
        }
    }
    TabThroughRingtonePage(out);
    SetCurrentEditObject(nullptr);
    platform::ui::BeginShutdown();
    platform::ui::InstallBackend(nullptr);
    std::printf("%d failures\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
