// The stylesheet parser under arbitrary bytes. The input is a main stylesheet
// and up to three more, separated by NUL bytes; the others are served from
// memory as the linked stylesheets "i1.txt" to "i3.txt", so that imports,
// their constants and their errors are exercised without files.

#include "FuzzTargets.h"

#include "BWL/Skin/ManagerContainer.h"
#include "BWL/Style/StyleParser2.h"
#include "GP/Bundle.h"
#include "GP/MemoryStream.h"
#include "bv/compiled_resources.h"

#include <string>
#include <string_view>
#include <vector>

namespace BV::UIA::fuzz {

int stylesheet(std::uint8_t const* data, std::size_t size)
{
    static bool const s_noBundle = [] {
        GP::Bundle::overrideMain(boost::filesystem::path()); // only linked resources
        return true;
    }();
    (void)s_noBundle;

    std::string_view const input(reinterpret_cast<char const*>(data), size);
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (parts.size() < 3) {
        std::size_t const nul = input.find('\0', start);
        if (nul == std::string_view::npos)
            break;
        parts.push_back(input.substr(start, nul - start));
        start = nul + 1;
    }
    parts.push_back(input.substr(start));

    static char const* const kNames[] = {"STYLESHEET/i1.txt", "STYLESHEET/i2.txt", "STYLESHEET/i3.txt"};
    for (std::size_t i = 1; i < parts.size(); ++i)
        bv::compiled_resources::register_resource(
            bv::symbol(kNames[i - 1]), {reinterpret_cast<std::uint8_t const*>(parts[i].data()), parts[i].size()});

    BWL::ManagerContainer container;
    BWL::StyleParser2 parser(&container);
    GP::MemoryStream stream;
    stream.init(GP::IStorage::eRead, static_cast<void const*>(parts[0].data()), parts[0].size());
    parser.processStream(stream, "main.txt");

    // Use what was parsed.
    std::uint32_t sum = 0;
    for (auto const& rule : parser.getRules()) {
        for (BWL::Selector const& selector : rule.selectors)
            sum += selector.getSpecificity();
        sum += std::uint32_t(rule.properties.size());
    }
    for (auto const& [file, lines] : parser.getErrors())
        sum += std::uint32_t(file.size() + lines.size());

    for (std::size_t i = 1; i < parts.size(); ++i)
        bv::compiled_resources::unregister_resource(bv::symbol(kNames[i - 1]));
    return sum == 0xFFFFFFFFu ? 1 : 0;
}

} // namespace BV::UIA::fuzz
