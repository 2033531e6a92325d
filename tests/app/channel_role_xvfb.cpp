// "Chanel Roles" on the real desktop layer under Xvfb: a tune that uses all
// 16 channels is loaded as conversion material for a panel in the middle of
// the screen; the dialog must open centred over that panel, as the X server
// places it. The screen is grabbed with ffmpeg into
// <out>/channel_role_xvfb.png, then the dialog is cancelled.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/channel_role_dialog.h"
#include "compose/composition.h"
#include "compose/conversion_material.h"
#include "midi/f0_data.h"
#include "platform/message_sink.h"
#include "platform/ui/fltk/fltk_backend.h"
#include "platform/ui/ui.h"

// After the program's headers: X11 defines None, Bool and the like as macros.
#include "tests/app/x11_grab.h"

namespace {

// The middle of a top-level window as the X server has placed it, or
// (-1, -1) when no window has the title.
platform::ui::Point ScreenMiddle(Display* display, const std::string& title) {
    const ::Window window = x11_grab::FindTitled(display, DefaultRootWindow(display), title);
    if (!window) return {-1, -1};
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x + attributes.width / 2, y + attributes.height / 2};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string out = std::string(argv[1]) + "/channel_role_xvfb.png";
    const std::string input = std::string(argv[1]) + "/channel_role_xvfb.mid";
    std::filesystem::create_directories(argv[1]);
    std::shared_ptr<platform::ui::Backend> backend = platform::ui::MakeFltkBackend();
    if (!backend) return 1;
    platform::ui::InstallBackend(backend);
    LoadSkinBitmaps();
    // Eight bars: a melody, chords, a bass, drums and twelve more voices.
    MidiF0Data song(note_mode::kLength, 96);
    for (int bar = 0; bar < 8; ++bar)
        for (int c = 0; c < 16; ++c)
            song.Track()->AddNote(c, c == 0 && bar > 0 ? 384 : 0, c == 9 ? 36 : 40 + 3 * c, 90,
                                  c == 0 ? 90 : 380);
    song.Track()->AppendEndOfTrackAt(0);
    song.ConvertToNoteOnOff();
    song.WriteSmf();
    song.SaveFile(input);
    // The panel that asks for the load, in the middle of the screen.
    platform::ui::Window panel;
    panel.SetTitle("Panel");
    panel.SetClientSize({400, 210});
    panel.Move({312, 279});
    panel.Show();
    SetChannelRoleDialog(std::make_shared<AppChannelRoleDialog>());
    int grabbed = 1;
    platform::ui::Point dialogMiddle{-1, -1};
    platform::ui::Point panelMiddle{-1, -1};
    std::thread grabber([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        if (Display* display = XOpenDisplay(nullptr)) {
            dialogMiddle = ScreenMiddle(display, "Chanel Roles");
            panelMiddle = ScreenMiddle(display, "Panel");
            XCloseDisplay(display);
        }
        const char* name = std::getenv("DISPLAY");
        const std::string command = std::string("ffmpeg -loglevel error -y -f x11grab -i ") +
                                    (name ? name : ":0") + " -frames:v 1 " + out;
        grabbed = std::system(command.c_str());
        platform::ui::PostToUi([] {
            for (platform::ui::Window* w : platform::ui::AllWindows())
                if (w->Title() == "Chanel Roles") w->EndModal(platform::kIdCancel);
        });
    });
    SelectConversionMaterial(TheComposition, input, &panel);
    grabber.join();
    SetChannelRoleDialog(nullptr);
    platform::ui::BeginShutdown();
    platform::ui::InstallBackend(nullptr);
    std::printf("%s %s; dialog middle %d,%d, panel middle %d,%d\n", out.c_str(),
                grabbed == 0 ? "written" : "NOT written", dialogMiddle.x, dialogMiddle.y,
                panelMiddle.x, panelMiddle.y);
    // Centred over the panel: the halves of odd sizes may differ by one.
    const bool over = panelMiddle.x >= 0 && std::abs(dialogMiddle.x - panelMiddle.x) <= 1 &&
                      std::abs(dialogMiddle.y - panelMiddle.y) <= 1;
    if (!over) std::printf("the dialog is not centred over the panel\n");
    return grabbed == 0 && over ? 0 : 1;
}
