/*
 * Builds GTK menu widgets from a MenuModel and keeps them in step through the observer calls. Each
 * MenuShellView owns one GtkMenuBar or GtkMenu and one tItemView per item, kept in the same order
 * as the shell's children; a submenu gets its own nested view that shares the accel group. Item
 * signals carry a pointer to their tItemView and pass activation and accelerator checks to the
 * model through callGuarded, and a pop-up's show signal validates all of its items first.
 * keyEquivalentToGdk turns an item's key equivalent into a GTK accelerator, reversing the
 * character codes that referenceCharacters produces.
 */
#include "Menu_UIA_GTK.h"

#include "Callback_UIA_GTK.h"
#include "UIA/Keys.h"

namespace BV::UIA::GTK {

using DETAIL::MenuItemModel;

namespace {

// Reverses referenceCharacters' special codes; 0xF704 to 0xF726 map to F1 to F35, so 0xF706 gives
// F3. Any other character gives 0.
guint functionKeyval(char16_t c)
{
    switch (c) {
    case 0xF700:
        return GDK_KEY_Up;
    case 0xF701:
        return GDK_KEY_Down;
    case 0xF702:
        return GDK_KEY_Left;
    case 0xF703:
        return GDK_KEY_Right;
    case 0xF727:
        return GDK_KEY_Insert;
    case 0xF728:
        return GDK_KEY_Delete;
    case 0xF729:
        return GDK_KEY_Home;
    case 0xF72B:
        return GDK_KEY_End;
    case 0xF72C:
        return GDK_KEY_Page_Up;
    case 0xF72D:
        return GDK_KEY_Page_Down;
    case 0xF739:
        return GDK_KEY_Clear;
    default:
        if (c >= 0xF704 && c <= 0xF726)
            return GDK_KEY_F1 + (c - 0xF704);
        return 0;
    }
}

// Gives 0 for a character the keypad lacks, so the caller falls back to the ordinary key.
guint keypadKeyval(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return GDK_KEY_KP_0 + (c - u'0');
    switch (c) {
    case u'+':
        return GDK_KEY_KP_Add;
    case u'-':
        return GDK_KEY_KP_Subtract;
    case u'*':
        return GDK_KEY_KP_Multiply;
    case u'/':
        return GDK_KEY_KP_Divide;
    case u'=':
        return GDK_KEY_KP_Equal;
    case u',':
    case u'.':
        return GDK_KEY_KP_Decimal;
    case 5:
    case 0x0D:
        return GDK_KEY_KP_Enter;
    default:
        return 0;
    }
}

} // namespace

bool keyEquivalentToGdk(DETAIL::KeyEquivalent const& key, guint& keyval, GdkModifierType& modifiers)
{
    char16_t const c = key.character;
    keyval = 0;
    if (c == 0)
        return false;
    // The lookup order is keypad keys (only when the equivalent is flagged for the numeric pad),
    // then function codes, then control characters, then any other character.
    if (key.mask & DETAIL::kKeyEquivalentNumericPad)
        keyval = keypadKeyval(c);
    if (!keyval)
        keyval = functionKeyval(c);
    if (!keyval) {
        switch (c) {
        case 0x1B:
            keyval = GDK_KEY_Escape;
            break;
        case 0x08:
        case 0x7F:
            keyval = GDK_KEY_BackSpace;
            break;
        case 0x09:
            keyval = GDK_KEY_Tab;
            break;
        case 0x0D:
            keyval = GDK_KEY_Return;
            break;
        default:
            // Lone surrogate halves get no keyval. The keyval is lower-cased, so 'S' becomes s and
            // Shift is carried by the mask alone.
            if (c >= 0x20 && !(c >= 0xD800 && c <= 0xDFFF))
                keyval = gdk_keyval_to_lower(gdk_unicode_to_keyval(c));
            break;
        }
    }
    if (!keyval)
        return false;
    // Modifier mapping (see UIA/Keys.h): Command is Ctrl, Control is Super.
    int m = 0;
    if (key.mask & DETAIL::kKeyEquivalentShift)
        m |= GDK_SHIFT_MASK;
    if (key.mask & DETAIL::kKeyEquivalentCommand)
        m |= GDK_CONTROL_MASK;
    if (key.mask & DETAIL::kKeyEquivalentControl)
        m |= GDK_SUPER_MASK;
    if (key.mask & DETAIL::kKeyEquivalentOption)
        m |= GDK_MOD1_MASK;
    // For example, Command+Shift with 'S' gives keyval s with CONTROL|SHIFT.
    modifiers = GdkModifierType(m);
    return true;
}

MenuShellView::MenuShellView(DETAIL::MenuModel& model, bool bar, GtkAccelGroup* accelGroup)
    : m_model(model), m_shell(bar ? gtk_menu_bar_new() : gtk_menu_new()), m_accelGroup(accelGroup)
{
    // Takes over the floating reference, so m_shell stays valid until the destructor's unref, even
    // after gtk_widget_destroy.
    g_object_ref_sink(m_shell);
    if (!bar) {
        if (m_accelGroup)
            gtk_menu_set_accel_group(GTK_MENU(m_shell), m_accelGroup);
        // A pop-up validates its items in onShow each time GTK shows it.
        g_signal_connect(m_shell, "show", G_CALLBACK(onShow), this);
    }
    // Existing items are built before observing starts, so inserts arrive only for later items.
    for (int i = 0; i < model.getItemCount(); ++i)
        itemInserted(model, i);
    model.addObserver(this);
    // A pop-up menu is shown by GTK each time it opens, which is when it is
    // validated; the bar is always visible.
    if (bar)
        gtk_widget_show(m_shell);
}

MenuShellView::~MenuShellView()
{
    // Observing stops first, so no model call reaches a view that is being torn down.
    m_model.removeObserver(this);
    for (auto& view : m_items) {
        // Submenu views go first. Item handlers are disconnected because their data pointers are
        // freed by m_items.clear().
        view->sub.reset();
        g_signal_handlers_disconnect_by_data(view->widget, view.get());
    }
    g_signal_handlers_disconnect_by_data(m_shell, this);
    m_items.clear();
    // gtk_widget_destroy detaches the widget, and the unref then drops the reference taken by
    // ref_sink.
    gtk_widget_destroy(m_shell);
    g_object_unref(m_shell);
}

GtkWidget* MenuShellView::makeItemWidget(tItemView& view)
{
    MenuItemModel& item = *view.item;
    if (item.kind == MenuItemModel::kKindSeparator)
        return gtk_separator_menu_item_new();
    GtkWidget* widget = item.checkable ? gtk_check_menu_item_new_with_mnemonic(item.mnemonicLabel.c_str())
                                       : gtk_menu_item_new_with_mnemonic(item.mnemonicLabel.c_str());
    // The check state is set before any handler is connected, so the initial state triggers no
    // handler.
    if (item.checkable)
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
    gtk_widget_set_sensitive(widget, item.enabled);
    if (item.subMenu) {
        // An item with a submenu gets no activate handler and no accelerator; its submenu's view
        // handles its own items.
        view.sub = std::make_unique<MenuShellView>(*item.subMenu, false, m_accelGroup);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), view.sub->getWidget());
    } else {
        guint keyval = 0;
        GdkModifierType modifiers{};
        if (m_accelGroup && keyEquivalentToGdk(item.keyEquivalent, keyval, modifiers))
            gtk_widget_add_accelerator(widget, "activate", m_accelGroup, keyval, modifiers,
                                       GTK_ACCEL_VISIBLE);
        // &view stays valid when the vector shifts, because each tItemView lives in its own
        // unique_ptr.
        g_signal_connect(widget, "activate", G_CALLBACK(onActivate), &view);
        g_signal_connect(widget, "can-activate-accel", G_CALLBACK(onCanActivateAccel), &view);
    }
    return widget;
}

