// scripts/setup and scripts/remove-packages as a person meets them, in a clone of the test's own (ScriptClone.h):
//   - the set-up lists the Debian packages it installed, those it named and those apt pulled in with them, also when
//     apt stopped part way, keeps what an earlier run listed, and leaves the list there, empty, when nothing was
//     missing. apt, dpkg and sudo are stand-ins over a made-up package world, so nothing is installed;
//   - an account that may not use sudo is told how to get the rights before apt runs;
//   - scripts/remove-packages purges what the list names and nothing for an empty or missing list; a package beyond
//     the list that apt would take along (one installed later that needs a listed one) is named, and nothing is
//     removed without the person's yes. Real apt, simulating, is asked for exactly the listed package;
//   - the person's npm configuration holds while the set-up fetches the icon font: a certificate authority in the
//     global configuration of the person's npm (its prefix's etc/npmrc, which npm install --prefix would trade for
//     the install folder's) and a registry in ~/.npmrc, a stand-in registry on loopback over TLS under that
//     authority; when npm fails (an untrusted certificate, a registry answering 503, a closed port), its lines show
//     once and the last lines say what failed and what to check.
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

// sudo for a person who may use it (without a password: sudo -n runs too).
constexpr const char* permittingSudo = "#!/bin/sh\n[ \"$1\" != -n ] || shift\nexec \"$@\"\n";

// sudo, and apt-get and dpkg-query over the package world in $PACKAGE_WORLD: a package is installed unless "absent"
// lists it; dpkg-query's whole list is "present"; apt-get install adds each named package and what "pulls" says it
// pulls in ("NAME PACKAGE..."), unless already present, and with a file "fails" there it stops with apt's status 100
// after the first. apt-get purge takes each named package and what "needs" says needs it ("NEEDER NEEDED") out of
// "present"; with -s it only says so, as apt does ("Purg NAME"). Every apt-get call is written down in "calls".
void writePackageStandIns(const ScriptClone& clone) {
    clone.writeExecutable("bin/sudo", permittingSudo);
    clone.writeExecutable("bin/apt-get", R"(#!/usr/bin/env bash
set -euo pipefail
world="$PACKAGE_WORLD"
echo "apt-get $*" >>"$world/calls"
simulate=0
[ "${1:-}" != -s ] || { simulate=1; shift; }
if [ "${1:-}" = purge ]; then
  shift
  for name; do
    for package in "$name" $(awk -v name="$name" '$2 == name { print $1 }' "$world/needs"); do
      grep -qx "$package" "$world/present" || continue
      if ((simulate)); then echo "Purg $package"; else grep -vx "$package" "$world/present" >"$world/present.new" || true
        mv "$world/present.new" "$world/present"; fi
    done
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

TEST_F(SetupScriptTest, RemovesWhatTheListNamesAndNoOtherPackageWithoutTheirYes) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    // cmake-curses-gui, installed by the person after the set-up, needs cmake, which the set-up installed.
    const std::string extra =
        "apt would also remove packages it did not install, since they need some of those: "
        "cmake-curses-gui\n";
    struct Case {
        const char* name;
        const char* listed;  // the list's text; no list when null
        const char* present;
        const char* needs;
        const char* answer;
        int status;
        const char* said;  // a line, or part of one, it says
        std::vector<std::string> removals;
    };
    const Case cases[] = {
        {"no list", nullptr, "cmake\n", "", "", 0, "remove-packages: nothing to remove: there is no ", {}},
        {"an empty list", "", "cmake\n", "", "", 0, "remove-packages: nothing to remove: none of the packages", {}},
        {"listed packages, one gone already",
         "cmake\nninja-build\noldpkg\n",
         "libc6\ncmake\nninja-build\n",
         "",
         "",
         0,
         "",
         {"apt-get purge cmake ninja-build"}},
        {"a later program needs one, and they say no",
         "cmake\nninja-build\n",
         "cmake\nninja-build\ncmake-curses-gui\n",
         "cmake-curses-gui cmake\n",
         "n",
         1,
         extra.c_str(),
         {}},
        {"they just press Return",
         "cmake\nninja-build\n",
         "cmake\nninja-build\ncmake-curses-gui\n",
         "cmake-curses-gui cmake\n",
         "",
         1,
         "remove-packages: removed nothing",
         {}},
        {"they say yes",
         "cmake\nninja-build\n",
         "cmake\nninja-build\ncmake-curses-gui\n",
         "cmake-curses-gui cmake\n",
         "yes",
         0,
         extra.c_str(),
         {"apt-get purge cmake ninja-build cmake-curses-gui"}},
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
        EXPECT_EQ(realAptCalls(), c.removals) << ran.output;
    }
}

TEST(RemovePackages, AsksRealAptForExactlyTheListedPackages) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    // oathtool, which the tests' set-up installs, as the package the set-up listed: real apt, simulating whichever of
    // its commands the script runs, says what it would remove ("Purg NAME [version]") and removes nothing.
    const TempDir place;
    const ScriptClone clone(place / "drovane");
    for (const char* script : {"scripts/remove-packages", "scripts/lib/root-rights"}) clone.copy(script);
    writeText(clone / recordFile, "oathtool\n");
    clone.writeExecutable("bin/sudo", permittingSudo);
    clone.writeExecutable("bin/apt-get", "#!/bin/sh\nexec /usr/bin/apt-get -s \"$@\"\n");

    const ProgramResult ran = runWithOutput({(clone / "scripts/remove-packages").string()},
                                            {{"PATH", (clone / "bin").string() + ":" + std::getenv("PATH")}});
    EXPECT_EQ(ran.exitStatus, 0) << ran.output;
    std::vector<std::string> removed;
    for (const std::string& said : linesOf(ran.output))
        if (said.starts_with("Purg ") || said.starts_with("Remv "))
            removed.push_back(said.substr(5, said.find(' ', 5) - 5));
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
// the registry and no retries in ~/.npmrc, and in the prefix's etc/npmrc, its global configuration, the certificate
// authority of the registry's TLS (as a company proxy's is kept system-wide).
class SetupNpmTest : public SetupScriptTest {
  protected:
    void SetUp() override {
        SetupScriptTest::SetUp();
        clone.copy("scripts/setup.d/codicons");
        clone.copy("scripts/lib/npm-fetch");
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

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

TEST_F(SetupNpmTest, AFailedFetchShowsNpmsLinesOnceThenWhatToCheck) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUser();
    const LoopbackHTTPServer unavailable(
        [](const LoopbackHTTPServer::Request&) { return LoopbackHTTPServer::response(503, "busy"); });
    const std::string closedPort = [] {
        const LoopbackHTTPServer gone([](const LoopbackHTTPServer::Request&) { return std::string(); });
        return gone.url("/");
    }();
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
        EXPECT_EQ(lines.back(),
                  "setup: check the network connection, the registry (npm config get registry), a proxy "
                  "(npm config get https-proxy) and, behind a company proxy, its certificate authority "
                  "(npm config get cafile); then run the command again.");
        EXPECT_TRUE(fs::is_empty(temporary)) << "the set-up's temporary folder is removed after the failure too";
    }
}

}  // namespace
}  // namespace drovane::test
