// The Debian package as a user gets it: built by CPack from this build tree
// (the configuration scripts/package uses), its control fields and contents,
// the distribution's checker lintian, an install and removal with dpkg into
// an empty root, and the programs run from the package extracted into a
// temporary folder, away from the source and build trees.

#include "PackageTestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/directory.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

using namespace BV::Testing;
namespace fs = boost::filesystem;

std::string const kAppID = QDQ7_APP_ID;
std::string const kSourceDir = QDQ7_SOURCE_DIR;
std::string const kBuildDir = QDQ7_BUILD_DIR;

// Lintian warnings the package keeps, each with its reason. Any other warning,
// and every error, fails the test.
std::map<std::string, std::string> const kAcceptedWarnings = {};

// The package, built and extracted once for all tests.
class Package : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<TemporaryFolder>();
        fs::path const out = s_folder->path() / "out";
        s_cpack = runProgram({"cpack", "--config", kBuildDir + "/CPackConfig.cmake", "-B", out.string()});
        for (fs::directory_iterator it(out), end; it != end; ++it)
            if (it->path().extension() == ".deb")
                s_deb = it->path();
        if (!s_deb.empty())
            runProgram({"dpkg-deb", "-x", s_deb.string(), root().string()});
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    void SetUp() override
    {
        ASSERT_FALSE(s_deb.empty()) << "cpack made no package:\n" << s_cpack.out << s_cpack.err;
        ASSERT_TRUE(fs::is_directory(root() / "usr"));
    }

    static fs::path root() { return s_folder->path() / "root"; }

    // The package's control fields (continuation lines joined with newlines).
    static std::map<std::string, std::string> controlFields()
    {
        std::map<std::string, std::string> fields;
        std::string last;
        for (auto const& line : lines(runProgram({"dpkg-deb", "-f", s_deb.string()}).out)) {
            if (!line.empty() && line[0] == ' ') {
                fields[last] += "\n" + line.substr(1);
            } else if (std::size_t const colon = line.find(": "); colon != std::string::npos) {
                last = line.substr(0, colon);
                fields[last] = line.substr(colon + 2);
            }
        }
        return fields;
    }

    static inline std::unique_ptr<TemporaryFolder> s_folder;
    static inline tProgram s_cpack;
    static inline fs::path s_deb;
};

bool const kDesktopProgram = QDQ7_DESKTOP_PROGRAM;
bool const kIcons = QDQ7_ICONS_RENDERED;

std::string architecture()
{
    std::string arch = runProgram({"dpkg", "--print-architecture"}).out;
    while (!arch.empty() && arch.back() == '\n')
        arch.pop_back();
    return arch;
}

TEST_F(Package, ControlFieldsNameTheProgramsTheirLibrariesAndTheMaintainer)
{
    EXPECT_EQ(s_deb.filename().string(), "qdq7-updater_" QDQ7_PROJECT_VERSION "_" + architecture() + ".deb");
    auto fields = controlFields();
    EXPECT_EQ(fields["Package"], "qdq7-updater");
    EXPECT_EQ(fields["Version"], QDQ7_PROJECT_VERSION);
    EXPECT_EQ(fields["Architecture"], architecture());
    EXPECT_EQ(fields["Maintainer"], QDQ7_PACKAGE_MAINTAINER);
    EXPECT_EQ(fields["Section"], "utils");
    EXPECT_EQ(fields["Priority"], "optional");
    EXPECT_EQ(fields["Homepage"], QDQ7_HOMEPAGE_URL);
    // Computed from the programs' shared libraries.
    std::vector<std::string> libraries{"libc6 ", "libstdc++6 ", "libusb-1.0-0 ", "libglib2.0-0 "};
    if (kDesktopProgram)
        libraries.push_back("libgtk-3-0 ");
    for (auto const& library : libraries)
        EXPECT_TRUE(contains(fields["Depends"], library)) << library << " in " << fields["Depends"];
    // A short description, then a long one of several lines that fit a terminal.
    auto const description = lines(fields["Description"]);
    ASSERT_GE(description.size(), 4u) << fields["Description"];
    EXPECT_EQ(description[0], "firmware updater for the Quillon Deckmate Q7 DJ controller");
    for (auto const& line : description)
        EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(contains(fields["Description"], "desktop program"), kDesktopProgram);
}

