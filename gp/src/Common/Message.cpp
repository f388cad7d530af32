/*
 * Shows a message with a set of buttons and answers the button chosen. show first hands the call
 * to a settable functor, if one is set. Otherwise it builds a tAlert (title, filtered text,
 * buttons translated through the library's text domain, default button, style). That alert goes to
 * the native alert function if one is set; if not, the title and text are printed to standard
 * error and the default button is answered. The native alert pointer is atomic, so it can be set
 * from a different thread than the one showing the message.
 */
#include "GP/Message.h"

#include "GP/Application.h"
#include "GP/GetTextDomain.h"
#include "GP/StringUtil.h"

#include <atomic>
#include <cstdio>

namespace BV::GP {

Message::ShowFunctor Message::s_showMessageFunctor;

namespace {

std::atomic<Message::NativeAlert> s_nativeAlert{nullptr};

// The English button words; the addresses are the keys of the library's
// text domain.
char const* const kWordOK = "OK";
char const* const kWordCancel = "Cancel";
char const* const kWordYes = "Yes";
char const* const kWordNo = "No";
char const* const kWordAbort = "Abort";
char const* const kWordRetry = "Retry";
char const* const kWordIgnore = "Ignore";

struct tButtonDef
{
    char const* const* word;
    Message::eButton button;
};

} // namespace

Message::eAlertStyle Message::styleForIcon(eIcon icon) noexcept
{
    switch (icon) {
    case eIconCritical:
        return eAlertCritical;
    case eIconNone:
    case eIconInformation:
    case eIconQuestion:
        return eAlertInformational;
    default:
        // Covers eIconWarning and any other value.
        return eAlertWarning; // the platform's default style
    }
}

bool Message::buildAlert(tAlert& alert, CharSequence<char> const& text, eType type, eButton defaultButton,
                         eIcon icon, char const* title)
{
    static tButtonDef const kOK[] = {{&kWordOK, eButtonOK}};
    static tButtonDef const kOKCancel[] = {{&kWordOK, eButtonOK}, {&kWordCancel, eButtonCancel}};
    static tButtonDef const kYesNo[] = {{&kWordYes, eButtonYes}, {&kWordNo, eButtonNo}};
    static tButtonDef const kYesNoCancel[] = {
        {&kWordYes, eButtonYes}, {&kWordNo, eButtonNo}, {&kWordCancel, eButtonCancel}};
    static tButtonDef const kRetryCancel[] = {{&kWordRetry, eButtonRetry}, {&kWordCancel, eButtonCancel}};
    static tButtonDef const kAbortRetryIgnore[] = {
        {&kWordAbort, eButtonAbort}, {&kWordRetry, eButtonRetry}, {&kWordIgnore, eButtonIgnore}};
    struct tTable
    {
        tButtonDef const* defs;
        std::size_t count;
    };
    // kTables[type] relies on the order of these entries matching the values of eType.
    static tTable const kTables[] = {{kOK, 1},          {kOKCancel, 2},    {kYesNo, 2},
                                     {kYesNoCancel, 3}, {kRetryCancel, 2}, {kAbortRetryIgnore, 3}};
    // An out-of-range type builds nothing; show then answers the caller's default button.
    if (type < eTypeOK || type > eTypeAbortRetryIgnore)
        return false;

    // Reset so that a reused tAlert keeps no buttons from before.
    alert = tAlert();
    // Invalid UTF-8 is dropped from what the alert shows.
    alert.title = StringUtil::fromUTF_filter(std::string(title ? title : Application::s_pAppName));
    alert.text = StringUtil::fromUTF_filter(text.str());
    auto& domain = GetLibraryTextDomain();
    tTable const& table = kTables[type];
    for (std::size_t i = 0; i < table.count; ++i) {
        alert.buttons.emplace_back(domain.get(*table.defs[i].word), table.defs[i].button);
        // The default button counts only if it is one of this type's buttons; eButtonNo with
        // OK/Cancel leaves tAlert's own default.
        if (defaultButton != eButtonNone && table.defs[i].button == defaultButton)
            alert.defaultButton = defaultButton;
    }
    // Keeps the caller's value even when it is not one of the buttons; it is the answer of the
    // standard error path.
    alert.defaultArgument = defaultButton;
    alert.style = styleForIcon(icon);
    return true;
}

Message::eButton Message::show(CharSequence<char> const& text, eType type, eButton defaultButton, eIcon icon,
                               char const* title)
{
    // The functor receives the raw arguments, with no filtering or translation.
    if (s_showMessageFunctor)
        return s_showMessageFunctor(text, type, defaultButton, icon, title);
    tAlert alert;
    if (!buildAlert(alert, text, type, defaultButton, icon, title))
        return defaultButton;
    if (NativeAlert native = s_nativeAlert.load())
        return native(alert);
    return showOnStandardError(alert);
}

void Message::setNativeAlert(NativeAlert alert) noexcept
{
    s_nativeAlert.store(alert);
}

Message::NativeAlert Message::getNativeAlert() noexcept
{
    return s_nativeAlert.load();
}

Message::eButton Message::showOnStandardError(tAlert const& alert)
{
    std::fprintf(stderr, "%s\n%s\n", alert.title.c_str(), alert.text.c_str());
    std::fflush(stderr);
    // Nothing is read from the user; the default is the answer.
    return alert.defaultArgument;
}

} // namespace BV::GP
