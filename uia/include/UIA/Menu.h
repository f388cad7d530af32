#pragma once
// Menus: the menu bar with the application menu, pop-up menus hung into it,
// command items with flags and shortcuts, and the road by which a chosen
// item or its shortcut reaches the application as kEventCommand.
//
// Handles are small values that refer to a menu; copying a handle copies the
// reference, and menus and items, once made, live until the process ends.

#include "GP/CharSequence.h"
#include "UIA/Events.h"

#include <cstdint>
#include <map>

namespace BV::UIA {

namespace DETAIL {
class MenuModel;
}

class HPopupMenu;

// Item flags of insertCommandAt.
enum : unsigned
{
    kMenuFlagDisabled = 1,
    kMenuFlagChecked = 2,
};

struct MenuEventData : EventData
{
    std::int32_t command = 0;          // the item's command; -1 for kEventMenuWillOpen
    class HMenu const* menu = nullptr; // valid only during the event
};

class HMenu
{
public:
    HMenu() = default;
    explicit HMenu(DETAIL::MenuModel* menu) : m_menu(menu) {}
    virtual ~HMenu() = default;
    HMenu(HMenu const&) = default;
    HMenu& operator=(HMenu const&) = default;

    // Inserts a command item at pos (negative: append) and answers the
    // position. kCommandAbout and kCommandQuit insert nothing (the
    // application menu has them), kCommandPreferences goes into the
    // application menu.
    int insertCommandAt(int pos, GP::CharSequence<char> const& title, int command, unsigned flags,
                        unsigned shortcut);
    // Inserts an item that opens the sub-menu; -1 (nothing inserted) when the
    // sub-menu has no items.
    int insertSubMenuAt(int pos, GP::CharSequence<char> const& title, HPopupMenu const& subMenu);
    // Whether the first item with this command is enabled; false without one.
    bool getItemEnabledId(int command) const;
    // Enables or disables the first item with this command (validation
    // receivers decide this way); false without one.
    bool setItemEnabledId(int command, bool enabled) const;
    bool setItemCheckedId(int command, bool checked) const;
    int getItemCount() const;

    DETAIL::MenuModel* getPlatformMenu() const noexcept { return m_menu; }
    bool isValid() const noexcept { return m_menu != nullptr; }

    static bool globalInit();
    static void globalDeinit();

    // Every shortcut declared on an item, shortcut key -> command.
    static std::map<std::uint32_t, std::int32_t> s_mapCommandShortcuts;
    static bool s_bInit;

protected:
    DETAIL::MenuModel* m_menu = nullptr;
};

class HMenuBar : public HMenu
{
public:
    HMenuBar() = default;
    // Builds the bar: the application is its event target, the application
    // menu its first item.
    void create();
    // The application menu (About, Quit), built on the first call.
    static HMenu getApplicationMenu();
};

class HPopupMenu : public HMenu
{
public:
    HPopupMenu() = default;
    // A new, empty menu without event target (its events climb to the bar).
    void create(int unused = 0);
};

} // namespace BV::UIA