// Every entry of an extracted package, relative to its root: a file by its
// mode in octal ("0644"), a folder (its path ends in "/") the same way, a
// symbolic link as "-> <target>".
std::map<std::string, std::string> packageEntries(fs::path const& root)
{
    std::map<std::string, std::string> entries;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        struct stat st
        {};
        ::lstat(it->path().c_str(), &st);
        std::string const relative = it->path().lexically_relative(root).string();
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        if (S_ISLNK(st.st_mode))
            entries[relative] = "-> " + fs::read_symlink(it->path()).string();
        else
            entries[S_ISDIR(st.st_mode) ? relative + "/" : relative] = mode;
    }
    return entries;
}

// The Debian package that holds a file of this system.
std::string owningPackage(std::string const& file)
{
    std::string const owner = runProgram({"dpkg-query", "--search", file}).out;
    return owner.substr(0, owner.find(':'));
}

TEST_F(Package, HoldsTheInstalledTreeAndNothingElse)
{
    std::string const doc = "usr/share/doc/qdq7-updater/";
    std::map<std::string, std::string> expected = {
        {"usr/bin/qdq7-update", "0755"},
        {"usr/share/man/man1/qdq7-update.1.gz", "0644"},
        {"lib/udev/rules.d/70-quillon-deckmate.rules", "0644"},
        {"usr/share/metainfo/" + kAppID + ".metainfo.xml", "0644"},
        {doc + "copyright", "0644"},
        {doc + "changelog.gz", "0644"},
    };
    if (kDesktopProgram) {
        expected["usr/bin/qdq7-updater"] = "0755";
        expected["usr/share/man/man1/qdq7-updater.1.gz"] = "0644";
        expected["usr/share/applications/" + kAppID + ".desktop"] = "0644";
        EXPECT_TRUE(kIcons) << "the desktop program is packaged without its icon";
        for (unsigned size : {QDQ7_ICON_SIZES}) {
            std::string const dimension = std::to_string(size) + "x" + std::to_string(size);
            expected["usr/share/icons/hicolor/" + dimension + "/apps/" + kAppID + ".png"] = "0644";
        }
        expected["usr/share/icons/hicolor/scalable/apps/" + kAppID + ".svg"] = "0644";
    }
    auto entries = packageEntries(root());
    // The resource folder is the build tree's, file for file; a file the
    // system provides is a link to it, and the package depends on its owner.
    std::string const depends = controlFields()["Depends"];
    fs::path const resources = QDQ7_RESOURCE_BUILD_DIR;
    for (fs::recursive_directory_iterator it(resources), end; it != end; ++it) {
        if (!fs::is_regular_file(it->path()))
            continue;
        std::string const path =
            "usr/share/qdq7-updater/" + it->path().lexically_relative(resources).string();
        expected[path] = "0644";
        std::string const& entry = entries[path];
        if (entry.rfind("-> ", 0) == 0) {
            // Where the link points once the package is installed at "/".
            std::string const target =
                (fs::path("/") / fs::path(path).parent_path() / entry.substr(3)).lexically_normal().string();
            EXPECT_EQ(readFile(target), readFile(it->path())) << path;
            EXPECT_TRUE(contains(depends, owningPackage(target))) << target << " in " << depends;
            expected[path] = entry;
        }
    }
    EXPECT_TRUE(expected.count("usr/share/qdq7-updater/DEU.lproj/lib.mo"));
    if (kDesktopProgram) {
        EXPECT_TRUE(expected.count("usr/share/qdq7-updater/skin/stylesheets/FirmwareUpdaterStyles.txt"));
    }

    std::map<std::string, std::string> files;
    for (auto const& [path, entry] : entries) {
        if (path.back() == '/')
            EXPECT_EQ(entry, "0755") << path;
        else
            files[path] = entry;
    }
    EXPECT_EQ(files, expected);
    // The AppStream form follows the programs packaged.
    std::string const metainfo = readFile(root() / "usr/share/metainfo" / (kAppID + ".metainfo.xml"));
    EXPECT_EQ(contains(metainfo, "type=\"desktop-application\""), kDesktopProgram);
}

