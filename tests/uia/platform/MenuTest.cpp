/*
 * Checks the menu layer against the headless platform: how raw titles with ampersand marks become
 * display titles and mnemonic labels, how shortcut codes become key equivalents, and how popup
 * menus, the menu bar and the application menu hold items. Tests built on HeadlessTest share its
 * application, event log and binding, so items chosen through the binding can be followed as
 * logged lines at the application. Inserting a command also records its shortcut in the static
 * HMenu::s_mapCommandShortcuts table. About, Quit and Preferences add no item to the menu they are
 * inserted into, and Preferences is placed in the application menu instead.
 */
#include "HeadlessFixture.h"

#include "UIA/Keys.h"
#include "UIA/Menu.h"
#include "UIA/MenuModel.h"

using namespace uiatest;
using DETAIL::KeyEquivalent;
using DETAIL::MenuItemModel;

namespace {

// A single & is dropped from the title and becomes _ before the next letter in the label; && stays
// as one &; a trailing & vanishes; an underscore already in the text is doubled in the label so it
// is not read as a mark. For "A&&&B" the && gives & and the &B gives _B, so the label is "A&_B".
TEST(MenuTitles, MnemonicMarksDisappearAndDoubledOnesStay)
{
    struct Case
    {
        char const* raw;
        char const* title;
        char const* mnemonic;
    };
    for (Case c : {Case{"&Help", "Help", "_Help"},
                   {"Fish && Chips", "Fish & Chips", "Fish & Chips"},
                   {"A&&&B", "A&B", "A&_B"},
                   {"Save&", "Save", "Save"},
                   {"Save_As &File", "Save_As File", "Save__As _File"},
                   {"", "", ""}}) {
        EXPECT_EQ(DETAIL::makeTitleString(c.raw), c.title) << c.raw;
        EXPECT_EQ(DETAIL::makeMnemonicLabel(c.raw), c.mnemonic) << c.raw;
    }
}

// The character is lowercase unless Shift is part of the shortcut, as the two S cases show.
// Function and arrow keys give characters such as 0xF708 for F5, Return gives a carriage return,
// and keypad bits add kKeyEquivalentNumericPad to the mask.
TEST(MenuShortcuts, KeyEquivalentsOfShortcuts)
{
    using namespace DETAIL;
    struct Case
    {
        std::uint32_t shortcut;
        char16_t character;
        std::uint32_t mask;
    };
    for (Case c :
         {Case{kModifierCommand | 'S', u's', kKeyEquivalentCommand},
          {kModifierCommand | kModifierShift | 'S', u'S', kKeyEquivalentCommand | kKeyEquivalentShift},
          {kModifierCommand | kKeyF5, 0xF708, kKeyEquivalentCommand | kKeyEquivalentFunction},
          {kKeyF1, 0xF704, kKeyEquivalentFunction},
          {kModifierAlt | kKeyLeft, 0xF702, kKeyEquivalentOption},
          {kModifierControl | kKeyReturn, 0x0D, kKeyEquivalentControl},
          {kModifierCommand | kKeyKeypad | '1', u'1', kKeyEquivalentCommand | kKeyEquivalentNumericPad},
          {kModifierCommand | kKeyKeypad | kKeyLeft, 16, kKeyEquivalentCommand | kKeyEquivalentNumericPad},
          {kModifierCommand | kKeyDelete, 0xF728, kKeyEquivalentCommand}}) {
        KeyEquivalent const k = keyEquivalentForShortcut(c.shortcut);
        EXPECT_EQ(int(k.character), int(c.character)) << std::hex << c.shortcut;
        EXPECT_EQ(k.mask, c.mask) << std::hex << c.shortcut;
    }
}

using Menus = HeadlessTest;

// insertCommandAt returns the index the item ends up at, and -1 appends.
TEST_F(Menus, CommandItemsPositionsAndTheShortcutTable)
{
    HPopupMenu popup;
    popup.create(0);
    EXPECT_EQ(popup.insertCommandAt(-1, "One", 100, 0, 0), 0);
    EXPECT_EQ(popup.insertCommandAt(-1, "Two", 101, kMenuFlagDisabled, kModifierCommand | 'T'), 1);
    // Inserting at 0 shifts One and Two down, so the order is Zero, One, Two, and Three then
    // appends at 3.
    EXPECT_EQ(popup.insertCommandAt(0, "Zero", 102, kMenuFlagChecked, kModifierCommand | 'T'), 0);
    EXPECT_EQ(popup.insertCommandAt(-1, "Three", 103, 0, 0), 3);
    EXPECT_EQ(popup.getItemCount(), 4);
    DETAIL::MenuModel* menu = popup.getPlatformMenu();
    EXPECT_EQ(menu->getItem(0)->command, 102);
    EXPECT_TRUE(menu->getItem(0)->checked);
    EXPECT_FALSE(popup.getItemEnabledId(101));
    EXPECT_TRUE(popup.getItemEnabledId(100));
    // An id that no item has reports disabled rather than failing.
    EXPECT_FALSE(popup.getItemEnabledId(999));
    // Two commands with the same shortcut: the later one owns it.
    EXPECT_EQ(HMenu::s_mapCommandShortcuts.at(kModifierCommand | 'T'), 102);

    // About and Quit add no item; Quit's Command+Q enters the table.
    EXPECT_EQ(popup.insertCommandAt(-1, "About", kCommandAbout, 0, 0), 4);
    // Quit returns 1 although the count stays 4, so the returned index alone does not show that an
    // item was added.
    EXPECT_EQ(popup.insertCommandAt(1, "Quit", kCommandQuit, 0, 0), 1);
    EXPECT_EQ(popup.getItemCount(), 4);
    EXPECT_EQ(HMenu::s_mapCommandShortcuts.at(kModifierCommand | 'Q'), kCommandQuit);
}

TEST_F(Menus, TheApplicationMenuAndPreferences)
{
    app->setApplicationTitle("Demo");
    HMenuBar bar;
    bar.create();
    HMenu appMenu = HMenuBar::getApplicationMenu();
    DETAIL::MenuModel* model = appMenu.getPlatformMenu();
    // After create, the bar's first item already links to the application menu's model, with About
    // first and Quit last.
    ASSERT_EQ(bar.getPlatformMenu()->getItem(0)->subMenu, model);
    int const count = model->getItemCount();
    ASSERT_GE(count, 3);
    EXPECT_EQ(model->getItem(0)->command, kCommandAbout);
    EXPECT_EQ(model->getItem(count - 1)->command, kCommandQuit);
    EXPECT_EQ(model->getItem(count - 1)->keyEquivalent.character, u'q');

    HPopupMenu other;
    other.create();
    other.insertCommandAt(-1, "x", 1, 0, 0);
    // Preferences put into another menu returns the position it would have had, yet that menu
    // keeps one item while the application menu gains two: Preferences at index 2 with a comma key
    // equivalent, and a separator after it.
    EXPECT_EQ(other.insertCommandAt(-1, "Preferences...", kCommandPreferences, 0, 0), 1);
    EXPECT_EQ(other.getItemCount(), 1);
    EXPECT_EQ(model->getItemCount(), count + 2);
    EXPECT_EQ(model->getItem(2)->command, kCommandPreferences);
    EXPECT_EQ(model->getItem(2)->title, "Preferences...");
    EXPECT_EQ(model->getItem(2)->keyEquivalent.character, u',');
    EXPECT_EQ(model->getItem(3)->kind, MenuItemModel::kKindSeparator);
    EXPECT_EQ(HMenu::s_mapCommandShortcuts.at(kModifierCommand | ','), kCommandPreferences);
}

TEST_F(Menus, ChosenItemsBecomeCommandsAtTheApplication)
{
    HMenuBar bar;
    bar.create();
    HPopupMenu help;
    help.create();
    // With no items the submenu is refused with -1; once it has commands the same call returns 1,
    // the index after the application menu.
    EXPECT_EQ(bar.insertSubMenuAt(-1, "&Help", help), -1); // empty sub-menu: nothing
    help.insertCommandAt(-1, "Visit the Knowledge Base", 40000, 0, 0);
    help.insertCommandAt(-1, "Visit the web site", 40001, kMenuFlagDisabled,
                         kModifierCommand | kModifierShift | 'K');
    EXPECT_EQ(bar.insertSubMenuAt(-1, "&Help", help), 1);
    EXPECT_EQ(bar.getPlatformMenu()->getItem(1)->title, "Help");
    EXPECT_EQ(help.getPlatformMenu()->getTitle(), "Help");
    // After setMenu the bar is the binding's main menu and the application's accelerators resolve
    // the shortcut of the item inserted disabled.
    app->setMenu(bar);
    EXPECT_EQ(binding.getMainMenu().getPlatformMenu(), bar.getPlatformMenu());
    EXPECT_EQ(app->getAccelerators().getCommand(kModifierCommand | kModifierShift | 'K'), 40001);

    log.lines.clear();
    MenuItemModel* kb = help.getPlatformMenu()->getItem(0);
    MenuItemModel* web = help.getPlatformMenu()->getItem(1);
    // Each successful choice logs a pair of application events carrying the item's command, and
    // willOpen on the help menu logs one more with command -1.
    EXPECT_TRUE(HEADLESS::Binding::chooseMenuItem(*kb));
    // Nobody answers validation: the initially disabled item becomes enabled.
    EXPECT_TRUE(HEADLESS::Binding::chooseMenuItem(*web));
    help.getPlatformMenu()->willOpen();
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{"app 1201 cmd=40000", "app 1200 cmd=40000", "app 1201 cmd=40001",
                                        "app 1200 cmd=40001", "app 1202 cmd=-1"}));

    // A receiver that answers validation decides through the handle.
    app->onEventHook = [](unsigned id, EventData* data) {
        if (id != kEventMenuValidate)
            return false;
        // The hook disables 40001 through the menu handle in the event data and enables every
        // other command; returning true keeps Application::onEvent from seeing the event.
        auto* m = static_cast<MenuEventData*>(data);
        m->menu->setItemEnabledId(m->command, m->command != 40001);
        return true;
    };
    // Validation now disables the web item before it could be sent, so the choice fails and the
    // item stays disabled.
    EXPECT_FALSE(HEADLESS::Binding::chooseMenuItem(*web));
    EXPECT_FALSE(web->enabled);
    EXPECT_TRUE(HEADLESS::Binding::chooseMenuItem(*kb));

    // The application menu's Quit item runs the quit request protocol.
    DETAIL::MenuModel* appMenu = HMenuBar::getApplicationMenu().getPlatformMenu();
    app->onEventHook = nullptr;
    // Clearing the hook lets validation fall through again. refuseQuit makes TestApp veto the quit
    // request, yet the log shows allow=1 because TestApp writes its line before setting allow to
    // false.
    app->refuseQuit = true;
    log.lines.clear();
    EXPECT_TRUE(HEADLESS::Binding::chooseMenuItem(*appMenu->findItemByCommand(kCommandQuit)));
    EXPECT_EQ(log.take(), (std::vector<std::string>{"app 1201 cmd=1903520116", "app 1200 cmd=1903520116",
                                                    "app 10002 allow=1"}));
}

TEST_F(Menus, ItemsWithoutTargetAnywhereSendNothing)
{
    HPopupMenu loose;
    loose.create();
    loose.insertCommandAt(-1, "Loose", 5, 0, 0);
    log.lines.clear();
    // onItemClicked is called directly, without the binding, and still nothing reaches the log
    // because the menu sits in no bar.
    loose.getPlatformMenu()->getItem(0)->onItemClicked();
    EXPECT_TRUE(log.lines.empty());
    // Command 0: always enabled once validated, never sent.
    loose.insertCommandAt(-1, "Nothing", 0, kMenuFlagDisabled, 0);
    MenuItemModel* nothing = loose.getPlatformMenu()->getItem(1);
    EXPECT_FALSE(nothing->enabled);
    // Validation enables command 0 even though it was inserted disabled, yet choosing it still
    // returns false and logs nothing.
    EXPECT_TRUE(nothing->validate());
    EXPECT_TRUE(nothing->enabled);
    EXPECT_FALSE(HEADLESS::Binding::chooseMenuItem(*nothing));
    EXPECT_TRUE(log.lines.empty());
}

} // namespace
