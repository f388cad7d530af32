// The udev rule that lets the user at the seat open the controller: its text
// read by a small parser of the rule syntax and evaluated against devices,
// then the system's own udev (udevadm test, with the distribution's rules and
// ours) run on simulated devices in a private mount namespace.

#include "BHL2/KnownIDs.h"
#include "PackageTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <unistd.h>

namespace {

using namespace BV::Testing;
namespace fs = boost::filesystem;

// One "KEY{attribute} OP "value"" of a rule line.
struct tTerm
{
    std::string key;       // SUBSYSTEM, ATTR, TAG, MODE, ...
    std::string attribute; // the part in braces, if any
    std::string op;        // ==, !=, =, +=, -=, :=
    std::string value;

    bool isMatch() const { return op == "==" || op == "!="; }
};
using tRule = std::vector<tTerm>;

// Parses the rules file: comments and blank lines are skipped, a line ending
// in a backslash continues on the next. Throws on a term that is not of the
// form KEY[{attribute}] OP "value".
std::vector<tRule> parseRules(std::string const& text)
{
    std::vector<tRule> rules;
    std::string logical;
    for (std::string line : lines(text)) {
        if (!line.empty() && line.back() == '\\') {
            logical += line.substr(0, line.size() - 1);
            continue;
        }
        logical += line;
        std::size_t const first = logical.find_first_not_of(" \t");
        if (first == std::string::npos || logical[first] == '#') {
            logical.clear();
            continue;
        }
        tRule rule;
        std::size_t i = first;
        while (i < logical.size()) {
            tTerm term;
            while (i < logical.size() &&
                   (std::isupper(static_cast<unsigned char>(logical[i])) || logical[i] == '_'))
                term.key += logical[i++];
            if (term.key.empty())
                throw std::runtime_error("no key at: " + logical.substr(i));
            if (i < logical.size() && logical[i] == '{') {
                std::size_t const close = logical.find('}', i);
                if (close == std::string::npos)
                    throw std::runtime_error("unclosed attribute in: " + logical);
                term.attribute = logical.substr(i + 1, close - i - 1);
                i = close + 1;
            }
            for (char const* op : {"==", "!=", "+=", "-=", ":=", "="}) {
                if (logical.compare(i, std::strlen(op), op) == 0) {
                    term.op = op;
                    i += term.op.size();
                    break;
                }
            }
            if (term.op.empty() || i >= logical.size() || logical[i] != '"')
                throw std::runtime_error("no operator and quoted value after " + term.key);
            std::size_t const close = logical.find('"', i + 1);
            if (close == std::string::npos)
                throw std::runtime_error("unclosed value after " + term.key);
            term.value = logical.substr(i + 1, close - i - 1);
            i = logical.find_first_not_of(" \t", close + 1);
            if (i != std::string::npos) {
                if (logical[i] != ',')
                    throw std::runtime_error("no comma after " + term.key);
                i = logical.find_first_not_of(" \t", i + 1);
                if (i == std::string::npos)
                    throw std::runtime_error("trailing comma in: " + logical);
            } else {
                i = logical.size();
            }
            rule.push_back(term);
        }
        rules.push_back(rule);
        logical.clear();
    }
    return rules;
}

// A device as the rules see it.
struct tDevice
{
    char const* what;
    std::string subsystem;
    std::map<std::string, std::string> attributes;
};

// The tags the rules add to the device. Only the keys this rule file may use
// are understood; any other key fails the test.
std::vector<std::string> tagsFor(std::vector<tRule> const& rules, tDevice const& device)
{
    std::vector<std::string> tags;
    for (auto const& rule : rules) {
        bool matches = true;
        for (auto const& term : rule) {
            if (!term.isMatch())
                continue;
            std::optional<std::string> actual;
            if (term.key == "SUBSYSTEM")
                actual = device.subsystem;
            else if (term.key == "ATTR" && device.attributes.count(term.attribute))
                actual = device.attributes.at(term.attribute);
            else if (term.key != "ATTR")
                ADD_FAILURE() << "match on an unexpected key " << term.key;
            bool const equal = actual && *actual == term.value;
            if (equal != (term.op == "=="))
                matches = false;
        }
        if (!matches)
            continue;
        for (auto const& term : rule)
            if (term.key == "TAG" && term.op == "+=")
                tags.push_back(term.value);
    }
    return tags;
}

std::string hex4(std::uint16_t id)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04x", unsigned(id));
    return text;
}

constexpr std::uint16_t kVendor = BV::BHL2::kQuillonVendorID;
constexpr std::uint16_t kNormal = BV::BHL2::kQuillonDeckmateQ7ProductID;
constexpr std::uint16_t kDFU = BV::BHL2::dfuModeProductID(BV::BHL2::kQuillonDeckmateQ7ProductID);