TEST_F(Package, LintianReportsNoErrorAndNoUnexplainedWarning)
{
    tProgram const lintian = runProgram({"lintian", "--tag-display-limit", "0", s_deb.string()});
    ASSERT_NE(lintian.status, -1) << "lintian is not installed";
    std::string const report = lintian.out + lintian.err;
    for (auto const& line : lines(report)) {
        // "E: qdq7-updater: tag [context]"
        if (line.rfind("E: ", 0) == 0)
            ADD_FAILURE() << line;
        if (line.rfind("W: ", 0) == 0) {
            std::size_t const tag = line.find(": ", 3) + 2;
            std::string const name = line.substr(tag, line.find(' ', tag) - tag);
            EXPECT_TRUE(kAcceptedWarnings.count(name)) << line;
        }
    }
    EXPECT_EQ(lintian.status, 0) << report;
}

TEST_F(Package, InstallsWithAptAndRemovesWithoutATrace)
{
    // What `apt install ./<package>` would do on this machine.
    tProgram const apt = runProgram({"apt-get", "--simulate", "install", s_deb.string()});
    EXPECT_EQ(apt.status, 0) << apt.out << apt.err;
    EXPECT_TRUE(contains(apt.out, "Inst qdq7-updater (" QDQ7_PROJECT_VERSION)) << apt.out << apt.err;

    // Installed into an empty root with dpkg itself (maintainer scripts run
    // outside a chroot and see DPKG_ROOT), removed and purged again.
    TemporaryFolder target;
    fs::path const admin = target.path() / "var/lib/dpkg";
    fs::create_directories(admin / "info");
    fs::create_directories(admin / "updates");
    writeFile(admin / "status", "");
    std::vector<std::string> const dpkg{"dpkg",
                                        "--root=" + target.path().string(),
                                        "--force-script-chrootless",
                                        "--force-depends",
                                        "--force-not-root",
                                        "--log=/dev/null"};
    auto run = [&](std::vector<std::string> const& arguments) {
        std::vector<std::string> command = dpkg;
        command.insert(command.end(), arguments.begin(), arguments.end());
        return runProgram(command);
    };
    tProgram const install = run({"--install", s_deb.string()});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    EXPECT_TRUE(fs::is_regular_file(target.path() / "usr/bin/qdq7-update"));
    EXPECT_TRUE(fs::is_regular_file(target.path() / "lib/udev/rules.d/70-quillon-deckmate.rules"));
    tProgram const purge = run({"--purge", "qdq7-updater"});
    ASSERT_EQ(purge.status, 0) << purge.out << purge.err;
    std::vector<std::string> left;
    for (auto const& [path, entry] : packageEntries(target.path()))
        if (path.rfind("var/", 0) != 0)
            left.push_back(path);
    EXPECT_EQ(left, std::vector<std::string>{});
}

// Whether the file holds the bytes.
bool fileContains(fs::path const& path, std::string const& bytes)
{
    return readFile(path).find(bytes) != std::string::npos;
}

