// scripts/setup and scripts/remove-packages as a person meets them, in a clone of the test's own (ScriptClone.h):
//   - the set-up lists the Debian packages it installed, those it named and those apt pulled in with them, also when
//     apt stopped part way, keeps what an earlier run listed, and leaves the list there, empty, when nothing was
//     missing. apt, dpkg and sudo are stand-ins over a made-up package world, so nothing is installed;
//   - an account that may not use sudo is told how to get the rights before apt runs;
//   - scripts/remove-packages purges what the list names and nothing for an empty or missing list, whether dpkg
//     names a package NAME:amd64 and apt NAME; a package beyond the list that apt would take along (one installed
//     later that needs a listed one) is named, and nothing else is removed without the person's word: kept, it stays
//     with every listed package it needs, through others too. Real apt, simulating, is asked for exactly the listed
//     packages, a multi-arch library among them, and keeps the program that needs one;
//   - the person's npm configuration holds while the set-up fetches the icon font: a certificate authority in the
//     global configuration of the person's npm (where that npm reads it) and a registry in ~/.npmrc, a stand-in
//     registry on loopback over TLS under that authority; when npm fails (an untrusted certificate, a registry
//     answering 503, a closed port), its lines show once and the last lines say what failed and what to check; a
//     closed port that npm tries again after its own wait, or after a wait longer than the set-up's notice, ends with
//     npm's error and no notice of the set-up before it; so do a closed port and a registry answering 503 when npm,
//     its log begun, loads long before it asks (as on a busy computer), since the notice waits for npm's request; a
//     registry that never answers gets the notice and is given up after the set-up's patience, with the same advice,
//     each line saying what was measured (npm's cache and the package's folder did not grow). That patience and the
//     notice before it are seconds on the clock, from npm's last growth, or from its launch for an npm that never
//     starts, with a du slow over a large cache and an npm that writes while it ends, which is killed a fixed time
//     after it was asked to end; an npm that starts and never asks gets no notice.
// Under root each test runs as an ordinary user.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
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

// sudo for a person who may use it (without a password: sudo -n runs too).
constexpr const char* permittingSudo = "#!/bin/sh\n[ \"$1\" != -n ] || shift\nexec \"$@\"\n";