void MenuShellView::itemInserted(DETAIL::MenuModel& menu, int index)
{
    // Only this view's own model counts; submenus are followed by their nested views.
    if (&menu != &m_model)
        return;
    auto view = std::make_unique<tItemView>();
    view->item = menu.getItem(index);
    view->widget = makeItemWidget(*view);
    // Using the same index in the shell and in m_items keeps the two in matching order.
    gtk_menu_shell_insert(GTK_MENU_SHELL(m_shell), view->widget, index);
    gtk_widget_show(view->widget);
    m_items.insert(m_items.begin() + index, std::move(view));
}

void MenuShellView::itemChanged(DETAIL::MenuModel& menu, MenuItemModel& item)
{
    if (&menu != &m_model)
        return;
    tItemView* view = find(&item);
    if (!view)
        return;
    gtk_widget_set_sensitive(view->widget, item.enabled);
    if (GTK_IS_CHECK_MENU_ITEM(view->widget)) {
        // Setting the check state can emit activate; syncing makes onActivate ignore that, so the
        // item's command does not run.
        view->syncing = true;
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(view->widget), item.checked);
        view->syncing = false;
    }
}

MenuShellView::tItemView* MenuShellView::find(MenuItemModel const* item) const
{
    for (auto const& view : m_items)
        if (view->item == item)
            return view.get();
    return nullptr;
}

void MenuShellView::validateAll()
{
    // The model hears willOpen before its items validate themselves, in item order.
    m_model.willOpen();
    for (int i = 0; i < m_model.getItemCount(); ++i)
        m_model.getItem(i)->validate();
}

void MenuShellView::onActivate(GtkMenuItem* widget, gpointer data)
{
    auto* view = static_cast<tItemView*>(data);
    if (view->syncing)
        return;
    MenuItemModel* item = view->item;
    // The check mark is set back to the model's value after activation.
    if (GTK_IS_CHECK_MENU_ITEM(widget)) {
        // The check mark follows the menu's state, not GTK's toggle.
        view->syncing = true;
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item->checked);
        view->syncing = false;
    }
    // The command may replace the menus: nothing of the view is used after.
    callGuarded([item] { item->onItemClicked(); });
}

// An exception answers FALSE, so the accelerator does not fire.
gboolean MenuShellView::onCanActivateAccel(GtkWidget*, guint, gpointer data)
{
    // The platform validates an item before its shortcut triggers it; a
    // disabled item is made insensitive, which GTK's own check then refuses.
    return callGuarded(FALSE, [data] { return gboolean(static_cast<tItemView*>(data)->item->validate()); });
}

void MenuShellView::onShow(GtkWidget*, gpointer data)
{
    callGuarded([data] { static_cast<MenuShellView*>(data)->validateAll(); });
}

} // namespace BV::UIA::GTK
