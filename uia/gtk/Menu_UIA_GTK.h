#pragma once
// Menus shown as GTK widgets: a view per menu (GtkMenuBar or GtkMenu) that
// follows the menu's items, with mnemonics, check marks, accelerators and
// validation before a menu opens or an accelerator fires.

#include "UIA/MenuModel.h"

#include <gtk/gtk.h>

#include <memory>
#include <vector>

namespace BV::UIA::GTK {

// The GDK key and modifiers of a key equivalent; false when it has none.
bool keyEquivalentToGdk(DETAIL::KeyEquivalent const& key, guint& keyval, GdkModifierType& modifiers);

class MenuShellView : public DETAIL::MenuObserver
{
public:
    // bar: a GtkMenuBar, else a GtkMenu. Accelerators go into the group.
    MenuShellView(DETAIL::MenuModel& model, bool bar, GtkAccelGroup* accelGroup);
    ~MenuShellView() override;
    MenuShellView(MenuShellView const&) = delete;
    MenuShellView& operator=(MenuShellView const&) = delete;

    GtkWidget* getWidget() const noexcept { return m_shell; }

    void itemInserted(DETAIL::MenuModel& menu, int index) override;
    void itemChanged(DETAIL::MenuModel& menu, DETAIL::MenuItemModel& item) override;

    // Validation of every item before the menu shows.
    void validateAll();

private:
    struct tItemView
    {
        DETAIL::MenuItemModel* item = nullptr;
        GtkWidget* widget = nullptr;
        std::unique_ptr<MenuShellView> sub;
        bool syncing = false;
    };
    GtkWidget* makeItemWidget(tItemView& view);
    static void onActivate(GtkMenuItem* widget, gpointer data);
    static gboolean onCanActivateAccel(GtkWidget* widget, guint signal, gpointer data);
    static void onShow(GtkWidget* widget, gpointer data);
    tItemView* find(DETAIL::MenuItemModel const* item) const;

    DETAIL::MenuModel& m_model;
    GtkWidget* m_shell;
    GtkAccelGroup* m_accelGroup;
    std::vector<std::unique_ptr<tItemView>> m_items;
};

} // namespace BV::UIA::GTK