// sudo, and apt-get, apt-cache, dpkg and dpkg-query over the package world in $PACKAGE_WORLD, on an amd64 machine: a
// package is installed unless "absent" lists it; dpkg-query's whole list is "present", where a multi-arch library is
// "NAME:amd64" as dpkg writes it, and apt names it NAME. apt-get install adds each named package and what "pulls"
// says it pulls in ("NAME PACKAGE..."), unless already present, and with a file "fails" there it stops with apt's
// status 100 after the first. "needs" says which package needs which ("NEEDER NEEDED", apt's names): apt-get purge
// takes each named package and every present one that needs it, directly or through others, out of "present"; with
// -s it only says so, as apt does ("Purg NAME"). apt-cache depends --recurse --installed lists the present packages
// the named ones need, through any number of others, each on a line of its own followed by its needs. Every apt-get
// call is written down in "calls".
void writePackageStandIns(const ScriptClone& clone) {
    clone.writeExecutable("bin/sudo", permittingSudo);
    clone.writeExecutable("bin/dpkg", "#!/bin/sh\n[ \"$1\" = --print-architecture ] && echo amd64\n");
    clone.writeExecutable("bin/apt-get", R"(#!/usr/bin/env bash
set -euo pipefail
world="$PACKAGE_WORLD"
echo "apt-get $*" >>"$world/calls"
simulate=0
[ "${1:-}" != -s ] || { simulate=1; shift; }
present() { grep -qx -e "$1" -e "$1:amd64" "$world/present"; }
if [ "${1:-}" = purge ]; then
  shift
  taken=() queue=("$@")
  while ((${#queue[@]})); do
    package="${queue[0]}" queue=("${queue[@]:1}")
    present "$package" || continue
    [[ " ${taken[*]} " != *" $package "* ]] || continue
    taken+=("$package")
    queue+=($(awk -v name="$package" '$2 == name { print $1 }' "$world/needs"))
  done
  for package in "${taken[@]}"; do
    if ((simulate)); then echo "Purg $package"; else grep -vx -e "$package" -e "$package:amd64" "$world/present" \
      >"$world/present.new" || true; mv "$world/present.new" "$world/present"; fi
  done
  exit 0
fi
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
    clone.writeExecutable("bin/apt-cache", R"(#!/usr/bin/env bash
set -euo pipefail
world="$PACKAGE_WORLD"
[ "${1:-}" = depends ] || exit 100
shift
names=()
for argument; do case "$argument" in -*) ;; *) names+=("$argument") ;; esac; done
shown=" "
while ((${#names[@]})); do
  package="${names[0]}" names=("${names[@]:1}")
  grep -qx -e "$package" -e "$package:amd64" "$world/present" || continue
  [[ "$shown" != *" $package "* ]] || continue
  shown+="$package "
  echo "$package"
  for needed in $(awk -v name="$package" '$1 == name { print $2 }' "$world/needs"); do
    echo "  Depends: $needed"
    names+=("$needed")
  done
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
  line="${line//'${db:Status-Abbrev}'/ii }"
  line="${line//'${binary:Package}'/$1}"
  printf '%b' "${line//'${Package}'/${1%:amd64}}"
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
        for (const char* script : {"scripts/setup", "scripts/remove-packages", "scripts/lib/root-rights"})
            clone.copy(script);
        fs::create_directories(clone / "scripts/setup.d");
        writePackageStandIns(clone);
        fs::create_directories(world);
        fs::create_directories(home);
        fs::create_directories(temporary);
        for (const char* file : {"absent", "present", "pulls", "needs"}) writeText(world / file, "");
    }

    // `command` as the person runs it, with the package stand-ins and the environment `changes` on top.
    ProgramResult run(const std::vector<std::string>& command, std::map<std::string, std::string> changes = {}) const {
        changes.merge(std::map<std::string, std::string>{
            {"PATH", (clone / "bin").string() + ":" + std::getenv("PATH")},
            {"PACKAGE_WORLD", world.string()},
            {"HOME", home.string()},
            {"TMPDIR", temporary.string()},
        });
        return runWithOutput(command, changes);
    }
    ProgramResult setup(std::map<std::string, std::string> changes = {}) const {
        return run({(clone / "scripts/setup").string()}, std::move(changes));
    }
    // scripts/remove-packages, answering its question, if it asks, with `answer`.
    ProgramResult removePackages(const std::string& answer) const {
        return run(
            {"/bin/sh", "-c", "printf '%s\\n' \"$1\" | \"$0\"", (clone / "scripts/remove-packages").string(), answer});
    }
    // The apt-get calls that were not simulations.
    std::vector<std::string> realAptCalls() const {
        std::vector<std::string> real;
        if (!fs::exists(world / "calls")) return real;
        for (const std::string& call : linesOf(readText(world / "calls")))
            if (!call.starts_with("apt-get -s ")) real.push_back(call);
        return real;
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

TEST_F(SetupScriptTest, TellsAnAccountWithoutSudoHowToGetTheRightsBeforeAptRuns) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    // sudo as it answers an account it asks for a password, and id for the account pat, whose groups in the group
    // database are $GROUPS_NOW while this session has "pat users".
    clone.writeExecutable("bin/sudo", "#!/bin/sh\necho 'sudo: a password is required' >&2\nexit 1\n");
    clone.writeExecutable("bin/id", R"(#!/bin/sh
case "$*" in
  -u) echo 1000 ;;
  -un) echo pat ;;
  -nG) echo pat users ;;
  "-nG pat") echo "$GROUPS_NOW" ;;
  *) exit 1 ;;
esac
)");
    writeText(world / "absent", "cmake\n");
    struct Case {
        const char* groupsNow;
        const char* advice;
    };
    const Case cases[] = {
        {"pat users",
         "setup: give it the rights with su -c \"adduser pat sudo\" (root's password), then log out and in again and "
         "run the command again."},
        {"pat users sudo",
         "setup: your account pat is in the group sudo now, but this session began before: log out "
         "and in again, then run the command again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groupsNow);
        const ProgramResult ran = setup({{"GROUPS_NOW", c.groupsNow}});
        EXPECT_EQ(ran.exitStatus, 1) << ran.output;
        EXPECT_NE(ran.output.find(c.advice), std::string::npos) << ran.output;
        EXPECT_FALSE(fs::exists(world / "calls")) << "apt never ran";
    }
}

TEST_F(SetupScriptTest, RemovesWhatTheListNamesAndNoOtherPackageWithoutTheirWord) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    // cmake-curses-gui, installed by the person after the set-up, needs cmake, which the set-up installed; cmake
    // needs cmake-data, also the set-up's, so keeping the program keeps both. libxdo3 is a multi-arch library, which
    // the list and dpkg name libxdo3:amd64 and apt libxdo3.
    const std::string question = "apt would also remove packages it did not install, since they need some of those: ";
    const char* aLaterProgram = "cmake\ncmake-data\nninja-build\nlibxdo3:amd64\ncmake-curses-gui\n";
    const char* itsNeeds = "cmake-curses-gui cmake\ncmake cmake-data\ncmake-data libc6\n";
    struct Case {
        const char* name;
        const char* listed;  // the list's text; no list when null
        const char* present;
        const char* needs;
        const char* answer;
        int status;
        std::string said;  // a line, or part of one, it says
        bool asks;         // whether it names packages beyond the list
        std::vector<std::string> removals;
    };
    const Case cases[] = {
        {"no list", nullptr, "cmake\n", "", "", 0, "remove-packages: nothing to remove: there is no ", false, {}},
        {"an empty list",
         "",
         "cmake\n",
         "",
         "",
         0,
         "remove-packages: nothing to remove: none of the packages",
         false,
         {}},
        {"listed packages, one gone already",
         "cmake\nninja-build\noldpkg\n",
         "libc6\ncmake\nninja-build\n",
         "",
         "",
         0,
         "",
         false,
         {"apt-get purge cmake ninja-build"}},
        // Right after a set-up: dpkg's and the list's NAME:amd64 is apt's NAME, and nothing is asked.
        {"multi-arch libraries",
         "cmake\nlibxdo3:amd64\nlibxtst6:amd64\n",
         "libc6:amd64\ncmake\nlibxdo3:amd64\nlibxtst6:amd64\n",
         "libxdo3 libxtst6\n",
         "",
         0,
         "",
         false,
         {"apt-get purge cmake libxdo3 libxtst6"}},
        {"a later program needs one, and they say no",
         "cmake\ncmake-data\nninja-build\nlibxdo3:amd64\n",
         aLaterProgram,
         itsNeeds,
         "n",
         1,
         question + "cmake-curses-gui\n",
         true,
         {}},
        {"they just press Return",
         "cmake\ncmake-data\nninja-build\nlibxdo3:amd64\n",
         aLaterProgram,
         itsNeeds,
         "",
         1,
         "remove-packages: removed nothing\n",
         true,
         {}},
        {"they say yes",
         "cmake\ncmake-data\nninja-build\nlibxdo3:amd64\n",
         aLaterProgram,
         itsNeeds,
         "yes",
         0,
         question + "cmake-curses-gui\n",
         true,
         {"apt-get purge cmake cmake-data libxdo3 ninja-build cmake-curses-gui"}},
        // The program and what it needs of the list, through cmake, stay; the rest goes.
        {"they keep it",
         "cmake\ncmake-data\nninja-build\nlibxdo3:amd64\n",
         aLaterProgram,
         itsNeeds,
         "k",
         0,
         "remove-packages: keeping cmake-curses-gui and the packages of the list they need: cmake cmake-data\n",
         true,
         {"apt-get purge libxdo3 ninja-build"}},
        {"they keep it, and it needs the whole list",
         "cmake\ncmake-data\n",
         "cmake\ncmake-data\ncmake-curses-gui\n",
         itsNeeds,
         "keep",
         0,
         "remove-packages: removed nothing: they need every package of the list that is installed\n",
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(clone / recordFile);
        if (c.listed) writeText(clone / recordFile, c.listed);
        writeText(world / "present", c.present);
        writeText(world / "needs", c.needs);
        fs::remove(world / "calls");

        const ProgramResult ran = removePackages(c.answer);
        EXPECT_EQ(ran.exitStatus, c.status) << ran.output;
        EXPECT_NE(ran.output.find(c.said), std::string::npos) << ran.output;
        EXPECT_EQ(ran.output.find(question) != std::string::npos, c.asks) << ran.output;
        EXPECT_EQ(realAptCalls(), c.removals) << ran.output;
    }
}

// Real apt, simulating whichever of its commands the script runs, says what it would remove ("Purg NAME [version]")
// and removes nothing. The packages are the tests' set-up's: oathtool, and xdotool with the multi-arch library it
// needs, listed as dpkg names it (libxdo3:amd64 on amd64).
class RemovePackages : public ::testing::Test {
  protected:
    void SetUp() override {
        if (OrdinaryUser::isOther()) return;
        for (const char* script : {"scripts/remove-packages", "scripts/lib/root-rights"}) clone.copy(script);
        clone.writeExecutable("bin/sudo", permittingSudo);
        clone.writeExecutable("bin/apt-get", "#!/bin/sh\nexec /usr/bin/apt-get -s \"$@\"\n");
        const ProgramResult library =
            runProgram({"dpkg-query", "-W", "-f=${binary:Package} ${db:Status-Abbrev}\\n", "libxdo3"});
        ASSERT_EQ(library.exitStatus, 0) << "the tests' set-up installs xdotool and libxdo3: " << library.output;
        multiArchLibrary = library.output.substr(0, library.output.find(' '));
    }

    // scripts/remove-packages, answering its question, if it asks, with `answer`; and the packages apt's purge
    // would remove, sorted.
    std::pair<ProgramResult, std::vector<std::string>> removePackages(const std::string& answer) const {
        const ProgramResult ran = runWithOutput(
            {"/bin/sh", "-c", "printf '%s\\n' \"$1\" | \"$0\"", (clone / "scripts/remove-packages").string(), answer},
            {{"PATH", (clone / "bin").string() + ":" + std::getenv("PATH")}});
        std::vector<std::string> removed;
        for (const std::string& said : linesOf(ran.output))
            if (said.starts_with("Purg ") || said.starts_with("Remv "))
                removed.push_back(said.substr(5, said.find(' ', 5) - 5));
        std::sort(removed.begin(), removed.end());
        return {ran, removed};
    }

    const TempDir place;
    const ScriptClone clone{place / "drovane"};
    std::string multiArchLibrary;
};

TEST_F(RemovePackages, AsksRealAptForExactlyTheListedPackages) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    ASSERT_NE(multiArchLibrary.find(':'), std::string::npos) << "libxdo3 is multi-arch: " << multiArchLibrary;
    writeText(clone / recordFile, "oathtool\n" + multiArchLibrary + "\nxdotool\n");
    const auto [ran, removed] = removePackages("");
    EXPECT_EQ(ran.exitStatus, 0) << ran.output;
    EXPECT_EQ(ran.output.find("would also remove"), std::string::npos) << "nothing is asked: " << ran.output;
    EXPECT_EQ(removed, (std::vector<std::string>{"libxdo3", "oathtool", "xdotool"})) << ran.output;
}

TEST_F(RemovePackages, KeepsALaterProgramWithWhatItNeedsAsRealAptSaysIt) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    // xdotool as the program installed later, which needs the listed libxdo3.
    writeText(clone / recordFile, "oathtool\n" + multiArchLibrary + "\n");
    const auto [ran, removed] = removePackages("k");
    EXPECT_EQ(ran.exitStatus, 0) << ran.output;
    EXPECT_NE(ran.output.find("since they need some of those: xdotool\n"), std::string::npos) << ran.output;
    EXPECT_NE(ran.output.find("remove-packages: keeping xdotool and the packages of the list they need: libxdo3\n"),
              std::string::npos)
        << ran.output;
    EXPECT_EQ(removed, std::vector<std::string>{"oathtool"}) << ran.output;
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
// the registry and no retries in ~/.npmrc, and in its global configuration the certificate authority of the
// registry's TLS (as a company proxy's is kept system-wide). That configuration is where `npm config get
// globalconfig` says: npm's own builds read their prefix's etc/npmrc, which npm install --prefix would trade for the
// install folder's; Debian's npm names /etc/npmrc in its built-in configuration, a file of the system's that a test
// may not write, so there a file of the test's stands in for it (NPM_CONFIG_GLOBALCONFIG).
class SetupNpmTest : public SetupScriptTest {
  protected:
    void SetUp() override {
        SetupScriptTest::SetUp();
        clone.copy("scripts/setup.d/codicons");
        clone.copy("scripts/lib/npm-fetch");
        writeText(home / ".npmrc", "registry=" + registry.url() + "\nfetch-retries=0\n");
        npmEnvironment = {{"NPM_CONFIG_PREFIX", npmPrefix.string()}};
        const ProgramResult where = run({"npm", "config", "get", "globalconfig"}, npmEnvironment);
        ASSERT_EQ(where.exitStatus, 0) << where.output;
        const std::vector<std::string> said = linesOf(where.output);
        ASSERT_FALSE(said.empty());
        globalConfig = said.back();
        if (!globalConfig.string().starts_with(npmPrefix.string() + "/")) {
            globalConfig = place / "global npmrc";
            npmEnvironment["NPM_CONFIG_GLOBALCONFIG"] = globalConfig.string();
        }
    }

    ProgramResult setupWithTheirNpm(std::map<std::string, std::string> changes = {}) const {
        changes.merge(std::map<std::string, std::string>(npmEnvironment));
        return setup(std::move(changes));
    }

    const fs::path npmPrefix = place / "npm-global";
    std::map<std::string, std::string> npmEnvironment;
    fs::path globalConfig;  // the file npm reads the person's global configuration from
    const fs::path font = clone / "third_party/codicons/node_modules/@vscode/codicons/dist/codicon.ttf";
    const TempDir registryFiles;
    const CodiconsRegistry registry{registryFiles.path()};
};

// The set-up's last line when npm could not fetch.
const std::string whatToCheck =
    "setup: check the network connection, the registry (npm config get registry), a proxy (npm config get "
    "https-proxy) and, behind a company proxy, its certificate authority (npm config get cafile); then run the "
    "command again.";

// The set-up's notice while npm's cache and the package's folder do not grow, and its words when it stopped npm.
std::string stillRuns(int notice, int patience) {
    return "setup: npm still runs, but its download cache and the package's folder have not grown for " +
           std::to_string(notice) + " seconds; it is stopped once they have not grown for " + std::to_string(patience) +
           " seconds";
}
std::string stopped(const std::string& registry, int patience) {
    return "setup: could not fetch the icon font from " + registry +
           ": npm's download cache and the package's folder did not grow for " + std::to_string(patience) +
           " seconds, so npm was stopped.";
}

TEST_F(SetupNpmTest, FetchesTheFontUnderThePersonsGlobalAndUserConfiguration) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    writeText(globalConfig, "cafile=" + registry.certificate().string() + "\n");

    const ProgramResult run = setupWithTheirNpm();
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(registry.servedTheTarball());
    EXPECT_EQ(readText(font), CodiconsRegistry::font);
    EXPECT_FALSE(fs::exists(npmPrefix / "lib")) << "nothing is installed into the person's global prefix";
    EXPECT_TRUE(fs::is_empty(temporary)) << "npm's cache and log went with the set-up's temporary folder";
}

