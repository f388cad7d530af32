// The files that integrate the programs with the desktop, checked with the
// distribution's own checkers and read for what they promise: the desktop
// entry, the AppStream metadata in both of its forms, the manual pages and
// the icons rendered for the icon theme.

#include "BHL2/KnownIDs.h"
#include "PackageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace {

using namespace BV::Testing;
namespace fs = boost::filesystem;

fs::path const kBuild = QDQ7_PACKAGING_BUILD_DIR;
std::string const kAppID = QDQ7_APP_ID;

// The report lines of desktop-file-validate at one severity ("error",
// "warning"; "hint" is advice, such as two main categories, which the entry
// needs to be listed under both Utility and AudioVideo).
std::vector<std::string> validatorLines(std::string const& report, std::string const& severity)
{
    std::vector<std::string> found;
    for (auto const& line : lines(report))
        if (contains(line, ": " + severity + ": "))
            found.push_back(line);
    return found;
}

// The keys of the desktop entry's main group.
std::map<std::string, std::string> desktopEntry(std::string const& text)
{
    std::map<std::string, std::string> keys;
    bool inMain = false;
    for (auto const& line : lines(text)) {
        if (!line.empty() && line[0] == '[')
            inMain = line == "[Desktop Entry]";
        std::size_t const equals = line.find('=');
        if (inMain && equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

TEST(DesktopEntry, PassesTheValidatorAndStartsTheProgramUnderItsIcon)
{
    fs::path const entry = kBuild / (kAppID + ".desktop");
    tProgram const check = runProgram({"desktop-file-validate", entry.string()});
    std::string const report = check.out + check.err;
    EXPECT_EQ(check.status, 0) << report;
    EXPECT_EQ(validatorLines(report, "error"), std::vector<std::string>{}) << report;
    EXPECT_EQ(validatorLines(report, "warning"), std::vector<std::string>{}) << report;

    auto keys = desktopEntry(readFile(entry));
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Exec"], "qdq7-updater");
    EXPECT_EQ(keys["Icon"], kAppID);
    EXPECT_EQ(keys["Terminal"], "false");
    // A window of the program is matched to the entry by its X class and
    // Wayland application id, both the program's name.
    EXPECT_EQ(keys["StartupWMClass"], "qdq7-updater");
    for (char const* category : {"Utility;", "AudioVideo;"})
        EXPECT_TRUE(contains(keys["Categories"], category)) << category;
    for (char const* keyword : {"firmware;", "DFU;", "Quillon;"})
        EXPECT_TRUE(contains(keys["Keywords"], keyword)) << keyword;
}

std::string upperHex4(std::uint16_t id)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", unsigned(id));
    return text;
}

// The AppStream metadata: with the desktop program a desktop application
// launched through the entry, without it the command-line tool.
struct tMetainfoForm
{
    char const* folder;
    char const* type;
    std::vector<char const*> binaries;
};
tMetainfoForm const kForms[] = {
    {"desktop", "desktop-application", {"qdq7-updater", "qdq7-update"}},
    {"console", "console-application", {"qdq7-update"}},
};

TEST(Metainfo, BothFormsPassTheValidatorAndAnnounceTheControllerInBothModes)
{
    std::uint16_t const normal = BV::BHL2::kQuillonDeckmateQ7ProductID;
    std::uint16_t const dfu = BV::BHL2::dfuModeProductID(normal);
    for (auto const& form : kForms) {
        fs::path const file = kBuild / form.folder / (kAppID + ".metainfo.xml");
        tProgram const check =
            runProgram({"appstreamcli", "validate", "--no-net", "--pedantic", file.string()});
        std::string const report = check.out + check.err;
        EXPECT_EQ(check.status, 0) << report;
        // Errors, warnings, infos and pedantic remarks all count.
        for (auto const& line : lines(report))
            for (char const* severity : {"E: ", "W: ", "I: ", "P: "})
                EXPECT_NE(line.rfind(severity, 0), 0u) << form.folder << ": " << line;

        std::string const xml = readFile(file);
        EXPECT_TRUE(contains(xml, std::string("<component type=\"") + form.type + "\">")) << form.folder;
        EXPECT_TRUE(contains(xml, "<id>" + kAppID + "</id>"));
        EXPECT_EQ(contains(xml, "<launchable type=\"desktop-id\">" + kAppID + ".desktop</launchable>"),
                  std::string(form.folder) == "desktop");
        for (char const* binary : form.binaries)
            EXPECT_TRUE(contains(xml, std::string("<binary>") + binary + "</binary>")) << binary;
        // Software centres offer the package when the controller is plugged in,
        // in either mode; the ids are upper case, as the kernel's modalias has them.
        for (std::uint16_t product : {normal, dfu}) {
            std::string const alias =
                "usb:v" + upperHex4(BV::BHL2::kQuillonVendorID) + "p" + upperHex4(product) + "d*";
            EXPECT_TRUE(contains(xml, "<modalias>" + alias + "</modalias>")) << alias;
        }
        EXPECT_TRUE(contains(xml, "<release version=\"" QDQ7_PROJECT_VERSION "\" date=\""));
        EXPECT_TRUE(contains(xml, "<content_rating type=\"oars-1.1\"/>"));
    }
}

TEST(ManualPages, FormatWithoutWarnings)
{
    for (std::string page : {QDQ7_MANUAL_PAGES}) {
        tProgram const groff = runProgram({"groff", "-man", "-ww", "-z", page});
        if (groff.status == -1)
            GTEST_SKIP() << "groff is not installed";
        EXPECT_EQ(groff.status, 0) << page;
        EXPECT_EQ(groff.out + groff.err, "") << page;
        // The compressed copy that is installed holds the same page.
        tProgram const unpacked = runProgram(
            {"gzip", "-dc", (kBuild / "man" / (fs::path(page).filename().string() + ".gz")).string()});
        EXPECT_EQ(unpacked.out, readFile(page)) << page;
    }
}

// Width and height from a PNG file's header chunk.
std::pair<unsigned, unsigned> pngSize(std::string const& bytes)
{
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto be32 = [&](std::size_t at) {
        return unsigned(static_cast<unsigned char>(bytes[at])) << 24 |
               unsigned(static_cast<unsigned char>(bytes[at + 1])) << 16 |
               unsigned(static_cast<unsigned char>(bytes[at + 2])) << 8 |
               unsigned(static_cast<unsigned char>(bytes[at + 3]));
    };
    return {be32(16), be32(20)};
}

TEST(Icons, AreRenderedForTheIconThemeAtEverySize)
{
    if (!QDQ7_ICONS_RENDERED)
        GTEST_SKIP() << "the skin has no application icon drawing yet";
    fs::path const theme = kBuild / "icons" / "hicolor";
    for (unsigned size : {QDQ7_ICON_SIZES}) {
        std::string const dimension = std::to_string(size) + "x" + std::to_string(size);
        auto const [width, height] = pngSize(readFile(theme / dimension / "apps" / (kAppID + ".png")));
        EXPECT_EQ(width, size) << dimension;
        EXPECT_EQ(height, size) << dimension;
    }
    EXPECT_TRUE(contains(readFile(theme / "scalable" / "apps" / (kAppID + ".svg")), "<svg"));
}

} // namespace
