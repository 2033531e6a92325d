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
#include "compose/composition.h"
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
    {"Chord Input", "chord_input", [] { return Run(EdCdCust(nullptr, TheComposition, 2)); }},
    {"Edit Melody", "edit_melody", [] { return Run(EditMelody(nullptr, TheComposition, 0, 7)); }},
    {"Edit Chord", "edit_chord", [] { return Run(EditChord(nullptr, TheComposition, 4, 7)); }},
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

void TypeKey(Display* display, ::Window window, KeySym key = XK_Escape, bool shift = false) {
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    const KeyCode code = XKeysymToKeycode(display, key);
    const KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(display, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(display, shiftCode, False, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // repainted
}

// Tab marks "Show Copyright" then "Use loop marker" (the mark's black top edge
// at y 37 from x 14, then y 38 from x 163); Shift+Tab goes back, Space flips
// it, Shift+Tab wraps round to OK and Space stores.
void TabThroughRingtonePage(Display* display, ::Window window, const std::string& out) {
    auto marked = [&](const platform::ui::Image& shot, int x, int y) {
        int n = 0;
        for (int i = 0; i < 140; ++i)
            n += shot.Pixel(x + i, y) == platform::ui::Rgb{0, 0, 0};
        return n > 130;
    };
    TypeKey(display, window, XK_Tab);
    const bool first = marked(x11_grab::Grab(display, window), 14, 37);
    TypeKey(display, window, XK_Tab);
    const platform::ui::Image shot = x11_grab::Grab(display, window);
    Check(WritePng(shot, out + "/ringtone_focus_xvfb.png") && first && marked(shot, 163, 38) &&
              !marked(shot, 14, 37),
          "Ringtone Setting: Tab moves the focus mark");
    for (KeySym key : {XK_Tab, XK_space, XK_Tab, XK_space})
        TypeKey(display, window, key, key == XK_Tab);
}

// Finds the dialog's window, reads the screen back, leaves the dialog the
// one way and waits up to 5 s for its run to end; a dialog still open then
// is ended through OK's path so that the next one can run.
void Leave(const Leaving& dialog, bool esc, const std::string& out, std::atomic<bool>& ended) {
    const std::string what = std::string(dialog.title) + (esc ? ", Esc" : ", close request");
    Display* display = XOpenDisplay(nullptr);
    ::Window window = 0;
    for (int i = 0; display && i < 100 && !window; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        window = x11_grab::FindTitled(display, DefaultRootWindow(display), dialog.title);
    }
    Check(window != 0, what + ": window found");
    if (window) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));  // painted
        const std::string path =
            out + "/" + dialog.name + (esc ? "_esc" : "_close") + "_xvfb.png";
        Check(WritePng(x11_grab::GrabScreenOver(display, window), path), what + ": shot written");
        if (std::string(dialog.name) == "ringtone")
            TabThroughRingtonePage(display, window, out);
        else
            esc ? TypeKey(display, window) : AskToClose(display, window);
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
    const std::int32_t showCopyright = AppSettings.ShowCopyright;
    std::atomic<bool> ended{false};
    std::thread helper([&] { Leave({"Ringtone Setting", "ringtone", {}}, false, out, ended); });
    const int code = Run(RingtoneSetting());
    ended = true;
    helper.join();
    Check(code == platform::kIdOk && AppSettings.ShowCopyright == (showCopyright ? 0 : 1),
          "Ringtone Setting: Space pressed \"Show Copyright\" and OK");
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
    SetCurrentEditObject(nullptr);
    platform::ui::BeginShutdown();
    platform::ui::InstallBackend(nullptr);
    std::printf("%d failures\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
