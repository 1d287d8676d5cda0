// How long Cadro takes from process start to its window on screen, and how much memory it
// holds three seconds later, next to an empty Qt window of the same size built in this tree.
// Runs alternate between the two so that a busy machine weighs on both alike; a warm-up run
// of each comes first and is not counted. Needs an X display (xvfb-run).
//
//   bench_startup [--runs N] [--cadro PATH] [--bare PATH] [--standins DIR]
//
// Cadro runs as the demo runs it, signed out: a preference file of its own, the osascript
// stand-in granting both permissions, and peers on a closed port so nothing leaves the machine.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Program
{
    std::string name;
    std::string path;
    std::vector<std::pair<std::string, std::string>> environment;
    /** Where its standard output and error go. */
    std::string log;
    /**
     * Where each start gets an instance name of its own (CADRO_INSTANCE), when set: a start
     * must never take a lingering one, of this bench or of anything else, for a running Cadro
     * and hand itself over to it.
     */
    std::string instanceFolder;
};

struct Sample
{
    double milliseconds = 0;
    double residentMegabytes = 0;
};

unsigned long windowPid(Display *display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    unsigned long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data)
            == Success
        && data) {
        if (items == 1)
            pid = *reinterpret_cast<unsigned long *>(data);
        XFree(data);
    }
    return pid;
}

double residentMegabytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

void end(pid_t pid)
{
    // The child leads its own process group, so whatever it started ends with it.
    kill(-pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

/**
 * The display, asked again for a while: a shared X server refuses connections while it resets,
 * which it does whenever its last client has left (another test's program, say).
 */
Display *openDisplay()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (Display *display = XOpenDisplay(nullptr))
            return display;
        if (!std::getenv("DISPLAY"))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    throw std::runtime_error("no X display; run it under xvfb-run");
}

/**
 * One start of `program`, watched through `display`, which the bench holds for its whole run:
 * were the started program the X server's only client, the server would reset as it ends and
 * refuse or drop the next start's connection.
 */
Sample measure(Display *display, const Program &program)
{
    // What the last start's window did meanwhile is of no interest.
    XSync(display, True);

    static int starts = 0;
    const std::string instance = program.instanceFolder.empty()
                                     ? std::string()
                                     : program.instanceFolder + "/cadro-" + std::to_string(++starts);

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int log = open(program.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
            close(log);
        }
        for (const auto &[name, value] : program.environment)
            setenv(name.c_str(), value.c_str(), 1);
        if (!instance.empty())
            setenv("CADRO_INSTANCE", instance.c_str(), 1);
        execl(program.path.c_str(), program.path.c_str(), static_cast<char *>(nullptr));
        std::perror(program.path.c_str());
        _exit(127);
    }
    if (pid < 0)
        throw std::runtime_error("fork failed");

    bool mapped = false;
    while (!mapped && Clock::now() - start < std::chrono::seconds(30)) {
        while (!mapped && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && windowPid(display, event.xmap.window) == static_cast<unsigned long>(pid))
                mapped = true;
        }
        if (mapped)
            break;
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            throw std::runtime_error(program.name + " ended before its window showed");
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 20);
    }
    const Clock::time_point shown = Clock::now();
    if (!mapped) {
        end(pid);
        throw std::runtime_error(program.name + " showed no window within 30 s");
    }

    std::this_thread::sleep_for(std::chrono::seconds(3));
    Sample sample;
    sample.milliseconds = std::chrono::duration<double, std::milli>(shown - start).count();
    sample.residentMegabytes = residentMegabytes(pid);
    end(pid);
    return sample;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void writeFile(const fs::path &path, const std::string &content)
{
    std::ofstream out(path);
    out << content;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 5;
    std::string cadro = CADRO_RUNNER;
    std::string bare = CADRO_BARE_WINDOW;
    std::string standins = CADRO_STANDIN_DIR;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--cadro")
            cadro = argv[i + 1];
        else if (option == "--bare")
            bare = argv[i + 1];
        else if (option == "--standins")
            standins = argv[i + 1];
    }

    char folderTemplate[] = "/tmp/cadro-startup-XXXXXX";
    if (!mkdtemp(folderTemplate)) {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path folder = folderTemplate;
    writeFile(folder / "osascript-rules.json",
              R"([{"contains": "UI elements enabled", "stdout": "true\n"}, {"contains": "automationEnabled", "stdout": "true\n"}])");
    // Port 9 (discard) is closed on loopback: every peer answers at once with a refusal.
    writeFile(folder / "preferences.ini", "[General]\nemail=demo@cadro.app\n\n[settings]\n"
                                          "backendUrl=http://127.0.0.1:9\nbackendAnonKey=bench-anon-key\n"
                                          "analyticsHost=http://127.0.0.1:9\nanalyticsKey=bench-project-key\n");
    const char *path = std::getenv("PATH");
    const Program programs[] = {
        {"bare window", bare, {}, (folder / "bare-window.log").string(), {}},
        {"Cadro", cadro,
         {{"CADRO_PREFERENCES", (folder / "preferences.ini").string()},
          {"CADRO_OSASCRIPT_RULES", (folder / "osascript-rules.json").string()},
          {"CADRO_PTSL_ADDRESS", "127.0.0.1:9"},
          // What it looks for by name (the pgrep stand-in) is only what the bench started.
          {"CADRO_WORLD", "startup-bench-" + std::to_string(getpid())},
          {"PATH", standins + ":" + (path ? path : "/usr/bin:/bin")}},
         (folder / "cadro.log").string(), folder.string()},
    };

    std::vector<double> milliseconds[2], megabytes[2];
    Display *display = nullptr;
    try {
        display = openDisplay();
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        for (const Program &program : programs)
            measure(display, program);
        for (int run = 0; run < runs; ++run) {
            for (int k = 0; k < 2; ++k) {
                const int which = (run + k) % 2;
                const Sample sample = measure(display, programs[which]);
                milliseconds[which].push_back(sample.milliseconds);
                megabytes[which].push_back(sample.residentMegabytes);
                std::printf("run %d %-12s %7.1f ms %6.1f MB\n", run + 1, programs[which].name.c_str(), sample.milliseconds,
                            sample.residentMegabytes);
            }
        }
        const double bareMs = median(milliseconds[0]), cadroMs = median(milliseconds[1]);
        std::printf("\nmedians of %d runs: window shown after (ms), resident 3 s later (MB)\n", runs);
        std::printf("%-12s %7.1f ms %6.1f MB\n", "bare window", bareMs, median(megabytes[0]));
        std::printf("%-12s %7.1f ms %6.1f MB\n", "Cadro", cadroMs, median(megabytes[1]));
        std::printf("ratio        %7.2f\n", cadroMs / bareMs);
        XCloseDisplay(display);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_startup: %s (the programs' output is in %s)\n", error.what(), folder.c_str());
        return 1;
    }
    fs::remove_all(folder);
    return 0;
}
