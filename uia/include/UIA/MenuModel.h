#pragma once
// The menus behind the handles: titles, items, commands, enabled and check
// states, key equivalents and the event routing. A binding shows them
// (GtkMenuBar and GtkMenu on GTK) by observing the changes.

#include "UIA/EventTarget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace BV::UIA::DETAIL {

class MenuModel;
class MenuItemModel;

// Key-equivalent modifier mask of the reference desktop.
enum : std::uint32_t
{
    kKeyEquivalentShift = 0x20000,
    kKeyEquivalentControl = 0x40000,
    kKeyEquivalentOption = 0x80000,
    kKeyEquivalentCommand = 0x100000,
    kKeyEquivalentNumericPad = 0x200000,
    kKeyEquivalentFunction = 0x800000,
};

// The item's key equivalent: one character and the modifier mask, derived
// from a shortcut (the inverse of the view's key conversion).
struct KeyEquivalent
{
    char16_t character = 0;
    std::uint32_t mask = 0;
};
KeyEquivalent keyEquivalentForShortcut(std::uint32_t shortcut);

// The displayed title: each single '&' (a mnemonic mark) disappears, '&&'
// leaves one '&'.
std::string makeTitleString(std::string_view title);
// The same title with its mnemonic for toolkits that underline one: the
// first single '&' becomes '_', other single ones disappear, '&&' gives '&'
// and a literal '_' is doubled.
std::string makeMnemonicLabel(std::string_view title);

// The command item of the menu or its sub-menus whose key equivalent a key
// value (key code with modifier bits) types, or null.
MenuItemModel* findKeyEquivalentItem(MenuModel* menu, std::uint32_t key);

class MenuObserver
{
public:
    virtual ~MenuObserver() = default;
    virtual void itemInserted(MenuModel& menu, int index) = 0;
    // Enabled, checked or title changed.
    virtual void itemChanged(MenuModel& menu, MenuItemModel& item) = 0;
};

class MenuItemModel
{
public:
    enum eKind
    {
        kKindCommand, // an item of this layer (command, or a sub-menu holder)
        kKindSeparator,
    };

    eKind kind = kKindCommand;
    std::string title;         // as displayed
    std::string mnemonicLabel; // with the toolkit's mnemonic mark
    std::int32_t command = 0;  // the item's tag
    bool enabled = true;
    bool checked = false;
    bool checkable = false; // created with kMenuFlagChecked
    KeyEquivalent keyEquivalent;
    MenuModel* subMenu = nullptr;
    MenuModel* menu = nullptr; // the menu holding the item

    // The item was chosen: a non-zero command goes as kEventCommand through
    // the item's menu.
    void onItemClicked();
    // Whether the item is enabled, after asking the receivers through
    // kEventMenuValidate.
    bool validate();
};

class MenuModel
{
public:
    // A new menu that lives until the process ends.
    static MenuModel* create(EventTarget* target, std::string title);

    std::string const& getTitle() const noexcept { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    EventTarget* getTarget() const noexcept { return m_target; }
    MenuItemModel* getSuperItem() const noexcept { return m_superItem; }
    int getItemCount() const noexcept { return static_cast<int>(m_items.size()); }
    MenuItemModel* getItem(int index) const;
    MenuItemModel* findItemByCommand(std::int32_t command) const;

    // Inserts at index (clamped to the item count) and answers the index.
    int insertItem(int index, std::unique_ptr<MenuItemModel> item);
    MenuItemModel* insertSeparator(int index);
    void setItemEnabled(MenuItemModel& item, bool enabled);
    void setItemChecked(MenuItemModel& item, bool checked);

    // Sends to the target; without one, climbs to the super-menu; without
    // either the event is not handled.
    bool processEvent(unsigned id, EventData* data);
    // The menu is about to open: kEventMenuWillOpen (answer ignored).
    void willOpen();

    void addObserver(MenuObserver* observer);
    void removeObserver(MenuObserver* observer);

private:
    MenuModel(EventTarget* target, std::string title) : m_target(target), m_title(std::move(title)) {}
    void notifyItemChanged(MenuItemModel& item);

    EventTarget* m_target;
    std::string m_title;
    MenuItemModel* m_superItem = nullptr;
    std::vector<std::unique_ptr<MenuItemModel>> m_items;
    std::vector<MenuObserver*> m_observers;
};

} // namespace BV::UIA::DETAIL
