// Test helper: asks the top-level host window of a given title to close, the way a
// window manager does, by sending it WM_DELETE_WINDOW. Uses the caller's DISPLAY.
//   x11_close <title>      exit 0 when the request was sent, 1 when no such window
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

namespace {

Window find_titled(Display* d, Window w, const char* title, int depth) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) != 0 && name != nullptr) {
        const bool match = std::strcmp(name, title) == 0;
        XFree(name);
        if (match) return w;
    }
    if (depth == 0) return 0;
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (XQueryTree(d, w, &root, &parent, &kids, &n) == 0) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && found == 0; ++i)
        found = find_titled(d, kids[i], title, depth - 1);
    if (kids != nullptr) XFree(kids);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: x11_close <window title>\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "x11_close: cannot open the display\n");
        return 2;
    }
    // Top-level windows, and their children when a window manager reparents them.
    const Window w = find_titled(d, DefaultRootWindow(d), argv[1], 2);
    if (w == 0) {
        XCloseDisplay(d);
        return 1;
    }
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    const Status ok = XSendEvent(d, w, False, NoEventMask, &ev);
    XSync(d, False);
    XCloseDisplay(d);
    return ok != 0 ? 0 : 2;
}
