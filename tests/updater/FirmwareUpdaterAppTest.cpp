// The application shell: the Help menu it installs and the pages its two
// commands hand to the browser.

#include "WizardFixture.h"

#include "UIA/MenuModel.h"

namespace BV::Testing {
namespace {

// A flat copy of a menu item's fields, so whole menus can be compared with the defaulted == and
// printed by gtest on failure.
struct tItem
{
    std::string title;
    std::string mnemonic;
    std::int32_t command;
    bool enabled;
    // It is streamed as unsigned because C++20 deletes the ostream output of char16_t.
    char16_t key;

    bool operator==(tItem const&) const = default;
    friend std::ostream& operator<<(std::ostream& out, tItem const& i)
    {
        return out << '"' << i.title << "\" (" << i.mnemonic << ") command " << i.command
                   << (i.enabled ? "" : " disabled") << " key " << static_cast<unsigned>(i.key);
    }
};

// Takes only the key's character, so key modifiers are not compared.
tItem describe(UIA::DETAIL::MenuItemModel const& item)
{
    return {item.title, item.mnemonicLabel, item.command, item.enabled, item.keyEquivalent.character};
}

TEST_F(WizardFixture, TheHelpMenuHandsTheKnowledgeBaseAndTheHomePageToTheBrowser)
{
    start("none", {});
    UIA::DETAIL::MenuModel* bar = m_binding.getMainMenu().getPlatformMenu();
    ASSERT_NE(bar, nullptr);
    // The platform's application menu, then Help.
    ASSERT_EQ(bar->getItemCount(), 2);
    // Index 1 is the second top-level item, the one after the platform's application menu.
    UIA::DETAIL::MenuItemModel* help = bar->getItem(1);
    EXPECT_EQ(help->title, "Help");
    EXPECT_EQ(help->mnemonicLabel, "_Help");
    ASSERT_NE(help->subMenu, nullptr);
    std::vector<tItem> items;
    for (int i = 0; i < help->subMenu->getItemCount(); ++i)
        items.push_back(describe(*help->subMenu->getItem(i)));
    EXPECT_EQ(items, (std::vector<tItem>{
                         {"Visit the Knowledge Base", "Visit the Knowledge Base", 40000, true, 0},
                         {"Visit Brevadyne on the web", "Visit Brevadyne on the web", 40001, true, 0},
                     }));

    // Each item is chosen in menu order, so the URL list must match that order: knowledge base
    // first, then home page.
    for (int i = 0; i < help->subMenu->getItemCount(); ++i)
        EXPECT_TRUE(UIA::HEADLESS::Binding::chooseMenuItem(*help->subMenu->getItem(i)));
    EXPECT_EQ(m_binding.getOpenedURLs(), (std::vector<std::string>{QDQ7_KNOWLEDGE_BASE_URL, QDQ7_HOMEPAGE_URL}));
    // Choosing the items only hands URLs to the browser; the wizard stays on its first page, state
    // 0.
    EXPECT_EQ(wizard().getState(), 0) << "the page stays";
}

} // namespace
} // namespace BV::Testing
