// A look at the X display from a process of its own, for the program tests: the window of a
// title, the colour of a point, a screenshot, and a close request.
//   selvane-xlook find <title>            -> "<id> <x> <y> <width> <height>" or nothing
//   selvane-xlook pixel <x> <y>           -> "RRGGBB"
//   selvane-xlook shot <x> <y> <w> <h> <file.png>
//   selvane-xlook close <id>
//   selvane-xlook prepare                 makes the atoms a window manager would have made

#include "app/support/ProgramRun.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace selvane::test;

int main(int argc, char* argv[])
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "find" && argc == 3)
    {
        if (const auto window = findXWindowHere(argv[2]))
            std::printf("%lu %d %d %d %d\n", window->id, window->x, window->y, window->width, window->height);
        return 0;
    }
    if (command == "pixel" && argc == 4)
    {
        if (const auto pixel = screenPixelHere(std::atoi(argv[2]), std::atoi(argv[3])))
            std::printf("%06X\n", *pixel);
        return 0;
    }
    if (command == "shot" && argc == 7)
        return saveScreenshotHere(
                   {0, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])},
                   juce::File(argv[6]))
                   ? 0
                   : 1;
    if (command == "list" && argc == 2)
    {
        std::printf("%s\n", listXWindowsHere().c_str());
        return 0;
    }
    if (command == "prepare" && argc == 2)
        return prepareDisplayHere() ? 0 : 1;
    if (command == "close" && argc == 3)
    {
        requestCloseHere(std::strtoul(argv[2], nullptr, 10));
        return 0;
    }
    return 2;
}
