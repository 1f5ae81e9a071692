// scripts/setup and the removal of what it installed, as a person meets them, in a clone of the test's own
// (ScriptClone.h):
//   - the set-up lists the Debian packages it installed, those it named and those apt pulled in with them, also when
//     apt stopped part way, keeps what an earlier run listed, and leaves the list there, empty, when nothing was
//     missing. apt, dpkg and sudo are stand-ins over a made-up package world, so nothing is installed;
//   - the docs' removal line, run with the real apt simulating (apt-get -s), removes what the list names and nothing
//     else: nothing for an empty or missing list, and none of what apt offers to autoremove;
//   - the person's npm configuration holds while the set-up fetches the icon font: a certificate authority in the
//     global configuration of the person's npm (its prefix's etc/npmrc, which npm install --prefix would trade for
//     the install folder's) and a registry in ~/.npmrc, a stand-in registry on loopback over TLS under that
//     authority; when npm fails, its own lines are shown before its log goes with the set-up's temporary folder.
// Under root each test runs as an ordinary user.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Crypto/Hash.h"
#include "ScriptClone.h"
#include "Support/FileContents.h"
#include "Support/LoopbackHTTPServer.h"
#include "Support/OrdinaryUser.h"
#include "Support/RunAsOrdinaryUser.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"
#include "Support/TestCertificate.h"

namespace drovane::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* recordFile = "third_party/setup-installed-packages";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    writeBytes(file, asBytes(text));
}

// sudo for a person who may use it, and apt-get and dpkg-query over the package world in $PACKAGE_WORLD: a package
// is installed unless "absent" lists it; dpkg-query's whole list is "present"; apt-get install adds each named
// package and what "pulls" says it pulls in ("NAME PACKAGE..."), unless already present, and with a file "fails"
// there it stops with apt's status 100 after the first. Every apt-get call is written down in "calls".
void writePackageStandIns(const ScriptClone& clone) {
    clone.writeExecutable("bin/sudo", "#!/bin/sh\nexec \"$@\"\n");
    clone.writeExecutable("bin/apt-get", R"(#!/usr/bin/env bash
set -euo pipefail
world="$PACKAGE_WORLD"
echo "apt-get $*" >>"$world/calls"
[ "${1:-}" = install ] || exit 0
shift
for name; do
  case "$name" in -*) continue ;; esac
  for package in "$name" $(awk -v name="$name" '$1 == name { $1 = ""; print }' "$world/pulls"); do
    grep -qx "$package" "$world/present" || echo "$package" >>"$world/present"
  done
  grep -vx "$name" "$world/absent" >"$world/absent.new" || true
  mv "$world/absent.new" "$world/absent"
  [ ! -e "$world/fails" ] || exit 100
done
)");
    clone.writeExecutable("bin/dpkg-query", R"(#!/usr/bin/env bash
world="$PACKAGE_WORLD"
format='${Package}\n' names=()
for argument; do
  case "$argument" in
    -W | --show) ;;
    -f=* | --showformat=*) format="${argument#*=}" ;;
    -L | --listfiles) exit 0 ;;
    *) names+=("$argument") ;;
  esac
done
show() {
  local line="$format"
  line="${line//'${Status}'/install ok installed}"
  line="${line//'${db:Status-Status}'/installed}"
  line="${line//'${binary:Package}'/$1}"
  printf '%b' "${line//'${Package}'/$1}"
}
if ((${#names[@]} == 0)); then
  while read -r name; do show "$name"; done <"$world/present"
  exit 0
fi
status=0
for name in "${names[@]}"; do
  if grep -qx "$name" "$world/absent"; then
    echo "dpkg-query: no packages found matching $name" >&2
    status=1
  else
    show "$name"
  fi
done
exit "$status"
)");
}

// A clone with scripts/setup and no set-up steps, the package stand-ins first on the PATH, and a home of its own.
class SetupScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clone.copy("scripts/setup");
        fs::create_directories(clone / "scripts/setup.d");
        writePackageStandIns(clone);
        fs::create_directories(world);
        fs::create_directories(home);
        fs::create_directories(temporary);
        for (const char* file : {"absent", "present", "pulls"}) writeText(world / file, "");
    }

    // scripts/setup as the person runs it, with the environment `changes` on top.
    ProgramResult setup(std::map<std::string, std::string> changes = {}) const {
        changes.merge(std::map<std::string, std::string>{
            {"PATH", (clone / "bin").string() + ":" + std::getenv("PATH")},
            {"PACKAGE_WORLD", world.string()},
            {"HOME", home.string()},
            {"TMPDIR", temporary.string()},
        });
        return runWithOutput({(clone / "scripts/setup").string()}, changes);
    }

    TempDir place;
    const ScriptClone clone{place / "drovane"};
    const fs::path world = place / "packages";
    const fs::path home = place / "home";
    const fs::path temporary = place / "tmp";
};

