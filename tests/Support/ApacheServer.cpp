/*
 * Runs a private Apache instance for tests under root(), with its own htpasswd file, config and
 * logs. The constructor creates folders and users, then calls start() up to five times. start()
 * fills in base.conf for a fresh loopback port and calls launch(), which forks Apache in the
 * foreground and polls until the port accepts connections or the child exits. restart() relaunches
 * with the existing httpd.conf and port only after stop() has cleared pid_, and the destructor
 * stops the server.
 */
#include "ApacheServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "FileContents.h"
#include "LoopbackHTTPServer.h"
#include "RunProgram.h"

namespace drovane::test {

namespace {

const char* modulesDir = "/usr/lib/apache2/modules";

// Searching resumes after the inserted value, so a value that contains the field is not expanded
// again.
void replaceAll(std::string& text, const std::string& field, const std::string& value) {
    for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size()))
        text.replace(at, field.size(), value);
}

// Uses the absolute path when present; otherwise launch() runs the bare name through execvp, which
// searches PATH.
std::string apacheBinary() { return std::filesystem::exists("/usr/sbin/apache2") ? "/usr/sbin/apache2" : "apache2"; }

}  // namespace

std::filesystem::path ApacheServer::config(const std::string& name) {
    return std::filesystem::path(DROVANE_TEST_SOURCE_DIR) / "Support" / "apache" / name;
}

ApacheServer::ApacheServer(const Options& options) {
    std::filesystem::create_directories(documentRoot());
    std::filesystem::create_directories(root() / "lock");
    for (const std::string& folder : options.folders) std::filesystem::create_directories(documentRoot() / folder);
    bool first = true;
    for (const auto& [user, password] : options.users) {
        std::vector<std::string> command{"htpasswd", "-b", "-m"};
        // Only the first user passes -c, which creates the file; later users are added to that
        // same file.
        if (first) command.push_back("-c");
        command.insert(command.end(), {(root() / "htpasswd").string(), user, password});
        if (runProgram(command).exitStatus != 0) throw std::runtime_error("htpasswd failed for " + user);
        first = false;
    }
    // start() returns false only when the port was already taken, so each retry draws a new port.
    for (int attempt = 0; attempt < 5; ++attempt)
        if (start(options)) return;
    throw std::runtime_error("Apache found no free port:\n" + errorLog());
}

ApacheServer::~ApacheServer() { stop(); }

std::string ApacheServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Apache's own log comes first, then whatever the process printed to stdout and stderr.
std::string ApacheServer::errorLog() const { return readText(root() / "error.log") + readText(root() / "console.log"); }

bool ApacheServer::start(const Options& options) {
    port_ = freeLoopbackPort();  // another process may take it before Apache binds; start() then retries
    std::string text = readText(config("base.conf"));
    // The site config is inserted first, so any placeholders it contains are also filled by the
    // replacements below.
    replaceAll(text, "@SITE@", readText(options.siteConfig));
    // Only root may name another user, and Apache refuses to serve as root: a root test run keeps the default.
    replaceAll(text, "@USER@",
               ::geteuid() == 0 ? std::string()
                                : "User #" + std::to_string(::geteuid()) + "\nGroup #" + std::to_string(::getegid()));
    replaceAll(text, "@ROOT@", root().string());
    replaceAll(text, "@PORT@", std::to_string(port_));
    replaceAll(text, "@MODULES_DIR@", modulesDir);
    // The temporary stream closes at the end of the statement, so the file is complete before
    // launch() reads it.
    std::ofstream(root() / "httpd.conf") << text;
    return launch();
}

void ApacheServer::restart() {
    if (pid_ > 0) return;
    if (!launch()) throw std::runtime_error("Apache could not have its port again:\n" + errorLog());
}

bool ApacheServer::launch() {
    const std::string configPath = (root() / "httpd.conf").string();
    // Deleting the old log means an "Address already in use" check only sees messages from this
    // launch.
    std::filesystem::remove(root() / "error.log");

    const std::string binary = apacheBinary();
    const std::string consolePath = (root() / "console.log").string();
    std::vector<char*> argv{const_cast<char*>(binary.c_str()), const_cast<char*>("-f"),
                            const_cast<char*>(configPath.c_str()), const_cast<char*>("-X"), nullptr};
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive a crashed test
        // If the parent died before prctl took effect, no death signal would ever come, so the
        // child quits.
        if (::getppid() != parent) ::_exit(127);
        int log = ::open(consolePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log >= 0) {
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
        }
        ::setpgid(0, 0);
        // An absolute path goes straight to execv; a bare name is looked up in PATH.
        if (binary.front() == '/')
            ::execv(binary.c_str(), argv.data());
        else
            ::execvp(binary.c_str(), argv.data());
        ::_exit(127);
    }
    pid_ = pid;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // The child exiting before accepting connections means Apache failed; a busy port returns
        // false so start() can retry.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            if (errorLog().find("Address already in use") != std::string::npos) return false;
            throw std::runtime_error("Apache did not start:\n" + errorLog());
        }
        if (acceptsConnections(port_)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop();
    throw std::runtime_error("Apache did not accept connections in time:\n" + errorLog());
}

void ApacheServer::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // Polls for up to five seconds after SIGTERM, then forces SIGKILL and waits blocking so no
    // zombie is left.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

}  // namespace drovane::test