TEST_F(Package, CopyrightNamesEveryThirdPartyWorkLinkedIntoThePrograms)
{
    std::vector<std::string> programs{QDQ7_UPDATE_PROGRAM};
    if (kDesktopProgram)
        programs.push_back(QDQ7_UPDATER_PROGRAM);
    bool font = false, rasteriser = false;
    for (auto const& program : programs) {
        // The build tree's programs still have their symbols.
        font = font || fileContains(program, "DejaVu Sans");
        rasteriser = rasteriser || contains(runProgram({"nm", "--demangle", program}).out, "agg::");
    }
    std::string const copyright = readFile(root() / "usr/share/doc/qdq7-updater/copyright");
    EXPECT_EQ(contains(copyright, "License: bitstream-vera"), font);
    EXPECT_EQ(contains(copyright, "Anti-Grain Geometry"), rasteriser);
}

// The command prefix that runs a program under strace, in the folder as
// working directory, recording every file the processes name into the log.
std::vector<std::string> straceCommand(fs::path const& folder, fs::path const& log)
{
    return {"env",
            "-C",
            folder.string(),
            "strace",
            "--follow-forks",
            "--quiet=attach,exit",
            "--trace=%file",
            "--output=" + log.string()};
}

// ASAN_OPTIONS for a program under strace: LeakSanitizer cannot run under
// ptrace (leaks are checked by the programs' own tests).
std::string tracedSanitizerOptions()
{
    char const* options = std::getenv("ASAN_OPTIONS");
    return (options && *options ? std::string(options) + ":" : std::string()) + "detect_leaks=0";
}

