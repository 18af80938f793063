// Keys through the X server's test extension, and pixels read back from a window.
#include "XKeys.h"

#include <utility>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace xkeys
{
namespace
{
Display* display()
{
    // Opened on the first call and then shared by every function here. A failed open is kept too,
    // so without a server each later call sees null again.
    static Display* shared = XOpenDisplay (nullptr);
    return shared;
}
} // namespace

// Walks down from the host's native handle, one level per pass, until a window has no qualifying
// child. Returns 0 when there is no display or a query fails.
unsigned long deepestChild (void* nativeHandle)
{
    auto* d = display();
    if (d == nullptr || nativeHandle == nullptr)
        return 0;
    auto window = (Window) reinterpret_cast<std::uintptr_t> (nativeHandle);
    for (;;)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (d, window, &root, &parent, &children, &count) == 0)
            return 0;
        // The largest child that shows: framework helper windows of one pixel sit beside the real one.
        Window next = 0;
        // Starting at 1 with a strict comparison rules out a 1 x 1 child (area 1), while a 200 x
        // 100 one (20000) qualifies.
        long largest = 1;
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (d, children[i], &attributes) != 0 && attributes.map_state == IsViewable
                && (long) attributes.width * attributes.height > largest)
            {
                largest = (long) attributes.width * attributes.height;
                next = children[i];
            }
        }
        // Xlib allocates the list anew at each level, so it is freed before going deeper.
        if (children != nullptr)
            XFree (children);
        if (next == 0)
            return window;
        window = next;
    }
}

bool focus (unsigned long window)
{
    auto* d = display();
    if (d == nullptr || window == 0)
        return false;
    XSetInputFocus (d, (Window) window, RevertToParent, CurrentTime);
    // Waits until the server has handled the request, so keys sent afterwards find the focus
    // already moved.
    XSync (d, False);
    return true;
}

bool tap (const std::string& keyName, bool control, bool shift)
{
    auto* d = display();
    int event = 0, error = 0, major = 0, minor = 0;
    if (d == nullptr || ! XTestQueryExtension (d, &event, &error, &major, &minor))
        return false;
    // An unknown key name becomes NoSymbol, which has no keycode, so it ends in the zero check
    // below.
    const auto code = XKeysymToKeycode (d, XStringToKeysym (keyName.c_str()));
    if (code == 0)
        return false;
    const auto controlCode = XKeysymToKeycode (d, XStringToKeysym ("Control_L"));
    const auto shiftCode = XKeysymToKeycode (d, XStringToKeysym ("Shift_L"));
    // Modifiers go down before the key and come up after it in reverse order, so the key arrives
    // modified and nothing stays held for the next tap.
    if (control)
        XTestFakeKeyEvent (d, controlCode, True, CurrentTime);
    if (shift)
        XTestFakeKeyEvent (d, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent (d, code, True, CurrentTime);
    XTestFakeKeyEvent (d, code, False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent (d, shiftCode, False, CurrentTime);
    if (control)
        XTestFakeKeyEvent (d, controlCode, False, CurrentTime);
    XSync (d, False);
    return true;
}

// Failure is -1, which no colour can equal, since the mask leaves 0 to 0xffffff.
std::int64_t pixel (unsigned long window, int x, int y)
{
    auto* d = display();
    if (d == nullptr || window == 0)
        return -1;
    XImage* image = XGetImage (d, (Window) window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return -1;
    // Drops whatever lies above the low 24 bits: 0xff204060 becomes 0x204060.
    const auto value = (std::int64_t) (XGetPixel (image, 0, 0) & 0xffffff);
    XDestroyImage (image);
    return value;
}

std::pair<int, int> size (unsigned long window)
{
    auto* d = display();
    XWindowAttributes attributes {};
    if (d == nullptr || window == 0 || XGetWindowAttributes (d, (Window) window, &attributes) == 0)
        return { 0, 0 };
    return { attributes.width, attributes.height };
}
} // namespace xkeys
