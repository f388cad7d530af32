/*
 * Turns a scenario text into a configuration for the simulated controller and a bus that carries
 * it. Each named scenario in a fixed table applies its change to a default Q7Config, or clears
 * `attach`. A second table of keys then parses the comma-separated key=value settings after ':'
 * and writes them into that same configuration, so the settings override the scenario.
 * parseScenario resets `config` and `attach` before it applies anything. busForScenario plugs a
 * device into a fresh bus only while `attach` stays true, and scenarios() and scenarioKeys() list
 * both tables in their table order.
 */
#include "BHL2/Sim/Scenario.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <type_traits>

namespace BV::BHL2::Sim {

namespace {

// The block index that "block=N" sets for the at-block scenarios.
constexpr std::uint32_t kDefaultFaultBlock = 10;

// One named scenario: its listed name and description, plus the change it makes to a default
// configuration and to the attach flag.
struct tScenarioDef
{
    tScenario info;
    // Runs once on a default-constructed Q7Config with attach already true; only "none" clears
    // attach.
    std::function<void(Q7Config&, bool& attach)> apply;
};

// Built once on the first call. Its order is the order scenarios() lists. "old-firmware" changes
// nothing, so it is exactly the default configuration.
std::vector<tScenarioDef> const& definitions()
{
    static std::vector<tScenarioDef> const s_definitions = {
        {{"old-firmware", "application mode, firmware 0.1.0, detaches by itself, manifestation tolerant"},
         [](Q7Config&, bool&) {}},
        {{"current-firmware", "application mode with firmware 0.2.0 (no update offered)"},
         [](Q7Config& c, bool&) { c.version = 0x0020; }},
        {{"xmos", "switches modes with the XMOS reset requests instead of DFU_DETACH"},
         [](Q7Config& c, bool&) { c.willDetach = false; }},
        {{"non-tolerant", "not manifestation tolerant: reboots into application mode after programming"},
         [](Q7Config& c, bool&) { c.manifestationTolerant = false; }},
        {{"xmos-non-tolerant", "XMOS reset requests and not manifestation tolerant"},
         [](Q7Config& c, bool&) {
             c.willDetach = false;
             c.manifestationTolerant = false;
         }},
        {{"dfu-mode", "left in DFU mode by an interrupted update"},
         [](Q7Config& c, bool&) { c.startInDFUMode = true; }},
        {{"stall-at-block", "stalls the download of block 10"},
         [](Q7Config& c, bool&) { c.faults.stallAtBlock = kDefaultFaultBlock; }},
        {{"error-at-block", "reports errWRITE after block 10"},
         [](Q7Config& c, bool&) { c.faults.errorAtBlock = kDefaultFaultBlock; }},
        {{"disappear-at-block", "drops off the bus at block 10"},
         [](Q7Config& c, bool&) { c.faults.disappearAtBlock = kDefaultFaultBlock; }},
        {{"wrong-length", "answers the status poll of block 10 with 5 bytes"},
         [](Q7Config& c, bool&) { c.faults.shortStatusAtBlock = kDefaultFaultBlock; }},
        {{"busy-forever", "answers every status poll of a block with dfuDNBUSY"},
         [](Q7Config& c, bool&) { c.faults.busyForever = true; }},
        {{"never-returns", "leaves the bus on detach and never comes back"},
         [](Q7Config& c, bool&) { c.faults.neverReturnAfterDetach = true; }},
        {{"other-serial", "comes back from detach with another serial number"},
         [](Q7Config& c, bool&) { c.faults.serialAfterDetach = "Q7Z9999999"; }},
        {{"manifestation-fails", "accepts the image but fails to program it"},
         [](Q7Config& c, bool&) { c.faults.manifestationFails = true; }},
        {{"old-version-after", "programs the image but still reports the old version"},
         [](Q7Config& c, bool&) { c.faults.keepOldVersion = true; }},
        {{"none", "no controller attached"}, [](Q7Config&, bool& attach) { attach = false; }},
    };
    return s_definitions;
}

// Accepts decimal, or hex after a 0x/0X prefix, and the whole text must be consumed. For example,
// "0x20" gives 32, while "12a" fails. "0x" alone parses only the "0" in base 10 and fails because
// 'x' is left over.
bool parseNumber(std::string_view text, std::uint32_t& value)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars reports result_out_of_range for values over 32 bits, so those fail as well as
    // empty text.
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// "0.2.0" as bcdDevice 0x0020, or a plain number.
bool parseVersion(std::string_view text, std::uint32_t& value)
{
    // Major, minor and patch, in that order.
    std::uint32_t parts[3] = {};
    int count = 0;
    std::size_t start = 0;
    // Without a dot the text is a plain number, which must fit the 16 bits of bcdDevice.
    if (text.find('.') == std::string_view::npos)
        return parseNumber(text, value) && value <= 0xFFFF;
    while (count < 3) {
        std::size_t const dot = text.find('.', start);
        // With no further dot the length is npos, so the part runs to the end of the text.
        std::string_view const part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (!parseNumber(part, parts[count]))
            return false;
        ++count;
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    // Major may use 8 bits, while minor and patch get one nibble each. For example, "1.10.0" is
    // rejected and "0.1" fails because only two parts were found.
    if (count != 3 || parts[0] > 0xFF || parts[1] > 0xF || parts[2] > 0xF)
        return false;
    // "0.2.0" gives (0<<8)|(2<<4)|0 = 0x0020; "1.2.3" gives 0x0123.
    value = (parts[0] << 8) | (parts[1] << 4) | parts[2];
    return true;
}

using Setter = std::function<bool(Q7Config&, std::string_view)>;

// A number for a field of 16 or 32 bits or of milliseconds.
template<class Field>
Setter number(Field Q7Config::*field)
{
    // The member pointer picks the field, so one parser serves every numeric field of Q7Config.
    return [field](Q7Config& c, std::string_view v) {
        std::uint32_t n = 0;
        // Only 16-bit fields get an extra range check. For 32-bit and millisecond fields,
        // parseNumber's own 32-bit limit is the bound.
        if (!parseNumber(v, n) || (std::is_same_v<Field, std::uint16_t> && n > 0xFFFF))
            return false;
        // For the std::chrono::milliseconds fields, Field(n) makes a duration of n ms.
        c.*field = Field(n);
        return true;
    };
}

Setter version(std::uint16_t Q7Config::*field)
{
    return [field](Q7Config& c, std::string_view v) {
        std::uint32_t n = 0;
        if (!parseVersion(v, n))
            return false;
        // parseVersion keeps n within 16 bits, so the cast keeps its value.
        c.*field = static_cast<std::uint16_t>(n);
        return true;
    };
}

// Only these six exact spellings count. "True" or "" is a bad value and leaves the field as it
// was.
Setter flag(bool Q7Config::*field)
{
    return [field](Q7Config& c, std::string_view v) {
        if (v == "1" || v == "true" || v == "yes")
            c.*field = true;
        else if (v == "0" || v == "false" || v == "no")
            c.*field = false;
        else
            return false;
        return true;
    };
}

// One settable key: its name and description, and a setter that writes the value into the
// configuration and returns false for a bad value.
struct tKey
{
    tScenario info;
    Setter set;
};

std::vector<tKey> const& keys()
{
    // Its order is the order scenarioKeys() lists.
    static std::vector<tKey> const s_keys = {
        {{"version", "installed firmware version (0.1.0 or bcd number)"}, version(&Q7Config::version)},
        {{"newVersion", "version reported after a successful update"}, version(&Q7Config::newVersion)},
        {{"serial", "serial number"},
         [](Q7Config& c, std::string_view v) {
             // The serial is stored before the check, so "serial=" stores an empty serial and is
             // also reported as a bad value.
             c.serial = std::string(v);
             return !v.empty();
         }},
        {{"transferSize", "wTransferSize in bytes"}, number(&Q7Config::transferSize)},
        {{"detachTimeOut", "wDetachTimeOut"}, number(&Q7Config::detachTimeOut)},
        {{"pollTimeout", "bwPollTimeout of a busy block in ms"}, number(&Q7Config::pollTimeout)},
        {{"busyPolls", "status polls per block that answer dfuDNBUSY"}, number(&Q7Config::busyPolls)},
        {{"manifestPolls", "state reads a tolerant manifestation lasts"}, number(&Q7Config::manifestPolls)},
        {{"reenumerationDelay", "ms away from the bus when changing modes"},
         number(&Q7Config::reenumerationDelay)},
        {{"manifestationTime", "ms a non-tolerant device programs off the bus"},
         number(&Q7Config::manifestationTime)},
        {{"willDetach", "1: DFU_DETACH, 0: XMOS reset requests"}, flag(&Q7Config::willDetach)},
        {{"tolerant", "manifestation tolerant (1 or 0)"}, flag(&Q7Config::manifestationTolerant)},
        {{"dfuMode", "start in DFU mode (1 or 0)"}, flag(&Q7Config::startInDFUMode)},
        {{"block", "the block index of the scenario's at-block fault"},
         [](Q7Config& c, std::string_view v) {
             std::uint32_t n = 0;
             if (!parseNumber(v, n))
                 return false;
             // Only the at-block faults that the scenario already set are moved to block N.
             // "old-firmware:block=3" is accepted but changes nothing.
             for (auto* fault : {&c.faults.stallAtBlock, &c.faults.errorAtBlock, &c.faults.disappearAtBlock,
                                 &c.faults.shortStatusAtBlock, &c.faults.stateAtBlock})
                 if (fault->has_value())
                     *fault = n;
             return true;
         }},
    };
    return s_keys;
}

} // namespace

std::vector<tScenario> const& scenarios()
{
    // Copies the names and descriptions out of definitions() once, in table order.
    static std::vector<tScenario> const s_list = [] {
        std::vector<tScenario> list;
        for (auto const& d : definitions())
            list.push_back(d.info);
        return list;
    }();
    return s_list;
}

std::vector<tScenario> const& scenarioKeys()
{
    // Copies the names and descriptions out of keys() once, in table order.
    static std::vector<tScenario> const s_list = [] {
        std::vector<tScenario> list;
        for (auto const& k : keys())
            list.push_back(k.info);
        return list;
    }();
    return s_list;
}

bool parseScenario(std::string_view text, Q7Config& config, bool& attach, std::string& error)
{
    // The reset means that nothing from a reused config or an earlier call carries over.
    config = Q7Config{};
    attach = true;
    // With no ':' in the text, find gives npos, so the name is the whole text and the settings
    // stay empty.
    std::string_view name = text.substr(0, text.find(':'));
    // For example, "stall-at-block:block=3" gives the name "stall-at-block" and the settings
    // "block=3"; a trailing ':' leaves empty settings.
    std::string_view settings = name.size() < text.size() ? text.substr(name.size() + 1) : std::string_view{};
    // ":transferSize=1024" applies its settings to the default scenario.
    if (name.empty())
        name = "old-firmware";
    auto const& defs = definitions();
    auto def = std::find_if(defs.begin(), defs.end(), [&](auto const& d) { return name == d.info.name; });
    if (def == defs.end()) {
        error = "unknown simulated controller scenario \"" + std::string(name) + "\"";
        return false;
    }
    // The scenario is applied before any setting, so settings override it; "block" can only move
    // faults the scenario set.
    def->apply(config, attach);
    while (!settings.empty()) {
        // For "block=3,transferSize=1024", the first item is "block=3" and 8 characters are
        // removed. The last item has no comma, and min stops the removal at the end, which empties
        // the settings. Each setting is applied in turn, so a key given twice keeps its last
        // value.
        std::string_view const item = settings.substr(0, settings.find(','));
        settings.remove_prefix(std::min(settings.size(), item.size() + 1));
        std::size_t const equals = item.find('=');
        std::string_view const key = item.substr(0, equals);
        auto const& all = keys();
        auto k =
            std::find_if(all.begin(), all.end(), [&](auto const& entry) { return key == entry.info.name; });
        // A known key without '=' is rejected too. An empty item from ",," has an empty key that
        // matches nothing.
        if (k == all.end() || equals == std::string_view::npos) {
            error = "unknown scenario setting \"" + std::string(item) + "\"";
            return false;
        }
        // The value is everything after the first '=', and it may be empty; each setter decides
        // whether an empty value is bad.
        if (!k->set(config, item.substr(equals + 1))) {
            error = "bad value in scenario setting \"" + std::string(item) + "\"";
            return false;
        }
    }
    return true;
}

std::shared_ptr<Bus> busForScenario(std::string_view text, std::shared_ptr<Q7Device>* controller,
                                    std::string& error)
{
    Q7Config config;
    bool attach = true;
    // parseScenario resets config and attach itself. On failure no bus is made and `error` holds
    // the reason.
    if (!parseScenario(text, config, attach, error))
        return nullptr;
    auto bus = Bus::create();
    std::shared_ptr<Q7Device> device;
    // For "none" the bus is returned empty and `controller` receives a null pointer.
    if (attach) {
        device = Q7Device::create(config);
        bus->plug(device);
    }
    // `controller` is optional; a null pointer skips handing back the device.
    if (controller)
        *controller = device;
    return bus;
}

} // namespace BV::BHL2::Sim
