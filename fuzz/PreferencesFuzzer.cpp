// The preferences file as another program or a damaged disk may leave it: read, then changed, which writes it back
// or moves it aside.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "Platform/UserDefaults.h"
#include "VaultError.h"

using namespace drovane;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The run's own folder, removed when the run ends.
    struct Folder {
        Folder() { fs::create_directories(path); }
        ~Folder() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
        const fs::path path = fs::temp_directory_path() / ("drovane-fuzz-preferences-" + std::to_string(::getpid()));
    };
    static const Folder folder;
    const fs::path file = folder.path / "defaults.json";
    fs::remove(fs::path(file.string() + ".corrupt"));
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    UserDefaults defaults(file);
    defaults.registerDefaults({{"autoLockMinutes", 10}});
    defaults.dictionaryRepresentation();
    defaults.integer("autoLockMinutes");
    defaults.string("vaultPath");
    try {
        defaults.set("listWidth", 330);
    } catch (const VaultError&) {
    }
    return 0;
}