// The suppression files that the sanitizer runtimes of a sanitizer build
// read at start, as the test run names them in their options (the tsan
// preset's lies in the source tree).
std::vector<std::string> sanitizerSuppressionFiles()
{
    std::vector<std::string> files;
    for (char const* variable : {"ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        char const* value = std::getenv(variable);
        std::string const options = value ? value : "";
        std::string const key = "suppressions=";
        for (std::size_t at = options.find(key); at != std::string::npos; at = options.find(key, at + 1)) {
            if (at > 0 && options[at - 1] != ':' && options[at - 1] != ' ')
                continue;
            std::size_t const start = at + key.size();
            std::size_t const end = options.find_first_of(": ", start);
            files.push_back(options.substr(start, end == std::string::npos ? std::string::npos : end - start));
        }
    }
    return files;
}

// The traced lines naming a path inside the source or the build tree, other
// than the sanitizers' suppression files.
std::vector<std::string> treeAccesses(std::vector<std::string> const& traced)
{
    std::vector<std::string> const suppressions = sanitizerSuppressionFiles();
    std::vector<std::string> found;
    for (auto const& line : traced) {
        if (!contains(line, "\"" + kSourceDir + "/") && !contains(line, "\"" + kBuildDir + "/"))
            continue;
        bool const sanitizer = std::any_of(suppressions.begin(), suppressions.end(),
                                           [&](std::string const& file) { return contains(line, "\"" + file + "\""); });
        if (!sanitizer)
            found.push_back(line);
    }
    return found;
}

TEST_F(Package, CommandLineToolUpdatesTheSimulatedControllerFromTheExtractedTree)
{
    if (runProgram({"strace", "-o", "/dev/null", "true"}).status != 0)
        GTEST_SKIP() << "strace cannot trace here";
    TemporaryFolder work;
    fs::path const log = work.path() / "trace";
    std::vector<std::string> command = straceCommand(work.path(), log);
    command.insert(command.end(), {(root() / "usr/bin/qdq7-update").string(), "--simulate", "update"});
    std::string const sanitizer = tracedSanitizerOptions();
    tProgram const update = runProgram(
        command,
        {{"BHL2_USB_BACKEND", nullptr}, {"BHL2_SIM_SCENARIO", nullptr}, {"ASAN_OPTIONS", sanitizer.c_str()}});
    EXPECT_EQ(update.status, 0) << update.out << update.err;
    EXPECT_TRUE(contains(update.out, "successfully updated")) << update.out;
    EXPECT_EQ(treeAccesses(lines(readFile(log))), std::vector<std::string>{});

    tProgram const version = runProgram({(root() / "usr/bin/qdq7-update").string(), "--version"});
    EXPECT_TRUE(contains(version.out, QDQ7_PROJECT_VERSION)) << version.out;
}

// A program started in the background, with its output in a file; ended with
// SIGKILL if it is still running when the object goes.
class BackgroundProgram
{
public:
    BackgroundProgram(std::vector<std::string> const& arguments, std::vector<std::string> const& environment,
                      fs::path const& output)
    {
        std::vector<std::string> env = environment;
        // The given variables replace the inherited ones of the same name;
        // the simulation's settings are never inherited.
        auto const given = [&](std::string const& entry) {
            std::string const name = entry.substr(0, entry.find('=') + 1);
            for (auto const& e : environment)
                if (e.rfind(name, 0) == 0)
                    return true;
            return false;
        };
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("BHL2_", 0) != 0 && !given(*e))
                env.push_back(*e);
        std::vector<char*> argv, envp;
        for (auto const& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (::posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~BackgroundProgram()
    {
        if (m_pid > 0 && !waitFor(std::chrono::seconds(0))) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    bool started() const { return m_pid > 0; }

    // Whether it ended within the time.
    bool waitFor(std::chrono::seconds limit)
    {
        auto const end = std::chrono::steady_clock::now() + limit;
        do {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

private:
    pid_t m_pid = -1;
};

std::string firstLine(std::string const& text)
{
    return text.substr(0, text.find('\n'));
}

TEST_F(Package, DesktopProgramOpensItsWindowWithTheSkinOfTheExtractedTree)
{
    if (!kDesktopProgram)
        GTEST_SKIP() << "the desktop program qdq7-updater is not built yet";
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    TemporaryFolder work;
    fs::path const log = work.path() / "trace";
    std::vector<std::string> command = straceCommand(work.path(), log);
    command.push_back((root() / "usr/bin/qdq7-updater").string());
    BackgroundProgram program(command, {"BHL2_USB_BACKEND=sim", "ASAN_OPTIONS=" + tracedSanitizerOptions()},
                              work.path() / "output");
    ASSERT_TRUE(program.started());

    tProgram const search = runProgram(
        {"timeout", "60", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^QDQ7 Updater"});
    std::string const window = firstLine(search.out);
    ASSERT_FALSE(window.empty()) << "no window appeared: " << readFile(work.path() / "output");
    // The wizard's 627 x 335 area, with the menu bar above it.
    std::string const geometry = runProgram({"xdotool", "getwindowgeometry", window}).out;
    int width = 0, height = 0;
    std::size_t const at = geometry.find("Geometry: ");
    ASSERT_NE(at, std::string::npos) << geometry;
    ASSERT_EQ(std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &width, &height), 2) << geometry;
    EXPECT_EQ(width, 627);
    EXPECT_GT(height, 335);
    std::string const pid = firstLine(runProgram({"xdotool", "getwindowpid", window}).out);
    ASSERT_FALSE(pid.empty());
    ::kill(std::stoi(pid), SIGTERM);
    EXPECT_TRUE(program.waitFor(std::chrono::seconds(30))) << "the program did not end on SIGTERM";

    auto const traced = lines(readFile(log));
    std::string const stylesheet =
        "\"" + (root() / "usr/share/qdq7-updater/skin/stylesheets/FirmwareUpdaterStyles.txt").string() + "\"";
    bool opened = false;
    for (auto const& line : traced) {
        std::size_t const result = line.rfind(") = ");
        if (contains(line, "open") && contains(line, stylesheet) && result != std::string::npos &&
            std::isdigit(static_cast<unsigned char>(line[result + 4])))
            opened = true;
    }
    EXPECT_TRUE(opened) << "the stylesheet was not read from the extracted resource folder";
    EXPECT_EQ(treeAccesses(traced), std::vector<std::string>{});
}

} // namespace