TEST_F(SetupScriptTest, ListsThePackagesItInstalledAndWhatAptPulledInWithThem) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    struct Case {
        const char* name;
        const char* absent;  // what the set-up finds missing
        const char* pulls;
        const char* present;
        const char* earlier;  // the list an earlier run left; none when null
        bool aptFails;
        int status;
        const char* listed;
    };
    const Case cases[] = {
        {"nothing missing", "", "", "libc6\n", nullptr, false, 0, ""},
        {"nothing missing after an earlier run", "", "", "libc6\n", "oldpkg\n", false, 0, "oldpkg\n"},
        // libjsoncpp25 was there before: cmake needs it, but the set-up did not bring it.
        {"named and pulled in", "cmake\nninja-build\n", "cmake cmake-data libjsoncpp25 librhash0\n",
         "libc6\nlibjsoncpp25\n", "oldpkg\n", false, 0, "cmake\ncmake-data\nlibrhash0\nninja-build\noldpkg\n"},
        {"apt stopped part way", "cmake\nninja-build\n", "cmake cmake-data\n", "libc6\n", nullptr, true, 100,
         "cmake\ncmake-data\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(world / "absent", c.absent);
        writeText(world / "pulls", c.pulls);
        writeText(world / "present", c.present);
        fs::remove(world / "calls");
        fs::remove(world / "fails");
        if (c.aptFails) writeText(world / "fails", "");
        fs::remove(clone / recordFile);
        if (c.earlier) writeText(clone / recordFile, c.earlier);

        const ProgramResult run = setup();
        EXPECT_EQ(run.exitStatus, c.status) << run.output;
        ASSERT_TRUE(fs::is_regular_file(clone / recordFile)) << run.output;
        EXPECT_EQ(readText(clone / recordFile), c.listed);
        EXPECT_EQ(fs::exists(world / "calls"), *c.absent != '\0') << "apt runs only for what is missing";
        if (*c.absent) EXPECT_NE(run.output.find("setup: installing "), std::string::npos) << run.output;
    }
}

// The line the removal steps give, from docs/INSTALLING.md; docs/DEVELOPING.md gives the same one.
std::string removalLine() {
    std::string found;
    for (const std::string& line : linesOf(sourceText("docs/INSTALLING.md")))
        if (line.starts_with("    ") && line.find(recordFile) != std::string::npos) {
            EXPECT_TRUE(found.empty()) << "a second removal line: " << line;
            found = line.substr(line.find_first_not_of(' '));
        }
    EXPECT_NE(sourceText("docs/DEVELOPING.md").find("    " + found + "\n"), std::string::npos)
        << "DEVELOPING.md gives another removal line than INSTALLING.md";
    return found;
}

