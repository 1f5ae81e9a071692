// A program that drags text to a window, for tests that must not hold the dragged text themselves (they look for it
// in their own memory). Usage: drovane-dragging TYPE TEXT. Its drag (DragSource) offers TEXT as TYPE; it reads
// commands from standard input, one a line: "drag WINDOW X Y" moves the drag over the X window WINDOW at the screen's
// point (X, Y) and prints "accepted" or "refused" once the window answers; "drop" drops it there and prints "taken"
// or "refused" once the window says the drop is over. The end of its input ends it.

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "DragSource.h"
#include "WaitUntil.h"

int main(int argc, char** argv) {
    using drovane::test::DragSource;
    QCoreApplication application(argc, argv);
    if (argc != 3) return 2;
    DragSource source({{QString::fromUtf8(argv[1])}, QByteArray(argv[2])});
    if (!source.ready()) return 1;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "drag") {
            unsigned long window = 0;
            int x = 0, y = 0;
            words >> window >> x >> y;
            source.dragTo(window, QPoint(x, y));
            drovane::test::waitUntil([&] { return source.answer() != DragSource::Answer::none; });
            std::printf("%s\n", source.answer() == DragSource::Answer::accepted ? "accepted" : "refused");
        } else if (command == "drop") {
            source.drop();
            drovane::test::waitUntil([&] { return source.finished(); });
            std::printf("%s\n", source.taken() ? "taken" : "refused");
        }
        std::fflush(stdout);
    }
    return 0;
}