// The address of a loopback port nothing listens on any more.
std::string aClosedPortsURL() {
    const LoopbackHTTPServer gone([](const LoopbackHTTPServer::Request&) { return std::string(); });
    return gone.url("/");
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

TEST_F(SetupNpmTest, AFailedFetchShowsNpmsLinesOnceThenWhatToCheck) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    const LoopbackHTTPServer unavailable(
        [](const LoopbackHTTPServer::Request&) { return LoopbackHTTPServer::response(503, "busy"); });
    const std::string closedPort = aClosedPortsURL();
    struct Case {
        const char* name;
        std::string registry;
        const char* npmSays;  // a line npm writes once
    };
    const Case cases[] = {
        // No certificate authority anywhere: npm refuses the registry's certificate.
        {"an untrusted certificate", registry.url(), " code "},
        {"a registry answering 503", unavailable.url("/"), " code E503"},
        {"a closed port", closedPort, " errno ECONNREFUSED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(home / ".npmrc", "registry=" + c.registry + "\nfetch-retries=0\n");
        const ProgramResult run = setupWithTheirNpm();
        EXPECT_EQ(run.exitStatus, 1) << run.output;
        EXPECT_FALSE(fs::exists(font));
        EXPECT_NE(run.output.find("setup: fetching the icon font (@vscode/codicons@0.0.45) with npm from " +
                                  c.registry + "\n"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(occurrences(run.output, c.npmSays), 1u) << run.output;
        EXPECT_EQ(run.output.find("A complete log of this run"), std::string::npos)
            << "no word of a log that goes with the temporary folder: " << run.output;
        const std::vector<std::string> lines = linesOf(run.output);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2],
                  "setup: could not fetch the icon font: npm failed to get "
                  "@vscode/codicons@0.0.45 from " +
                      c.registry + " (above).");
        EXPECT_EQ(lines.back(), whatToCheck);
        EXPECT_TRUE(fs::is_empty(temporary)) << "the set-up's temporary folder is removed after the failure too";
    }
}

TEST_F(SetupNpmTest, AClosedPortTriedAgainEndsWithNpmsErrorAndNoNoticeBeforeIt) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    // The person's configuration sets no retries, so npm tries once more after its own wait, as the set-up has it,
    // or sets a wait before that try longer than the set-up's notice (15 seconds); the set-up's patience is its own.
    const std::string closedPort = aClosedPortsURL();
    struct Case {
        const char* name;
        std::string settings;  // ~/.npmrc beyond the registry
    };
    const Case cases[] = {
        {"npm's own wait", ""},
        {"a wait longer than the notice",
         "fetch-retries=1\nfetch-retry-mintimeout=20000\nfetch-retry-maxtimeout=20000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(home / ".npmrc", "registry=" + closedPort + "\n" + c.settings);
        const ProgramResult run = setupWithTheirNpm({{"DROVANE_NPM_PATIENCE", ""}});
        EXPECT_EQ(run.exitStatus, 1) << run.output;
        EXPECT_EQ(occurrences(run.output, " errno ECONNREFUSED"), 1u) << run.output;
        EXPECT_EQ(run.output.find("setup: npm still runs"), std::string::npos) << run.output;
        const std::vector<std::string> lines = linesOf(run.output);
        ASSERT_GE(lines.size(), 2u) << run.output;
        EXPECT_EQ(lines[lines.size() - 2],
                  "setup: could not fetch the icon font: npm failed to get "
                  "@vscode/codicons@0.0.45 from " +
                      closedPort + " (above).");
        EXPECT_EQ(lines.back(), whatToCheck);
    }
}

// The person's npm on a busy computer, which has written the first lines of its log and then loads for a long while
// before it asks the registry anything: npm, once it loads the code that works out what to install, waits until the
// set-up has measured npm's cache, log and the package's folder `measurements` times, a second apart, noting the size
// of its log when it began to wait. The set-up's notice would be due meanwhile if it counted from npm's first lines.
class SlowNpmLoadTest : public SetupNpmTest {
  protected:
    void SetUp() override {
        SetupNpmTest::SetUp();
        clone.writeExecutable("bin/du", "#!/bin/sh\necho measured >>\"$MEASUREMENTS\"\nexec /usr/bin/du \"$@\"\n");
        writeText(place / "slow-load.js", R"(const fs = require('fs');
const Module = require('module');
const load = Module._load;
let waited = false;
const measured = () => { try { return fs.readFileSync(process.env.MEASUREMENTS, 'utf8').split('\n').length - 1; }
                         catch (error) { return 0; } };
Module._load = function (request, ...rest) {
  if (!waited && process.argv.includes('install') && request.includes('arborist')) {
    waited = true;
    let logged = 0;
    const logs = process.env.npm_config_logs_dir || process.env.npm_config_cache + '/_logs';
    for (const file of fs.readdirSync(logs)) logged += fs.statSync(logs + '/' + file).size;
    fs.writeFileSync(process.env.LOGGED_BEFORE_LOADING, String(logged));
    const until = measured() + )" + std::to_string(measurements) +
                                              R"(;
    const pause = new Int32Array(new SharedArrayBuffer(4));
    while (measured() < until) Atomics.wait(pause, 0, 0, 100);
  }
  return load.call(this, request, ...rest);
};
)");
    }

    // A patience of 40 seconds: the notice is due 15 seconds after npm's last growth, npm loads for 18 seconds or more
    // after its first lines of log, and the set-up would stop it 40 seconds after those.
    static constexpr int patience = 40, measurements = 18;
    ProgramResult setupWithTheirSlowNpm() const {
        return setupWithTheirNpm({{"DROVANE_NPM_PATIENCE", std::to_string(patience)},
                                  {"MEASUREMENTS", (place / "measurements").string()},
                                  {"LOGGED_BEFORE_LOADING", (place / "logged").string()},
                                  {"NODE_OPTIONS", "--require " + (place / "slow-load.js").string()}});
    }
};

