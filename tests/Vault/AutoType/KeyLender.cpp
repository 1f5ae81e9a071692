// drovane-key-lender WINDOW TEXT: another run of auto-type, as another start of the program is. It gives back what
// ended runs left lent (as the program does when it starts), types TEXT into the window that has the keyboard (the
// window WINDOW, which must be in front) with the spare keys it needs, and prints "typed" once it has finished. Then
// it waits for commands on standard input, one a line:
//   quit   gives back the keys no window may still read (as the program does when it quits) and exits with 0
// A test that ends it with a signal instead stands for a crash.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "AutoType/AutoType.h"
#include "AutoType/AutoTypeError.h"
#include "AutoType/X11KeyTyper.h"
#include "Unicode.h"

int main(int argc, char** argv) {
    using namespace drovane;
    if (argc != 3) {
        std::fprintf(stderr, "usage: drovane-key-lender WINDOW TEXT\n");
        return 2;
    }
    AutoType::giveBackLentKeys();
    std::vector<std::u32string> characters;
    for (char32_t c : Unicode::codePoints(argv[2])) characters.push_back(std::u32string(1, c));
    try {
        // A window that answers no ping keeps its keys lent, which is what the tests need from this run.
        X11KeyTyper typer(characters, std::strtoull(argv[1], nullptr, 10), std::chrono::seconds(30));
        while (typer.typeNext()) {
        }
        typer.finish();
    } catch (const AutoTypeError& error) {
        std::printf("failed: %s\n", error.what());
        return 1;
    }
    std::printf("typed\n");
    std::fflush(stdout);
    for (std::string command; std::getline(std::cin, command);) {
        if (command == "quit") {
            AutoType::giveBackLentKeys();
            return 0;
        }
    }
    return 0;
}
