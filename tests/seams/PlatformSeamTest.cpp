// Platform-free folders hold no call of the platform libraries: GTK, GDK,
// GLib (with GObject and GIO), libusb and umockdev live only in the platform
// halves (uia/gtk, gp/src/GTK, bhl2/linux, bhl2/sim, bhl2/umockdev, ...), and
// so do the POSIX headers (uia/linux, gp/src/Linux, bhl2/linux). Comments and
// string literals do not count; code, includes and types do.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders of platform-free code, relative to the source tree.
char const* const kPlatformFree[] = {
    "bv",           "gp/include",      "gp/src/Common", "uia/include", "uia/src",
    "bhl2/include", "bhl2/src",        "bwl",           "updater/include", "updater/src",
    "updater/product",
};

// The text with comments and string and character literals blanked out
// (line breaks kept, so that line numbers stay right).
std::string codeOnly(std::string const& text)
{
    std::string out = text;
    enum
    {
        eCode,
        eLine,
        eBlock,
        eString,
        eChar
    } state = eCode;
    for (std::size_t i = 0; i < out.size(); ++i) {
        char const c = text[i];
        char const next = i + 1 < text.size() ? text[i + 1] : '\0';
        switch (state) {
        case eCode:
            if (c == '/' && next == '/')
                state = eLine;
            else if (c == '/' && next == '*')
                state = eBlock;
            else if (c == '"')
                state = eString;
            else if (c == '\'')
                state = eChar;
            else
                continue;
            break;
        case eLine:
            if (c == '\n') {
                state = eCode;
                continue;
            }
            break;
        case eBlock:
            if (c == '*' && next == '/') {
                out[i] = out[i + 1] = ' ';
                ++i;
                state = eCode;
                continue;
            }
            break;
        case eString:
        case eChar:
            if (c == '\\') {
                out[i] = ' ';
                if (i + 1 < out.size() && text[i + 1] != '\n')
                    out[++i] = ' ';
                continue;
            }
            if (c == (state == eString ? '"' : '\'')) {
                state = eCode;
                continue;
            }
            break;
        }
        if (c != '\n')
            out[i] = ' ';
    }
    return out;
}

// Includes of the platform libraries' headers (checked on the raw line: the
// header name is a literal), and their functions and types in code.
std::regex const kInclude(R"(^\s*#\s*include\s*[<"](gtk|gdk|glib|gio|gobject|libusb|umockdev|unistd\.h|)"
                          R"(fcntl\.h|syslog\.h|pwd\.h|dlfcn\.h|pthread\.h|poll\.h|termios\.h|sys/)[^>"]*[>"])");
std::regex const kCall(R"(\b((gtk|gdk|g|libusb|umockdev)_[a-z][a-z0-9_]*\s*\(|(Gtk|Gdk|UMockdev)[A-Z]\w*|)"
                       R"(G(MainContext|MainLoop|Source|Object|Error|List|Variant)\b|)"
                       R"(gboolean|gpointer|gchar|gint|guint|libusb_\w+))");

// "path:line: text" of every platform use in one file's text.
std::vector<std::string> platformUses(std::string const& name, std::string const& text)
{
    std::vector<std::string> found;
    std::string const code = codeOnly(text);
    std::size_t start = 0;
    for (int line = 1; start <= text.size(); ++line) {
        std::size_t const end = std::min(text.find('\n', start), text.size());
        std::string const raw = text.substr(start, end - start);
        std::string const stripped = code.substr(start, end - start);
        if (std::regex_search(raw, kInclude) || std::regex_search(stripped, kCall))
            found.push_back(name + ":" + std::to_string(line) + ": " + raw);
        start = end + 1;
    }
    return found;
}

TEST(PlatformSeam, TheCheckFindsCallsIncludesAndTypesButNotComments)
{
    struct
    {
        char const* code;
        bool found;
    } const cases[] = {
        {"gtk_window_present(window);", true},
        {"  auto* w = gdk_display_get_default ();", true},
        {"g_idle_add(callback, data);", true},
        {"GMainContext* context = nullptr;", true},
        {"GtkWidget* widget;", true},
        {"int n = libusb_open(device, &handle);", true},
        {"libusb_device_handle* handle;", true},
        {"umockdev_testbed_uevent(bed, path, \"add\");", true},
        {"#include <gtk/gtk.h>", true},
        {"#include <libusb.h>", true},
        {"# include \"umockdev.h\"", true},
        {"#include <sys/file.h>", true},
        {"#include <unistd.h>", true},
        {"#include <cstdio>", false},
        {"// gtk_window_present shows a hidden window", false},
        {"/* reported on a GLib main context: g_idle_add( */ int x;", false},
        {"char const* s = \"gtk_init(\";", false},
        {"g_current = 3; s_gLike = g_downloadRunning;", false},
        {"bool gtkLike = true; int GObjects = 0;", false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(platformUses("x.cpp", c.code).empty(), !c.found) << c.code;
}

TEST(PlatformSeam, PlatformFreeFoldersCallNoPlatformLibrary)
{
    fs::path const root = QDQ7_SOURCE_DIR;
    std::vector<std::string> uses;
    int files = 0;
    for (char const* folder : kPlatformFree) {
        fs::path const dir = root / folder;
        if (!fs::is_directory(dir))
            continue;
        for (auto const& entry : fs::recursive_directory_iterator(dir)) {
            std::string const ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".hpp" && ext != ".inl"))
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string const text{std::istreambuf_iterator<char>(in), {}};
            ++files;
            for (auto& use : platformUses(fs::relative(entry.path(), root).string(), text))
                uses.push_back(std::move(use));
        }
    }
    EXPECT_GT(files, 100) << "the source tree was not found at " << root;
    for (auto const& use : uses)
        ADD_FAILURE() << "a platform call in a platform-free folder (move it to a platform half): " << use;
}

} // namespace