TEST_F(SlowNpmLoadTest, AClosedPortAndA503RegistryEndWithNpmsErrorAloneHoweverLongNpmLoads) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    const LoopbackHTTPServer unavailable(
        [](const LoopbackHTTPServer::Request&) { return LoopbackHTTPServer::response(503, "busy"); });
    const std::string closedPort = aClosedPortsURL();
    struct Case {
        const char* name;
        std::string registry;
        const char* npmSays;  // a line npm writes once
    };
    const Case cases[] = {
        {"a closed port", closedPort, " errno ECONNREFUSED"},
        {"a registry answering 503", unavailable.url("/"), " code E503"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One retry of npm's own, as the set-up has it, a second after the first failure here.
        writeText(home / ".npmrc", "registry=" + c.registry +
                                       "\nfetch-retries=1\nfetch-retry-mintimeout=1000\nfetch-retry-maxtimeout=1000\n");
        fs::remove(place / "measurements");
        fs::remove(place / "logged");
        const ProgramResult run = setupWithTheirSlowNpm();
        EXPECT_EQ(run.exitStatus, 1) << run.output;
        EXPECT_EQ(occurrences(run.output, c.npmSays), 1u) << run.output;
        EXPECT_EQ(run.output.find("setup: npm still runs"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("so npm was stopped"), std::string::npos) << run.output;
        const std::vector<std::string> lines = linesOf(run.output);
        ASSERT_GE(lines.size(), 2u) << run.output;
        EXPECT_EQ(lines[lines.size() - 2],
                  "setup: could not fetch the icon font: npm failed to get "
                  "@vscode/codicons@0.0.45 from " +
                      c.registry + " (above).");
        EXPECT_EQ(lines.back(), whatToCheck);
        ASSERT_TRUE(fs::exists(place / "logged")) << "npm loaded late";
        EXPECT_GT(std::stoul(readText(place / "logged")), 0u) << "npm had begun its log when it loaded late";
        EXPECT_GE(linesOf(readText(place / "measurements")).size(), size_t(measurements));
    }
    EXPECT_EQ(unavailable.requests().size(), 2u) << "npm asked, and asked again after its wait";
}

TEST_F(SetupNpmTest, ARegistryThatNeverAnswersIsStoppedAfterThePatienceWithWhatToCheck) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    // A port whose connections the system takes and nobody answers: nothing ever accepts them.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 16), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string silent = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
    // npm's own time-out far beyond the set-up's patience, so that only the set-up can end the wait.
    writeText(home / ".npmrc", "registry=" + silent + "\nfetch-retries=0\nfetch-timeout=600000\n");

    // A patience that outlasts npm's loading on a busy computer, which the notice waits for (npm asks nothing
    // before).
    const auto started = std::chrono::steady_clock::now();
    const ProgramResult run = setupWithTheirNpm({{"DROVANE_NPM_PATIENCE", "40"}});
    const auto took = std::chrono::steady_clock::now() - started;
    ::close(listener);
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_FALSE(fs::exists(font));
    EXPECT_EQ(occurrences(run.output, stillRuns(15, 40) + "\n"), 1u) << run.output;
    const std::vector<std::string> lines = linesOf(run.output);
    ASSERT_GE(lines.size(), 2u) << run.output;
    EXPECT_EQ(lines[lines.size() - 2], stopped(silent, 40));
    EXPECT_EQ(lines.back(), whatToCheck);
    EXPECT_LT(took, std::chrono::minutes(5)) << "npm would have waited ten minutes";
    EXPECT_TRUE(fs::is_empty(temporary));
}

