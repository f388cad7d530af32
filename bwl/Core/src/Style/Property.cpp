/*
 * Converts a stored property value to a requested type through readAs specialisations. Each
 * returns false and leaves out untouched when the stored value doesn't fit. The integer types
 * accept the word no as zero. bool also accepts unitless integers and a few words. Strings, fonts
 * and pictures must be stored as exactly that type.
 */
#include "BWL/Style/Property.h"

namespace BV::BWL {

// True only for a string stored with the eString unit whose text is exactly "no"; the same text
// under another unit doesn't count.
bool Property::isNo() const noexcept
{
    auto const* text = get<std::string>();
    return text && m_unit == eString && *text == "no";
}

namespace {

template<class T>
bool readExactly(Property const& p, T& out)
{
    if (T const* value = p.get<T>()) {
        out = *value;
        return true;
    }
    return false;
}

// The word no reads as 0 before any type check; otherwise the stored value must already have type
// T, so an int32 value is not read through readAs<std::uint32_t>.
template<class T>
bool readNumber(Property const& p, T& out)
{
    if (p.isNo()) {
        out = 0;
        return true;
    }
    return readExactly(p, out);
}

} // namespace

template<>
bool Property::readAs<std::uint32_t>(std::uint32_t& out) const
{
    return readNumber(*this, out);
}

template<>
bool Property::readAs<std::int32_t>(std::int32_t& out) const
{
    return readNumber(*this, out);
}

template<>
bool Property::readAs<bool>(bool& out) const
{
    if (auto const* b = get<bool>()) {
        out = *b;
        return true;
    }
    // Integers count as truth values only without a unit, so 5 px is not read as true; 0 gives
    // false, any other number true.
    if (m_unit == eNone) {
        if (auto const* i = get<std::int32_t>()) {
            out = *i != 0;
            return true;
        }
        if (auto const* u = get<std::uint32_t>()) {
            out = *u != 0;
            return true;
        }
    }
    // Words match in exact case, so "Yes" or "TRUE" make the read fail.
    if (auto const* text = get<std::string>(); text && m_unit == eString) {
        if (*text == "yes" || *text == "true") {
            out = true;
            return true;
        }
        if (*text == "no" || *text == "false") {
            out = false;
            return true;
        }
    }
    return false;
}

template<>
bool Property::readAs<std::string>(std::string& out) const
{
    return readExactly(*this, out);
}

template<>
bool Property::readAs<UIA::Font const*>(UIA::Font const*& out) const
{
    return readExactly(*this, out);
}

template<>
bool Property::readAs<LazyPicture>(LazyPicture& out) const
{
    return readExactly(*this, out);
}

} // namespace BV::BWL