struct tCase
{
    char const* what;
    std::uint16_t vendor;
    std::uint16_t product;
    bool granted;
};
// The controller in both modes, and its near neighbours, which must stay closed.
tCase const kCases[] = {
    {"the controller in its normal mode", kVendor, kNormal, true},
    {"the controller in its firmware update mode", kVendor, kDFU, true},
    {"another product of the maker", kVendor, static_cast<std::uint16_t>(kNormal + 0x10), false},
    {"the normal-mode id with a bit more", kVendor, static_cast<std::uint16_t>(kNormal | 1), false},
    {"another maker's device with the same product id", 0x1234, kNormal, false},
};

class UdevRule : public ::testing::Test
{
protected:
    std::string const m_text = readFile(QDQ7_UDEV_RULE);
};

TEST_F(UdevRule, EveryLineParsesAndOnlyTheControllerInBothModesGetsTheSeatAccessTag)
{
    std::vector<tRule> rules;
    ASSERT_NO_THROW(rules = parseRules(m_text));
    ASSERT_EQ(rules.size(), 2u);
    for (auto const& c : kCases) {
        tDevice device{c.what, "usb", {{"idVendor", hex4(c.vendor)}, {"idProduct", hex4(c.product)}}};
        auto const tags = tagsFor(rules, device);
        EXPECT_EQ(tags, c.granted ? std::vector<std::string>{"uaccess"} : std::vector<std::string>{})
            << c.what;
    }
    // The same ids on another subsystem (a HID node of the controller) and a
    // USB device without ids (an interface) are left alone.
    EXPECT_TRUE(
        tagsFor(rules, {"hidraw", "hidraw", {{"idVendor", hex4(kVendor)}, {"idProduct", hex4(kNormal)}}})
            .empty());
    EXPECT_TRUE(tagsFor(rules, {"interface", "usb", {}}).empty());
}

TEST_F(UdevRule, GrantsAccessOnlyThroughTheTagNeverByModeGroupOrOwner)
{
    for (auto const& rule : parseRules(m_text)) {
        for (auto const& term : rule) {
            // TAG= would drop the tags other rules set; only += adds.
            if (term.key == "TAG") {
                EXPECT_EQ(term.op, "+=");
            }
            EXPECT_NE(term.key, "GROUP") << "access goes to the user at the seat, not to a group";
            EXPECT_NE(term.key, "OWNER");
            if (term.key == "MODE") {
                unsigned long const mode = std::stoul(term.value, nullptr, 8);
                EXPECT_EQ(mode & 0002u, 0u) << "world-writable mode " << term.value;
            }
            EXPECT_NE(term.key, "RUN") << "the rule runs nothing";
        }
    }
    // The seat's access is granted by 73-seat-late.rules, which must see the tag.
    EXPECT_LT(fs::path(QDQ7_UDEV_RULE).filename().string(), std::string("73-seat-late.rules"));
}

TEST_F(UdevRule, TheParserRejectsMalformedLines)
{
    for (char const* bad : {"SUBSYSTEM==usb, TAG+=\"uaccess\"", "SUBSYSTEM==\"usb\" TAG+=\"uaccess\"",
                            "ATTR{idVendor==\"2c7e\"", "SUBSYSTEM==\"usb\",", "subsystem==\"usb\""})
        EXPECT_THROW(parseRules(bad), std::runtime_error) << bad;
    EXPECT_EQ(parseRules("# comment\n\nSUBSYSTEM==\"usb\", \\\n  TAG+=\"uaccess\"\n").size(), 1u);
}

// udevadm test on a device of the simulated sysfs (umockdev), with the
// distribution's rules and ours in a private mount namespace: /etc/udev/rules.d
// and /run/udev are private empty folders there, so nothing of the machine's
// udev state is read or changed.
class SystemUdev : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (char const* tool : {"udevadm", "umockdev-run", "unshare"})
            if (runProgram({"sh", "-c", std::string("command -v ") + tool}).status != 0)
                GTEST_SKIP() << tool << " is not installed";
        if (runProgram(unshare({"true"})).status != 0)
            GTEST_SKIP() << "no private mount namespace can be made here";
    }

    // The command run in a private mount namespace (as root, or as root of a
    // new user namespace for anyone else).
    static std::vector<std::string> unshare(std::vector<std::string> command)
    {
        std::vector<std::string> full{"unshare", "--mount", "--propagation", "private"};
        if (::geteuid() != 0)
            full.insert(full.begin() + 1, "--map-root-user");
        full.insert(full.end(), command.begin(), command.end());
        return full;
    }

    // The uevent's PRODUCT value: the ids and the device version in plain hexadecimal.
    static std::string productText(std::uint16_t vendor, std::uint16_t product)
    {
        char text[24];
        std::snprintf(text, sizeof text, "%x/%x/100", unsigned(vendor), unsigned(product));
        return text;
    }

    // What udevadm reports for a USB device with the ids when it is added.
    tProgram udevadmTest(std::uint16_t vendor, std::uint16_t product)
    {
        writeFile(m_folder.path() / "device",
                  "P: /devices/pci0000:00/0000:00:14.0/usb1/1-1\n"
                  "N: bus/usb/001/002\n"
                  "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DEVNAME=/dev/bus/usb/001/002\n"
                  "E: MAJOR=189\nE: MINOR=1\nE: BUSNUM=001\nE: DEVNUM=002\n"
                  "E: PRODUCT=" +
                      productText(vendor, product) +
                      "\n"
                      "A: idVendor=" +
                      hex4(vendor) + "\nA: idProduct=" + hex4(product) +
                      "\nA: busnum=1\nA: devnum=2\nA: dev=189:1\n");
        std::string const script = "set -e\n"
                                   "mount -t tmpfs none /etc/udev/rules.d\n"
                                   "mkdir -p /run/udev && mount -t tmpfs none /run/udev\n"
                                   "cp \"$1\" /etc/udev/rules.d/\n"
                                   "exec umockdev-run -d \"$2\" -- udevadm test --action=add "
                                   "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1\n";
        return runProgram(
            unshare({"sh", "-c", script, "sh", QDQ7_UDEV_RULE, (m_folder.path() / "device").string()}));
    }

    TemporaryFolder m_folder;
};