// The set-up's npm step with an npm that waits for a registry which never answers (it starts its log, as npm does
// once loaded, unless STAND_IN_NEVER_STARTS is set, and names its request there, as npm does when it asks the
// registry, unless STAND_IN_NEVER_ASKS is set; then writes nothing until asked to end, then writes its log on for a
// while, as npm does while it ends, and outlives every TERM) and a du that takes 1.5 s, as over a large cache: each
// line of the set-up is stamped with the time it came.
class NpmPatienceTest : public SetupScriptTest {
  protected:
    void SetUp() override {
        SetupScriptTest::SetUp();
        clone.copy("scripts/setup.d/codicons");
        clone.copy("scripts/lib/npm-fetch");
        clone.writeExecutable("bin/npm", R"(#!/usr/bin/env bash
if [ "$1" = config ]; then [ "$2" != get ] || echo "$STAND_IN_REGISTRY"; exit 0; fi
echo "npm stand-in: waiting for the registry" >&2
log="$npm_config_logs_dir/debug-0.log"
if [ -z "${STAND_IN_NEVER_STARTS:-}" ]; then
  echo "0 verbose cli npm stand-in" >"$log"
  [ -n "${STAND_IN_NEVER_ASKS:-}" ] || echo "1 silly fetch manifest @vscode/codicons@0.0.45" >>"$log"
fi
ending() {
  trap '' TERM
  echo "npm stand-in: asked to end" >&2
  for ((i = 0; i < 150; i++)); do echo "$i" >>"$npm_config_logs_dir/ending.log"; sleep 0.1; done
}
trap ending TERM
while :; do sleep 0.1; done
)");
        clone.writeExecutable("bin/du", "#!/bin/sh\necho du >>\"$DU_CALLS\"\nsleep 1.5\nexec /usr/bin/du \"$@\"\n");
    }

