/*
 * Runs a module's lifecycle. The first module constructed becomes the current one. create sets the
 * locale and calls init. attachApplication binds one application, which destroyApplication (also
 * run by the destructor) de-initialises and deletes. AppModuleStartup drives create and deInit of
 * the current module.
 */
#include "UIA/AppModule.h"

#include "GP/Assertion.h"
#include "GP/Bundle.h"
#include "GP/GetTextLoader.h"
#include "GP/Lib.h"
#include "UIA/IApplication.h"
#include "UIA/ResourceFacade.h"

#include <string_view>

#ifndef QDQ7_VERSION_TEXT
#define QDQ7_VERSION_TEXT ""
#endif

namespace BV::UIA {

// Set by the first AppModule constructed; later modules never replace it while it lives.
AppModule* g_current = nullptr;

AppModule::AppModule()
{
    if (!g_current)
        g_current = this;
}

AppModule::~AppModule()
{
    destroyApplication();
    if (g_current == this)
        g_current = nullptr;
}

std::string AppModule::getLocale(bool useRegistry) const
{
    return useRegistry ? getLocaleInRegistry() : std::string();
}

AppModule* AppModule::getCurrentModule() noexcept
{
    return g_current;
}

bool AppModule::create()
{
    bool const useRegistry = initRegistry();
    // The preferred language is used only when a main bundle exists; otherwise the library's
    // default locale applies.
    if (GP::Bundle::main()) {
        std::string const locale = getLocale(useRegistry);
        GP::Lib::initLocale(locale.c_str());
    } else {
        GP::Lib::initLocale(nullptr);
    }
    GP::Assertion::setSilent(false);
    m_initialised = init();
    return m_initialised;
}

bool AppModule::attachApplication(IApplication* app)
{
    // A second attach fails and keeps the first application; a null app leaves the slot empty.
    if (m_application)
        return false;
    m_application = app;
    if (!app)
        return false;
    app->setModuleOwner(this);
    if (app->init())
        return true;
    // After a failed init the application stays attached, so destroyApplication later deletes it.
    app->deInit(false);
    return false;
}

void AppModule::destroyApplication()
{
    if (!m_application)
        return;
    IApplication* app = m_application;
    // The application learns whether the module's own init succeeded.
    app->deInit(m_initialised);
    app->setModuleOwner(nullptr);
    m_application = nullptr;
    delete app;
}

std::string AppModule::getLocaleInRegistry()
{
    return GP::GetTextLoader::getPreferredLanguage();
}

bool DETAIL::takeVersionText(char const* text, std::string& out)
{
    // A missing or empty text appends the placeholder and keeps what out held; otherwise out
    // becomes the text before the first comma, e.g. "1.2.3,45" gives "1.2.3".
    if (!text || !*text) {
        out += "?.??.???";
        return false;
    }
    std::string_view v(text);
    out.assign(v.substr(0, v.find(',')));
    return true;
}

bool AppModule::getVersionInfo(std::string& out)
{
    return DETAIL::takeVersionText(QDQ7_VERSION_TEXT, out);
}

bool DETAIL::AppModuleStartup::init()
{
    return g_current ? g_current->create() : false;
}

void DETAIL::AppModuleStartup::deInit()
{
    if (!g_current)
        return;
    g_current->deInit(g_current->isInitialised());
    // The run-time resource table is emptied after the module's deInit.
    ResourceFacade::clearResourceMap();
}

} // namespace BV::UIA