TEST_F(SystemUdev, TagsTheControllerInBothModesForTheSeatsAccessControl)
{
    std::string const ruleName = fs::path(QDQ7_UDEV_RULE).filename().string();
    for (auto const& c : kCases) {
        tProgram const run = udevadmTest(c.vendor, c.product);
        ASSERT_EQ(run.status, 0) << c.what << "\n" << run.err;
        std::string const report = run.out + run.err;
        ASSERT_TRUE(contains(report, "Reading rules file: /etc/udev/rules.d/" + ruleName)) << report;
        std::string tags;
        bool seatAccessRun = false;
        for (auto const& line : lines(report)) {
            if (line.rfind("TAGS=", 0) == 0)
                tags = line;
            // The distribution's late seat rule gives the device node to the
            // user at the seat.
            if (contains(line, "73-seat-late.rules") && contains(line, "RUN 'uaccess'"))
                seatAccessRun = true;
        }
        EXPECT_EQ(contains(tags, ":uaccess:"), c.granted) << c.what << ": " << tags;
        EXPECT_EQ(seatAccessRun, c.granted) << c.what;
    }
}

// The package's maintainer script after installation, with a stand-in udevadm
// that records its arguments: it applies the rule to a controller that is
// plugged in already, and does nothing where udev does not run or when the
// package goes into another root folder. A failing udevadm never fails the
// installation.
struct tPostinstCase
{
    char const* what;
    char const* argument;
    bool udevRunning;
    char const* dpkgRoot; // null: unset
    int udevadmStatus;
    bool calls;
};
tPostinstCase const kPostinstCases[] = {
    {"installed with udev running", "configure", true, nullptr, 0, true},
    {"udevadm failing", "configure", true, nullptr, 1, true},
    {"udev not running", "configure", false, nullptr, 0, false},
    {"installed into another root", "configure", true, "/srv/root", 0, false},
    {"an aborted upgrade", "abort-upgrade", true, nullptr, 0, false},
};

TEST_F(SystemUdev, PostinstAppliesTheRuleToAPluggedControllerOnlyWhereUdevRuns)
{
    fs::path const bin = m_folder.path() / "bin";
    fs::create_directories(bin);
    fs::path const calls = m_folder.path() / "calls";
    writeFile(bin / "udevadm", "#!/bin/sh\necho \"$*\" >> \"$UDEVADM_CALLS\"\nexit \"$UDEVADM_STATUS\"\n");
    fs::permissions(bin / "udevadm", fs::owner_all | fs::group_read | fs::group_exe);
    std::string const path = bin.string() + ":" + std::getenv("PATH");
    char vendor[8];
    std::snprintf(vendor, sizeof vendor, "%04x", unsigned(kVendor));
    std::string const trigger =
        std::string("trigger --action=change --subsystem-match=usb --attr-match=idVendor=") + vendor;

    for (auto const& c : kPostinstCases) {
        fs::remove(calls);
        // /run is a private empty folder, with or without udev's.
        std::string const script = std::string("mount -t tmpfs none /run && ") +
                                   (c.udevRunning ? "mkdir /run/udev && " : "") + "exec sh \"$0\" \"$1\"";
        std::string const status = std::to_string(c.udevadmStatus);
        tProgram const run = runProgram(unshare({"sh", "-c", script, QDQ7_POSTINST, c.argument}),
                                        {{"PATH", path.c_str()},
                                         {"DPKG_ROOT", c.dpkgRoot},
                                         {"UDEVADM_CALLS", calls.c_str()},
                                         {"UDEVADM_STATUS", status.c_str()}});
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
        std::vector<std::string> const expected =
            c.calls ? std::vector<std::string>{"control --reload-rules", trigger}
                    : std::vector<std::string>{};
        EXPECT_EQ(fs::exists(calls) ? lines(readFile(calls)) : std::vector<std::string>{}, expected)
            << c.what;
    }
}

} // namespace
