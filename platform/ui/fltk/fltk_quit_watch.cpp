/*
 * Lets a quit request reach the program while FLTK, or a GTK chooser that FLTK runs, holds the
 * loop. The request's wake-up pipe is given to FLTK through add_fd. For the life of a
 * GtkChooserWatch it is also given to GLib, through symbols looked up only in libraries that are
 * already loaded. Either watch empties the pipe and serves the request when it runs on the UI
 * thread. A lost X connection becomes a quit request kept in a flag instead of ending the process.
 * CloseForeignDialogs hides the other FLTK windows and answers GTK dialogs with Cancel, so that
 * their loops return.
 */
#include "platform/ui/fltk/fltk_quit_watch.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>

#include <vector>

#include "platform/quit_signals.h"
#include "platform/ui/ui.h"

namespace platform::ui::fltk_quit {

namespace {

// The few GLib and GTK 2 calls used, found in the libraries FLTK loaded for
// its GTK chooser (never loaded here): plain C declarations.
struct GList {
    // Laid out as GLib's list node because the list from gtk_window_list_toplevels is walked
    // directly; only data and next are read.
    void* data;
    GList* next;
    GList* prev;
};
using UnixFdFunc = int (*)(int fd, unsigned condition, void* data);
using UnixFdAdd = unsigned (*)(int fd, unsigned condition, UnixFdFunc func, void* data);
using SourceRemove = int (*)(unsigned id);
using ListToplevels = GList* (*)();
using ListFree = void (*)(GList* list);
using DialogType = unsigned long (*)();
using InstanceIsA = int (*)(void* instance, unsigned long type);
using DialogResponse = void (*)(void* dialog, int response);

// Plain values of GLib's read-ready condition and GTK's cancel response, written out because no
// GLib or GTK header is included.
constexpr unsigned kGlibIoIn = 1;
constexpr int kGtkResponseCancel = -6;

// A symbol of an already loaded library, or null.
template <typename F>
F LoadedSymbol(const char* library, const char* name) {
    // With RTLD_NOLOAD a handle comes back only if the library is already in the process, so
    // nothing is loaded here; dlclose only drops the reference this dlopen added.
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return nullptr;
    void* symbol = dlsym(handle, name);
    dlclose(handle);
    return reinterpret_cast<F>(symbol);
}

constexpr const char* kGlib = "libglib-2.0.so.0";
constexpr const char* kGobject = "libgobject-2.0.so.0";
constexpr const char* kGtk = "libgtk-x11-2.0.so.0";

// The pipe is emptied first, or a still-readable pipe would wake the loop again for the same
// request; the request itself is served only on the UI thread.
void AnswerRequest() {
    DrainQuitRequestFd();
    if (IsUiThread()) ServeQuitRequest();
}

void OnFltkFd(FL_SOCKET, void*) {
    AnswerRequest();
}

int OnGlibFd(int, unsigned, void*) {
    AnswerRequest();
    return 1;  // the watch stays until the chooser closes
}

// Does nothing unless all five calls are found; it answers Cancel to each top-level window that is
// a GtkDialog, then frees the list itself and not the windows.
void AnswerGtkDialogsCancel() {
    auto toplevels = LoadedSymbol<ListToplevels>(kGtk, "gtk_window_list_toplevels");
    auto dialogType = LoadedSymbol<DialogType>(kGtk, "gtk_dialog_get_type");
    auto respond = LoadedSymbol<DialogResponse>(kGtk, "gtk_dialog_response");
    auto isA = LoadedSymbol<InstanceIsA>(kGobject, "g_type_check_instance_is_a");
    auto listFree = LoadedSymbol<ListFree>(kGlib, "g_list_free");
    if (!toplevels || !dialogType || !respond || !isA || !listFree) return;
    GList* list = toplevels();
    const unsigned long type = dialogType();
    // Caps the walk at 1000 items.
    int bound = 0;
    for (GList* item = list; item && bound < 1000; item = item->next, ++bound)
        if (item->data && isA(item->data, type)) respond(item->data, kGtkResponseCancel);
    listFree(list);
}

std::atomic<bool> g_displayLost{false};

// Only the first lost-connection error writes the message, because exchange returns the old flag;
// each call still asks for the quit.
int OnDisplayIoError(Display*) {
    if (!g_displayLost.exchange(true)) {
        static constexpr char kMessage[] =
            "zaw: the connection to the X display was lost: quitting.\n";
        // sizeof counts the terminating null, so one is taken off.
        [[maybe_unused]] const ssize_t written = write(2, kMessage, sizeof kMessage - 1);
    }
    RequestQuit();
    return 0;
}

// Returning from here, Xlib returns from the call that met the error, and
// every later call on the display fails at once instead of ending the
// process.
void OnDisplayIoErrorExit(Display*, void*) {}

}  // namespace

// Does nothing until FLTK has opened its display; the I/O error handler applies to the whole
// process, while the exit handler is set on this display only.
void WatchDisplay() {
    if (!fl_display) return;
    XSetIOErrorHandler(OnDisplayIoError);
    XSetIOErrorExitHandler(fl_display, OnDisplayIoErrorExit, nullptr);
}

bool DisplayLost() {
    return g_displayLost.load();
}

namespace {
// The pipe FLTK watches, or -1.
int g_watchedFd = -1;
}  // namespace

// The same pipe is not registered twice; a different pipe first takes the old one off, so FLTK
// watches at most one.
void WatchInFltk() {
    const int fd = QuitRequestFd();
    if (fd < 0 || fd == g_watchedFd) return;
    StopWatchingInFltk();
    Fl::add_fd(fd, FL_READ, OnFltkFd);
    g_watchedFd = fd;
}

void StopWatchingInFltk() {
    if (g_watchedFd >= 0) Fl::remove_fd(g_watchedFd);
    g_watchedFd = -1;
}

// source_ stays 0 when there is no pipe or GLib is not loaded, and the destructor then removes
// nothing.
GtkChooserWatch::GtkChooserWatch() {
    const int fd = QuitRequestFd();
    auto add = LoadedSymbol<UnixFdAdd>(kGlib, "g_unix_fd_add");
    if (fd >= 0 && add) source_ = add(fd, kGlibIoIn, OnGlibFd, nullptr);
}

GtkChooserWatch::~GtkChooserWatch() {
    auto remove = LoadedSymbol<SourceRemove>(kGlib, "g_source_remove");
    if (source_ != 0 && remove) remove(source_);
}

// The windows are gathered first and hidden after, so hiding does not change the list being
// walked; at most 1000 are gathered.
void CloseForeignDialogs(bool (*isOurs)(Fl_Window* window)) {
    std::vector<Fl_Window*> foreign;
    for (Fl_Window* w = Fl::first_window(); w && foreign.size() < 1000; w = Fl::next_window(w))
        if (!isOurs(w)) foreign.push_back(w);
    for (Fl_Window* w : foreign)
        w->hide();
    AnswerGtkDialogsCancel();
}

}  // namespace platform::ui::fltk_quit