    struct Line {
        double at;  // seconds since the computer started
        std::string text;
    };
    // The set-up's lines as they came, with DROVANE_NPM_PATIENCE `patience`, the stand-in starting or not.
    std::vector<Line> setupWithPatience(int patience, bool starts, bool asks, int& status) const {
        const ProgramResult run =
            this->run({"/bin/bash", "-c",
                       "set -o pipefail; \"$0\" 2>&1 | while IFS= read -r line; do read -r up rest </proc/uptime; "
                       "printf '%s %s\\n' \"$up\" \"$line\"; done",
                       (clone / "scripts/setup").string()},
                      {{"DROVANE_NPM_PATIENCE", std::to_string(patience)},
                       {"STAND_IN_NEVER_STARTS", starts ? "" : "1"},
                       {"STAND_IN_NEVER_ASKS", asks ? "" : "1"},
                       {"STAND_IN_REGISTRY", registry},
                       {"DU_CALLS", (place / "du-calls").string()}});
        status = run.exitStatus;
        std::vector<Line> lines;
        for (const std::string& line : linesOf(run.output)) {
            const size_t space = line.find(' ');
            lines.push_back({std::stod(line.substr(0, space)), line.substr(space + 1)});
        }
        return lines;
    }

    const std::string registry = "http://127.0.0.1:9/";
};

