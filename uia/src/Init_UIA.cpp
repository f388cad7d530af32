/*
 * Brings up the UI library's subsystems in a fixed order and tears them all down together. init
 * stops at the first step that fails, undoes every step, and records the outcome in
 * s_bInitialized.
 */
#include "UIA/Lib.h"

#include "UIA/AsyncEventTargetImpl.h"
#include "UIA/CursorManager.h"
#include "UIA/Keys.h"
#include "UIA/Menu.h"
#include "UIA/PlatformBinding.h"
#include "UIA/Window.h"

namespace BV::UIA {

bool Lib::s_bInitialized = false;
double Lib::s_fScrollSensX = 0.33333;
double Lib::s_fScrollSensY = 0.8;
bool Lib::s_bHighResolution = true;

namespace {

// Every step's undo is harmless for a step that did not run.
void undoAll()
{
    AsyncEventTargetImpl::deInit();
    CursorManager::deInit();
    Window::globalDeinit();
    HMenu::globalDeinit();
    Keys::deInit();
}

} // namespace

bool Lib::init()
{
    DETAIL::PlatformBinding* binding = DETAIL::getPlatformBinding();
    Keys::LayoutTranslator translator;
    // Without a platform binding the translator stays empty, so Keys gets no layout characters.
    if (binding)
        translator = [binding](unsigned vk) { return binding->translateVirtualKey(vk); };
    bool const ok = Keys::init(translator) && HMenu::globalInit() && Window::globalInit() &&
                    CursorManager::init() && AsyncEventTargetImpl::init(false);
    if (!ok)
        undoAll();
    s_bInitialized = ok;
    return ok;
}

void Lib::deInit()
{
    undoAll();
    s_bInitialized = false;
}

} // namespace BV::UIA
