/*
 * Looks at an X display and acts on it through Xlib: it finds and lists windows by title, reads
 * screen colours, saves a region as a PNG, creates atoms and asks a window to close. Each outward
 * function opens a connection of its own and drops it on return, so no state passes from one call
 * to the next. Without a display they return an empty result or false, or do nothing. Searching
 * and listing both walk the window tree down from the default root. A found window carries root
 * coordinates, which are what the pixel and screenshot functions take.
 */
#include "app/support/ProgramRun.h"

#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace selvane::test
{

namespace
{

// Holds one connection for the length of a scope, so early returns close it too. The null name
// makes Xlib use the DISPLAY environment variable. The pointer is null when opening fails, and
// users check that before making any other Xlib call.
struct DisplayConnection
{
    DisplayConnection()
        : display(XOpenDisplay(nullptr))
    {
    }
    ~DisplayConnection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    Display* display;
};

// Searches depth first, testing a window before its children, and returns the first viewable
// window whose title matches exactly. A window with the right title that is not viewable does not
// end the search: its children and later siblings are still visited.
std::optional<XWindowInfo> search(Display* display, Window window, const std::string& title)
{
    // JUCE names its windows in UTF-8 (type UTF8_STRING), which XFetchName does not read.
    XTextProperty property{};
    if (XGetWMName(display, window, &property) != 0 && property.value != nullptr)
    {
        // The length is passed explicitly, and the bytes are copied so that the property can be
        // freed before the function returns a match.
        const std::string name(reinterpret_cast<const char*>(property.value), property.nitems);
        const bool matches = title == name;
        XFree(property.value);
        XWindowAttributes attributes{};
        if (matches && XGetWindowAttributes(display, window, &attributes) != 0 &&
            attributes.map_state == IsViewable)
        {
            int x = 0;
            int y = 0;
            Window child = 0;
            // Attributes give a position relative to the parent, which may be a window manager's
            // frame. Translating the window's own corner 0, 0 gives its place on the root instead.
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
            return XWindowInfo{window, x, y, attributes.width, attributes.height};
        }
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return std::nullopt;
    std::optional<XWindowInfo> found;
    // Stops at the first hit, but leaves the loop normally so that the child list is still freed
    // below.
    for (unsigned int i = 0; i < count && !found; ++i)
        found = search(display, children[i], title);
    if (children != nullptr)
        XFree(children);
    return found;
}

} // namespace

std::optional<XWindowInfo> findXWindowHere(const std::string& title)
{
    DisplayConnection connection;
    if (connection.display == nullptr)
        return std::nullopt;
    return search(connection.display, DefaultRootWindow(connection.display), title);
}

namespace
{

// Appends the title of each viewable window in the order the tree is walked, each followed by a
// separator, so two windows give "A | B | ".
void listInto(Display* display, Window window, std::string& out)
{
    XTextProperty property{};
    if (XGetWMName(display, window, &property) != 0 && property.value != nullptr)
    {
        // Zeroed attributes mean "unmapped", so a window whose query fails is not listed.
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        if (attributes.map_state == IsViewable)
            out += std::string(reinterpret_cast<const char*>(property.value), property.nitems) + " | ";
        XFree(property.value);
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i)
        listInto(display, children[i], out);
    if (children != nullptr)
        XFree(children);
}

} // namespace

std::string listXWindowsHere()
{
    DisplayConnection connection;
    std::string out;
    if (connection.display != nullptr)
        listInto(connection.display, DefaultRootWindow(connection.display), out);
    return out;
}

bool prepareDisplayHere()
{
    // JUCE looks these up only when they exist already; a window manager makes them, a bare X
    // server does not, and then JUCE's windows ignore a close request.
    DisplayConnection connection;
    if (connection.display == nullptr)
        return false;
    // False for only-if-exists makes the server create a missing atom. Atoms belong to the server,
    // not to this connection, so they outlast it until the server resets.
    for (const auto* name : {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING"})
        XInternAtom(connection.display, name, False);
    // Waits until the server has handled the requests, so the atoms exist when true is returned.
    XSync(connection.display, False);
    return true;
}

// Sends the message a window manager sends when the user closes a window. The program owning the
// window decides what to do with it, and this function does not wait for the outcome.
void requestCloseHere(unsigned long window)
{
    DisplayConnection connection;
    if (connection.display == nullptr)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection.display, "WM_PROTOCOLS", False);
    // Format 32 means that the data is read as the long values filled in below.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection.display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(connection.display, window, False, NoEventMask, &event);
    XFlush(connection.display);
}

std::optional<unsigned int> screenPixelHere(int x, int y)
{
    DisplayConnection connection;
    if (connection.display == nullptr)
        return std::nullopt;
    auto* image =
        XGetImage(connection.display, DefaultRootWindow(connection.display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return std::nullopt;
    // Keeps the low 24 bits, so a value of FF2E2E2E becomes 2E2E2E.
    const auto pixel = static_cast<unsigned int>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return pixel;
}

// Only the position and size of the area are used; its window id is not, and a caller may pass 0.
bool saveScreenshotHere(const XWindowInfo& area, const juce::File& file)
{
    DisplayConnection connection;
    if (connection.display == nullptr)
        return false;
    auto* image = XGetImage(connection.display, DefaultRootWindow(connection.display), area.x, area.y,
                            static_cast<unsigned int>(area.width), static_cast<unsigned int>(area.height),
                            AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    // The image is not cleared first, because the loop writes every pixel.
    juce::Image shot(juce::Image::RGB, area.width, area.height, false);
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            shot.setPixelAt(x, y,
                            juce::Colour(static_cast<juce::uint32>(0xFF000000 | XGetPixel(image, x, y))));
    XDestroyImage(image);
    // A JUCE file stream opens an existing file at its end, so an old screenshot has to go first
    // or the new one would be appended to it.
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(shot, out);
}

} // namespace selvane::test
