// Maps real X client windows for the real desktop's tests, so that their pid
// is not the test's: x11-window-helper DISPLAY TITLE [COUNT [CLASS [keys|icon]]]. Each window
// is 300x200 at 100,100 with the class "LumivastHelper" (or CLASS) and the title
// TITLE (or TITLE-1 ... TITLE-COUNT). A window asked to close (WM_DELETE_WINDOW) goes;
// the helper ends with its last window, or when it is killed. With a fifth argument
// "keys" it prints a line "key CODE" for each key pressed in a window of its own, as a
// terminal would take the key; with "icon" each window has a 48x48 and a 16x16
// _NET_WM_ICON in a colour of the process's own, as applications give.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    xcb_connection_t* c = xcb_connect(argv[1], nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const int count = argc > 3 ? std::atoi(argv[3]) : 1;
    const bool keys = argc > 5 && std::strcmp(argv[5], "keys") == 0;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME"), utf8 = atom(c, "UTF8_STRING"), pidAtom = atom(c, "_NET_WM_PID");
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS"), deleteWindow = atom(c, "WM_DELETE_WINDOW");
    const std::uint32_t pid = std::uint32_t(getpid());
    // WM_CLASS: the instance name, NUL, the class name, NUL.
    std::string klass = std::string("lumivast-helper") + '\0' + (argc > 4 ? argv[4] : "LumivastHelper") + '\0';
    // _NET_WM_ICON: each image's width, height, then its ARGB pixels.
    std::vector<std::uint32_t> icon;
    if (argc > 5 && std::strcmp(argv[5], "icon") == 0) {
        const std::uint32_t colour = 0xff000000u | ((pid * 2654435761u) & 0xffffffu);
        for (const std::uint32_t side : {48u, 16u}) {
            icon.push_back(side);
            icon.push_back(side);
            icon.insert(icon.end(), std::size_t(side) * side, colour);
        }
    }
    const xcb_atom_t iconAtom = icon.empty() ? xcb_atom_t(XCB_ATOM_NONE) : atom(c, "_NET_WM_ICON");
    for (int i = 1; i <= count; ++i) {
        const xcb_window_t w = xcb_generate_id(c);
        const std::uint32_t values[] = {screen->white_pixel, keys ? std::uint32_t(XCB_EVENT_MASK_KEY_PRESS) : 0u};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 100, 100, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        const std::string title = count == 1 ? std::string(argv[2]) : std::string(argv[2]) + "-" + std::to_string(i);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netName, utf8, 8, std::uint32_t(title.size()), title.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, std::uint32_t(title.size()), title.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, std::uint32_t(klass.size()), klass.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
        if (!icon.empty())
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, iconAtom, XCB_ATOM_CARDINAL, 32, std::uint32_t(icon.size()), icon.data());
        xcb_map_window(c, w);
    }
    xcb_flush(c);
    // Until killed (the server ends the windows with the connection) or the last window is closed.
    int open = count;
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        if ((e->response_type & 0x7f) == XCB_KEY_PRESS) {
            std::printf("key %u\n", unsigned(reinterpret_cast<xcb_key_press_event_t*>(e)->detail));
            std::fflush(stdout);
        }
        if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
            if (m->type == protocols && m->data.data32[0] == deleteWindow) {
                xcb_destroy_window(c, m->window);
                xcb_flush(c);
                if (--open == 0) {
                    std::free(e);
                    break;
                }
            }
        }
        std::free(e);
    }
    xcb_disconnect(c);
    return 0;
}
