#pragma once
// One declaration of a stylesheet rule: a name, a value and the kind of the
// value as it was written.

#include "BWL/Skin/LazyPicture.h"
#include "GP/Point.h"
#include "bv/symbol.h"

#include <cstdint>
#include <string>
#include <variant>

namespace BV::UIA {
class Font;
}

namespace BV::BWL {

class Property
{
public:
    // How the value was written. The parser produces eNone to eColor; the
    // composite values assembled from several declarations (font, picture,
    // displacement) have the last three.
    enum eUnit : std::uint32_t
    {
        eNone = 0,    // a plain number
        ePixels = 1,  // "px"
        ePercent = 2, // "%"
        eBoolean = 3,
        eURL = 4,
        eString = 5,
        eColor = 6,
        eFont = 7,
        ePicture = 8,
        ePoint = 9,
    };

    // The parser makes only the first five alternatives.
    using tValue = std::variant<float, std::uint32_t, std::int32_t, bool, std::string, UIA::Font const*, GP::Point,
                                LazyPicture>;

    Property() = default;
    Property(tValue value, bv::symbol name, eUnit unit) : m_value(std::move(value)), m_name(name), m_unit(unit) {}

    tValue const& getValue() const noexcept { return m_value; }
    bv::symbol getName() const noexcept { return m_name; }
    eUnit getUnit() const noexcept { return m_unit; }

    // The value when it holds exactly T, else null.
    template<class T>
    T const* get() const noexcept
    {
        return std::get_if<T>(&m_value);
    }

    // The value as a widget reads it: an unsigned or int only from exactly
    // that type; a bool from a bool, from a plain number (not 0 is true) or
    // from the words "yes", "true", "no", "false"; for these three the word
    // "no" reads as 0 or false. A string, font or picture only from exactly
    // that type. False, with out untouched, for any other value.
    template<class T>
    bool readAs(T& out) const;
    // The word "no" as a value.
    bool isNo() const noexcept;

private:
    tValue m_value{false};
    bv::symbol m_name;
    eUnit m_unit = eNone;
};

template<>
bool Property::readAs<std::uint32_t>(std::uint32_t& out) const;
template<>
bool Property::readAs<std::int32_t>(std::int32_t& out) const;
template<>
bool Property::readAs<bool>(bool& out) const;
template<>
bool Property::readAs<std::string>(std::string& out) const;
template<>
bool Property::readAs<UIA::Font const*>(UIA::Font const*& out) const;
template<>
bool Property::readAs<LazyPicture>(LazyPicture& out) const;

} // namespace BV::BWL