TEST_F(NpmPatienceTest, TheNoticeAndTheStopComeOnTheClockWhateverDuAndNpmDo) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    // Short for the test; at 60 the notice comes at 15 s, and the KILL 5 s after the TERM either way.
    const int patience = 6, notice = 3, kill = 5;
    struct Case {
        const char* name;
        bool starts;  // whether the stand-in starts its log, as npm does once loaded
        bool asks;    // whether its log then names a request, as npm's does when it asks the registry
        // How late after npm's first line a moment may come beyond its due seconds: the set-up sees npm's start at
        // its next measurement, up to two runs of the slow du and the second between them later.
        double latest;
    };
    const Case cases[] = {
        {"an npm that asks", true, true, 4.5},
        {"an npm that starts and never asks", true, false, 4.5},
        {"an npm that never starts", false, false, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(place / "du-calls");
        int status = 0;
        const std::vector<Line> lines = setupWithPatience(patience, c.starts, c.asks, status);
        std::string said;
        for (const Line& line : lines) said += line.text + "\n";
        EXPECT_EQ(status, 1) << said;
        const auto at = [&](const std::string& start) -> std::optional<double> {
            for (const Line& line : lines)
                if (line.text.starts_with(start)) return line.at;
            return std::nullopt;
        };
        // npm is launched after the set-up says it fetches and before npm's first line comes; the notice and the
        // TERM are due that many seconds after npm's log last grew, or after its launch when it never starts.
        const std::optional<double> before = at("setup: fetching the icon font");
        const std::optional<double> after = at("npm stand-in: waiting for the registry");
        const std::optional<double> noticed = at(stillRuns(notice, patience));
        const std::optional<double> asked = at("npm stand-in: asked to end");
        const std::optional<double> ended = at(stopped(registry, patience));
        ASSERT_TRUE(before && after && asked && ended) << said;
        ASSERT_EQ(noticed.has_value(), c.asks) << "the notice comes only once npm has asked the registry: " << said;
        // The stamps read hundredths of a second.
        const auto onTime = [&](double moment, int due) {
            return moment - (c.starts ? *after : *before) >= due - 0.01 && moment - *after <= due + c.latest;
        };
        if (noticed) EXPECT_TRUE(onTime(*noticed, notice)) << *noticed - *after << " s\n" << said;
        EXPECT_TRUE(onTime(*asked, patience)) << *asked - *after << " s\n" << said;
        // The TERM's line comes a moment after the TERM, the end right after the KILL.
        EXPECT_GE(*ended - *asked, kill - 0.5) << said;
        EXPECT_LE(*ended - *asked, kill + 1.5) << said;
        size_t notices = 0;
        for (const Line& line : lines) notices += line.text.starts_with("setup: npm still runs");
        EXPECT_EQ(notices, c.asks ? 1u : 0u) << said;
        EXPECT_EQ(lines.back().text, whatToCheck);
        EXPECT_GE(linesOf(readText(place / "du-calls")).size(), 2u) << "the slow du measured what came";
        EXPECT_TRUE(fs::is_empty(temporary));
    }
}

}  // namespace
}  // namespace drovane::test
