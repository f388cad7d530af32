// The stylesheet parser under arbitrary bytes. The input is a main stylesheet
// and up to three more, separated by NUL bytes; the others are served from
// memory as the linked stylesheets "i1.txt" to "i3.txt", so that imports,
// their constants and their errors are exercised without files. The parsed
// rules then become a stylesheet (fonts, pictures and displacements made from
// the declarations) that a small widget tree is matched against.

#include "FuzzTargets.h"

#include "BWL/Skin/ManagerContainer.h"
#include "BWL/Style/StyleParser2.h"
#include "BWL/Style/StyleSheet.h"
#include "BWL/Tree/Pane.h"
#include "BWL/Tree/WidgetTemplate.h"
#include "GP/Bundle.h"
#include "GP/MemoryStream.h"
#include "bv/compiled_resources.h"

#include <string>
#include <string_view>
#include <vector>

namespace BV::UIA::fuzz {

namespace {

class Node : public BWL::WidgetTemplate<Node>
{
public:
    explicit Node(char const* type) : m_type(type) {}
    bv::symbol getClass() const override { return m_type; }

private:
    bv::symbol m_type;
};

// Window > Bar.Panel[state=on] > Label#title, TextPanel<Label>
struct tTree
{
    tTree()
    {
        pane.setSize({100, 100});
        auto root = std::make_shared<Node>("Window");
        pane.setRoot(root, "root");
        auto bar = std::make_shared<Node>("Bar");
        bar->setStyle("Panel");
        bar->setAttribute(bv::symbol("state"), "on");
        root->insertChildWidget(bar, "bar");
        auto label = std::make_shared<Node>("Label");
        bar->insertChildWidget(label, "title");
        auto text = std::make_shared<Node>("TextPanel<Label>");
        bar->insertChildWidget(text, "text");
        widgets = {root.get(), bar.get(), label.get(), text.get()};
    }
    BWL::Pane pane;
    std::vector<BWL::Widget*> widgets;
};

} // namespace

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

    // The same text as a stylesheet, and every property name it declares
    // looked up for every widget of the tree.
    static tTree s_tree;
    BWL::StyleSheet sheet(container);
    sheet.createDirect(GP::CharSequence<char>(parts[0].data(), parts[0].size()));
    for (auto const& [name, rules] : sheet.getAllRules()) {
        for (BWL::Widget* widget : s_tree.widgets) {
            sum += std::uint32_t(sheet.collectPropertyRules(*widget, name).size());
            if (BWL::Property const* p = sheet.findProperty(*widget, name)) {
                std::int32_t i = 0;
                bool b = false;
                sum += p->readAs(i) + p->readAs(b) + std::uint32_t(i);
            }
        }
    }

    for (std::size_t i = 1; i < parts.size(); ++i)
        bv::compiled_resources::unregister_resource(bv::symbol(kNames[i - 1]));
    return sum == 0xFFFFFFFFu ? 1 : 0;
}

} // namespace BV::UIA::fuzz