TEST(RemovalLine, RemovesExactlyWhatTheSetUpListedAndNothingForAnEmptyOrMissingList) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    const std::string line = removalLine();
    ASSERT_FALSE(line.empty()) << "no removal line in docs/INSTALLING.md";
    // oathtool, which the tests' set-up installs, as a package the set-up listed: apt then also offers to autoremove
    // what the system has left over, which the line must not take along.
    struct Case {
        const char* name;
        const char* listed;  // the list's text; no list when null
        std::vector<std::string> removed;
    };
    const Case cases[] = {
        {"no list", nullptr, {}},
        {"an empty list", "", {}},
        {"a listed package", "oathtool\n", {"oathtool"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir place;
        const ScriptClone clone(place / "drovane");
        fs::create_directories(clone / "third_party");
        if (c.listed) writeText(clone / recordFile, c.listed);
        clone.writeExecutable("bin/sudo", "#!/bin/sh\nexec \"$@\"\n");
        // Real apt, simulating whichever of its commands the line runs: it says what it would remove ("Remv NAME
        // [version]") and removes nothing.
        for (const std::string apt : {"apt-get", "apt"})
            clone.writeExecutable("bin/" + apt, "#!/bin/sh\nexec /usr/bin/" + apt + " -s \"$@\"\n");

        const ProgramResult run = runWithOutput({"/bin/bash", "-c", "cd \"$0\" && " + line, clone.root().string()},
                                                {{"PATH", (clone / "bin").string() + ":" + std::getenv("PATH")}});
        std::vector<std::string> removed;
        for (const std::string& said : linesOf(run.output))
            if (said.starts_with("Remv ")) removed.push_back(said.substr(5, said.find(' ', 5) - 5));
        EXPECT_EQ(removed, c.removed) << run.output;
    }
}

// A stand-in npm registry on loopback over TLS that serves @vscode/codicons@0.0.45 only, its font a few known bytes.
class CodiconsRegistry {
  public:
    explicit CodiconsRegistry(const fs::path& folder)
        : identity_(makeSelfSignedCertificate(folder, {"127.0.0.1"})),
          tarball_(packed(folder)),
          server_([this](const LoopbackHTTPServer::Request& request) { return answer(request); },
                  LoopbackHTTPServer::Serving::concurrently, identity_) {}

    static constexpr const char* font = "the stand-in registry's font";
    std::string url() const { return server_.url("/"); }
    const fs::path& certificate() const { return identity_.certificateFile; }
    bool servedTheTarball() const {
        for (const LoopbackHTTPServer::Request& request : server_.requests())
            if (request.target == "/tarballs/codicons-0.0.45.tgz") return true;
        return false;
    }

  private:
    static Bytes packed(const fs::path& folder) {
        const fs::path package = folder / "package";
        writeText(package / "package.json", "{\n  \"name\": \"@vscode/codicons\",\n  \"version\": \"0.0.45\"\n}\n");
        writeText(package / "dist/codicon.ttf", font);
        const ProgramResult tar =
            runProgram({"tar", "-czf", (folder / "codicons.tgz").string(), "-C", folder.string(), "package"});
        EXPECT_EQ(tar.exitStatus, 0);
        return readBytes(folder / "codicons.tgz");
    }

    std::string answer(const LoopbackHTTPServer::Request& request) const {
        if (request.target == "/tarballs/codicons-0.0.45.tgz")
            return LoopbackHTTPServer::response(200, toString(tarball_),
                                                {{"Content-Type", "application/octet-stream"}});
        if (request.target != "/@vscode%2fcodicons" && request.target != "/@vscode%2Fcodicons")
            return LoopbackHTTPServer::response(404, "{}", {{"Content-Type", "application/json"}});
        const std::string version = R"({"name":"@vscode/codicons","version":"0.0.45","dist":{"tarball":")" +
                                    server_.url("/tarballs/codicons-0.0.45.tgz") + R"(","integrity":"sha256-)" +
                                    base64Encode(Hash::sha256(tarball_)) + R"("}})";
        return LoopbackHTTPServer::response(
            200, R"({"name":"@vscode/codicons","dist-tags":{"latest":"0.0.45"},"versions":{"0.0.45":)" + version + "}}",
            {{"Content-Type", "application/json"}});
    }

    TLSIdentity identity_;
    Bytes tarball_;
    LoopbackHTTPServer server_;
};

// The person's npm: its global prefix their own (as for a user who installs npm packages globally without root),
// the registry and no retries in ~/.npmrc, and in the prefix's etc/npmrc, its global configuration, the certificate
// authority of the registry's TLS (as a company proxy's is kept system-wide).
class SetupNpmTest : public SetupScriptTest {
  protected:
    void SetUp() override {
        SetupScriptTest::SetUp();
        clone.copy("scripts/setup.d/codicons");
        writeText(home / ".npmrc", "registry=" + registry.url() + "\nfetch-retries=0\n");
    }

    ProgramResult setupWithTheirNpm() const { return setup({{"NPM_CONFIG_PREFIX", npmPrefix.string()}}); }

    const fs::path npmPrefix = place / "npm-global";
    const fs::path font = clone / "third_party/codicons/node_modules/@vscode/codicons/dist/codicon.ttf";
    const TempDir registryFiles;
    const CodiconsRegistry registry{registryFiles.path()};
};

TEST_F(SetupNpmTest, FetchesTheFontUnderThePersonsGlobalAndUserConfiguration) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    writeText(npmPrefix / "etc/npmrc", "cafile=" + registry.certificate().string() + "\n");

    const ProgramResult run = setupWithTheirNpm();
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(registry.servedTheTarball());
    EXPECT_EQ(readText(font), CodiconsRegistry::font);
    EXPECT_FALSE(fs::exists(npmPrefix / "lib")) << "nothing is installed into the person's global prefix";
    EXPECT_TRUE(fs::is_empty(temporary)) << "npm's cache and log went with the set-up's temporary folder";
}

TEST_F(SetupNpmTest, ShowsNpmsOwnLinesBeforeItsLogGoes) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    // No certificate authority anywhere: npm refuses the registry's certificate.
    const ProgramResult run = setupWithTheirNpm();
    EXPECT_NE(run.exitStatus, 0) << run.output;
    EXPECT_FALSE(fs::exists(font));
    const size_t shown = run.output.find("setup: npm's log ");
    ASSERT_NE(shown, std::string::npos) << run.output;
    const std::string fromTheLog = run.output.substr(shown);
    EXPECT_NE(fromTheLog.find("which goes with the set-up's temporary folder, said:"), std::string::npos) << run.output;
    EXPECT_NE(fromTheLog.find("  error code "), std::string::npos) << run.output;
    EXPECT_NE(fromTheLog.find("  http fetch GET " + registry.url()), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("setup: codicons failed"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_empty(temporary)) << "the set-up's temporary folder is removed after the failure too";
}

}  // namespace
}  // namespace drovane::test
