/*
 * Builds an in-memory menu model and the HMenu handles that edit it. A process-wide registry owns
 * every MenuModel, and none is ever freed. Each item points back to its menu, and each submenu
 * points to the item that holds it, so events from a menu without a target climb to its parent.
 * Observers hear about inserted and changed items. Shortcuts become key equivalents (a character
 * plus a modifier mask) and are also recorded in s_mapCommandShortcuts, while the application menu
 * is built lazily with About and Quit.
 */
#include "UIA/Menu.h"

#include "GP/Application.h"
#include "GP/GetTextDomain.h"
#include "UIA/Application.h"
#include "UIA/Keys.h"
#include "UIA/MenuModel.h"

#include <algorithm>
#include <cctype>

namespace BV::UIA {

// Maps a shortcut code (key plus modifier bits) to its command; inserting a command with the same
// shortcut later overwrites the earlier one.
std::map<std::uint32_t, std::int32_t> HMenu::s_mapCommandShortcuts;
bool HMenu::s_bInit = false;

namespace DETAIL {

namespace {

// Every menu made lives until the process ends.
std::vector<std::unique_ptr<MenuModel>>& menuRegistry()
{
    // Owns every MenuModel, so the raw pointers that MenuModel::create returns stay valid until
    // the process ends.
    static std::vector<std::unique_ptr<MenuModel>> registry;
    return registry;
}

MenuModel* s_pAppMenu = nullptr;

// The named keys and the characters the reference desktop shows for them.
constexpr std::pair<std::uint32_t, char16_t> kNamedKeyCharacters[] = {
    {kKeyEscape, 0x001B}, {kKeyBackspace, 0x0008}, {kKeyTab, 0x0009},   {kKeyReturn, 0x000D},
    {kKeyInsert, 0xF727}, {kKeyDelete, 0xF728},    {kKeyHome, 0xF729},  {kKeyEnd, 0xF72B},
    {kKeyPageUp, 0xF72C}, {kKeyPageDown, 0xF72D},  {kKeyUp, 0xF700},    {kKeyDown, 0xF701},
    {kKeyLeft, 0xF702},   {kKeyRight, 0xF703},     {kKeyClear, 0xF739},
};

} // namespace

KeyEquivalent keyEquivalentForShortcut(std::uint32_t shortcut)
{
    KeyEquivalent k;
    // The character comes from the low 16 bits. ASCII characters are upper-cased when Shift is set
    // and lower-cased when it is not, so 's' with Shift gives 'S' plus the Shift flag.
    char16_t c = static_cast<char16_t>(shortcut & 0xFFFF);
    if (shortcut & kModifierShift) {
        if (c < 128)
            c = static_cast<char16_t>(std::toupper(c));
        k.mask |= kKeyEquivalentShift;
    } else if (c < 128) {
        c = static_cast<char16_t>(std::tolower(c));
    }
    if (shortcut & kModifierCommand)
        k.mask |= kKeyEquivalentCommand;
    if (shortcut & kModifierControl)
        k.mask |= kKeyEquivalentControl;
    if (shortcut & kModifierAlt)
        k.mask |= kKeyEquivalentOption;
    if (shortcut & kKeyKeypad)
        k.mask |= kKeyEquivalentNumericPad;
    // For codes with bit 0x10000 set, the character comes from subtracting a fixed offset. The
    // modulo keeps the result within 16 bits, and since every bit from 0x10000 up is a multiple of
    // 0x10000, only the code's low 16 bits decide the result.
    if (shortcut & 0x10000) {
        c = static_cast<char16_t>((shortcut - 0x8FDu) % 0x10000u);
        k.mask |= kKeyEquivalentFunction;
    } else if (!(shortcut & kKeyKeypad)) {
        // Named keys are swapped for the characters in kNamedKeyCharacters; keypad codes skip this
        // swap.
        for (auto [code, character] : kNamedKeyCharacters) {
            if (c == code) {
                c = character;
                break;
            }
        }
    }
    k.character = c;
    return k;
}

std::string makeTitleString(std::string_view title)
{
    // Drops each '&'. After an erase the search resumes at pos + 1, which skips the character that
    // moved into pos, so '&&' leaves one '&': "&File" becomes "File" and "A&&B" becomes "A&B".
    std::string s(title);
    for (std::size_t pos = s.find('&'); pos != std::string::npos; pos = s.find('&', pos + 1))
        s.erase(pos, 1);
    return s;
}

// Builds a label with an underscore mnemonic marker. '&&' gives '&', and the first '&' followed by
// a character gives '_'. Later or trailing '&' are dropped, and a literal '_' is doubled so it is
// not read as a marker. For example, "&Save && _Exit" becomes "_Save & __Exit".
std::string makeMnemonicLabel(std::string_view title)
{
    std::string s;
    bool mnemonicUsed = false;
    for (std::size_t i = 0; i < title.size(); ++i) {
        char const c = title[i];
        if (c == '&') {
            if (i + 1 < title.size() && title[i + 1] == '&') {
                s += '&';
                ++i;
            } else if (!mnemonicUsed && i + 1 < title.size()) {
                s += '_';
                mnemonicUsed = true;
            }
        } else if (c == '_') {
            s += "__";
        } else {
            s += c;
        }
    }
    return s;
}

MenuItemModel* findKeyEquivalentItem(MenuModel* menu, std::uint32_t key)
{
    if (!menu || (key & kKeyCodeMask) == 0)
        return nullptr;
    // Caps Lock is removed so that it cannot spoil the mask comparison.
    KeyEquivalent const typed = keyEquivalentForShortcut(key & ~std::uint32_t(kModifierCapsLock));
    // The search is depth-first: a submenu is searched fully before the items after it, and the
    // first match wins.
    for (int i = 0; i < menu->getItemCount(); ++i) {
        MenuItemModel* item = menu->getItem(i);
        if (item->subMenu) {
            if (MenuItemModel* found = findKeyEquivalentItem(item->subMenu, key))
                return found;
        } else if (item->kind == MenuItemModel::kKindCommand && item->keyEquivalent.character != 0 &&
                   item->keyEquivalent.character == typed.character &&
                   item->keyEquivalent.mask == typed.mask) {
            return item;
        }
    }
    return nullptr;
}

// --- items and menus ----------------------------------------------------------

void MenuItemModel::onItemClicked()
{
    // Command 0 sends nothing, and an item that is in no menu has nowhere to send.
    if (command == 0 || !menu)
        return;
    CommandEventData data(command);
    menu->processEvent(kEventCommand, &data);
}

bool MenuItemModel::validate()
{
    if (!menu)
        return true;
    if (command == 0) {
        // Sends nothing and is always enabled.
        menu->setItemEnabled(*this, true);
        return true;
    }
    HMenu const handle(menu);
    MenuEventData data;
    data.command = command;
    data.menu = &handle;
    // When processEvent returns true, the handler may have changed the item through the handle, so
    // its state is read back from there. Otherwise the item is left enabled.
    if (menu->processEvent(kEventMenuValidate, &data))
        return handle.getItemEnabledId(command);
    menu->setItemEnabled(*this, true);
    return true;
}

MenuModel* MenuModel::create(EventTarget* target, std::string title)
{
    menuRegistry().push_back(std::unique_ptr<MenuModel>(new MenuModel(target, std::move(title))));
    return menuRegistry().back().get();
}

MenuItemModel* MenuModel::getItem(int index) const
{
    return index >= 0 && index < getItemCount() ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
}

MenuItemModel* MenuModel::findItemByCommand(std::int32_t command) const
{
    for (auto const& item : m_items)
        if (item->kind == MenuItemModel::kKindCommand && item->command == command)
            return item.get();
    return nullptr;
}

int MenuModel::insertItem(int index, std::unique_ptr<MenuItemModel> item)
{
    // Out-of-range positions are clamped, so a negative index inserts at the front and a too-large
    // index appends.
    index = std::clamp(index, 0, getItemCount());
    item->menu = this;
    // Links the submenu back to this item so processEvent can hand the submenu's events up.
    if (item->subMenu)
        item->subMenu->m_superItem = item.get();
    m_items.insert(m_items.begin() + index, std::move(item));
    for (MenuObserver* observer : std::vector<MenuObserver*>(m_observers))
        observer->itemInserted(*this, index);
    return index;
}

MenuItemModel* MenuModel::insertSeparator(int index)
{
    auto item = std::make_unique<MenuItemModel>();
    item->kind = MenuItemModel::kKindSeparator;
    MenuItemModel* raw = item.get();
    insertItem(index, std::move(item));
    return raw;
}

void MenuModel::setItemEnabled(MenuItemModel& item, bool enabled)
{
    if (item.enabled != enabled) {
        item.enabled = enabled;
        notifyItemChanged(item);
    }
}

void MenuModel::setItemChecked(MenuItemModel& item, bool checked)
{
    if (item.checked != checked) {
        item.checked = checked;
        notifyItemChanged(item);
    }
}

void MenuModel::notifyItemChanged(MenuItemModel& item)
{
    // Over a copy: an observer may stop observing while it is told.
    for (MenuObserver* observer : std::vector<MenuObserver*>(m_observers))
        observer->itemChanged(*this, item);
}

bool MenuModel::processEvent(unsigned id, EventData* data)
{
    // Events go to the menu's own target if it has one, otherwise up through the item that holds
    // this menu; failing both, false is returned.
    if (m_target)
        return m_target->sendEvent(id, data);
    if (m_superItem && m_superItem->menu)
        return m_superItem->menu->processEvent(id, data);
    return false;
}

void MenuModel::willOpen()
{
    HMenu const handle(this);
    MenuEventData data;
    data.command = -1;
    data.menu = &handle;
    processEvent(kEventMenuWillOpen, &data);
}

void MenuModel::addObserver(MenuObserver* observer)
{
    // Adding the same observer twice has no effect.
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void MenuModel::removeObserver(MenuObserver* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

namespace {

std::unique_ptr<MenuItemModel> makeCommandItem(std::string_view title, std::int32_t command)
{
    auto item = std::make_unique<MenuItemModel>();
    item->title = makeTitleString(title);
    item->mnemonicLabel = makeMnemonicLabel(title);
    item->command = command;
    return item;
}

// An item whose title is shown as it stands (no mnemonic marks).
std::unique_ptr<MenuItemModel> makeLiteralItem(std::string const& title, std::int32_t command)
{
    auto item = std::make_unique<MenuItemModel>();
    item->title = title;
    // Only underscores are doubled, so a '&' in the title is shown as it stands.
    for (char c : title)
        item->mnemonicLabel += c == '_' ? std::string("__") : std::string(1, c);
    item->command = command;
    return item;
}

// The name the application menu shows: the application's title, else the
// name the foundation was started with.
std::string applicationName()
{
    // Uses the application's title when an application exists and its title is not empty.
    if (Application* app = Application::getApplication(); app && !app->getApplicationTitle().empty())
        return app->getApplicationTitle();
    return GP::Application::getName();
}

// The application's string table ("Localizable" catalog of the chosen
// language); the key itself where it has no translation.
std::string localised(char const* key)
{
    // The catalog is loaded on the first call and kept for later calls.
    static GP::GetTextDomain<char const*, std::string> domain = GP::makeLocaleTextDomain("Localizable");
    return domain.get(key);
}

} // namespace

} // namespace DETAIL

// --- handles ---------------------------------------------------------------

int HMenu::insertCommandAt(int pos, GP::CharSequence<char> const& title, int command, unsigned flags,
                           unsigned shortcut)
{
    if (!m_menu)
        return -1;
    if (pos < 0)
        pos = m_menu->getItemCount();
    // About and Quit are not inserted, because the application menu already has them. Only
    // Command+Q is mapped to Quit, and the requested position is returned.
    if (command == kCommandAbout || command == kCommandQuit) {
        s_mapCommandShortcuts[kModifierCommand | 'Q'] = kCommandQuit;
        return pos;
    }
    if (command == kCommandPreferences) {
        DETAIL::MenuModel* appMenu = HMenuBar::getApplicationMenu().getPlatformMenu();
        // The application menu starts as About, separator, Quit. The separator and then the item
        // both go in at index 2, which gives About, separator, Preferences, separator, Quit.
        appMenu->insertSeparator(2);
        auto item = DETAIL::makeCommandItem(title.view(), kCommandPreferences);
        item->keyEquivalent = {u',', DETAIL::kKeyEquivalentCommand};
        appMenu->insertItem(2, std::move(item));
        s_mapCommandShortcuts[kModifierCommand | ','] = kCommandPreferences;
        return pos;
    }
    auto item = DETAIL::makeCommandItem(title.view(), command);
    item->enabled = !(flags & kMenuFlagDisabled);
    item->checkable = (flags & kMenuFlagChecked) != 0;
    // The checked flag makes the item checkable and also starts it checked.
    item->checked = item->checkable;
    if (shortcut != 0) {
        item->keyEquivalent = DETAIL::keyEquivalentForShortcut(shortcut);
        s_mapCommandShortcuts[shortcut] = command;
    }
    m_menu->insertItem(pos, std::move(item));
    return pos;
}

int HMenu::insertSubMenuAt(int pos, GP::CharSequence<char> const& title, HPopupMenu const& subMenu)
{
    DETAIL::MenuModel* sub = subMenu.getPlatformMenu();
    // A missing or empty submenu is refused with -1.
    if (!m_menu || !sub || sub->getItemCount() == 0)
        return -1;
    if (pos < 0)
        pos = m_menu->getItemCount();
    auto item = DETAIL::makeCommandItem(title.view(), 0);
    // The submenu takes the item's title with the '&' marks removed.
    sub->setTitle(item->title);
    item->subMenu = sub;
    m_menu->insertItem(pos, std::move(item));
    return pos;
}

bool HMenu::getItemEnabledId(int command) const
{
    DETAIL::MenuItemModel* item = m_menu ? m_menu->findItemByCommand(command) : nullptr;
    return item && item->enabled;
}

bool HMenu::setItemEnabledId(int command, bool enabled) const
{
    DETAIL::MenuItemModel* item = m_menu ? m_menu->findItemByCommand(command) : nullptr;
    if (!item)
        return false;
    m_menu->setItemEnabled(*item, enabled);
    return true;
}

bool HMenu::setItemCheckedId(int command, bool checked) const
{
    DETAIL::MenuItemModel* item = m_menu ? m_menu->findItemByCommand(command) : nullptr;
    if (!item)
        return false;
    // Setting a check mark on an item first makes it checkable.
    item->checkable = true;
    m_menu->setItemChecked(*item, checked);
    return true;
}

int HMenu::getItemCount() const
{
    return m_menu ? m_menu->getItemCount() : 0;
}

bool HMenu::globalInit()
{
    s_bInit = true;
    return true;
}

void HMenu::globalDeinit()
{
    s_bInit = false;
}

void HMenuBar::create()
{
    // The bar's events go to the application object.
    m_menu = DETAIL::MenuModel::create(Application::getApplication(), "MainMenu");
    DETAIL::MenuModel* appMenu = getApplicationMenu().getPlatformMenu();
    // The application menu becomes the bar's first item. It is titled with its name as it stands,
    // so a '&' or '_' in the application name is not read as a mnemonic mark.
    auto item = DETAIL::makeLiteralItem(appMenu->getTitle(), 0);
    item->subMenu = appMenu;
    m_menu->insertItem(0, std::move(item));
}

HMenu HMenuBar::getApplicationMenu()
{
    using namespace DETAIL;
    // Built once, on first use; the name is read at that point, and later title changes do not
    // reach it.
    if (!s_pAppMenu) {
        std::string const name = applicationName();
        s_pAppMenu = MenuModel::create(nullptr, name);
        auto about = makeLiteralItem(localised("About") + " " + name, kCommandAbout);
        s_pAppMenu->insertItem(0, std::move(about));
        s_pAppMenu->insertSeparator(1);
        auto quit = makeLiteralItem(localised("Quit") + " " + name, kCommandQuit);
        // The Quit item shows Command+Q, but the map entry for it is added only when a menu is
        // given About or Quit.
        quit->keyEquivalent = {u'q', kKeyEquivalentCommand};
        s_pAppMenu->insertItem(2, std::move(quit));
    }
    return HMenu(s_pAppMenu);
}

void HPopupMenu::create(int)
{
    // The argument is ignored. A popup menu has no target, so its events reach a handler only
    // after it has been inserted as a submenu.
    m_menu = DETAIL::MenuModel::create(nullptr, std::string());
}

} // namespace BV::UIA
