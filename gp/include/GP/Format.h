#pragma once
// Text formatting.
//
// Positional "%1%" formatting (and printf-style "%d", "%s", "%02x" ...):
//     GP::DETAIL::BasicFormat("Version %1%.%2%", major, minor)
//     GP::DETAIL::FormatApply<char>::apply(preparedFormat, args...)
// A malformed format or a wrong number of arguments throws boost.format's
// exceptions (boost::io::format_error and derived).
//
// "{0}"-style formatting (messages of the toolkit and the foundation):
//     GP::formatBraces("cannot open {0}: {1}", path, reason)
// with a format text chosen at run time; throws fmt::format_error when it is
// malformed. Compile-time format texts use fmt::format directly.

#include "GP/CharSequence.h"
#include "GP/Point.h"
#include "GP/Rect.h"

#include <boost/format.hpp>
#include <fmt/format.h>
#include <string>
#include <string_view>
#include <utility>

namespace BV::GP {

namespace DETAIL {

template<class CharT>
struct FormatApply
{
    // Feeds the arguments in order to the prepared format and returns the text.
    template<class... Args>
    static std::basic_string<CharT> apply(boost::basic_format<CharT>& format, Args&&... args)
    {
        (format % ... % std::forward<Args>(args));
        return format.str();
    }
    template<class... Args>
    static std::basic_string<CharT> apply(boost::basic_format<CharT>&& format, Args&&... args)
    {
        return apply(format, std::forward<Args>(args)...);
    }
};

template<class... Args>
std::string BasicFormat(char const* format, Args&&... args)
{
    boost::format f(format);
    return FormatApply<char>::apply(f, std::forward<Args>(args)...);
}

} // namespace DETAIL

template<class... Args>
std::string formatBraces(std::string_view format, Args const&... args)
{
    return fmt::vformat(format, fmt::make_format_args(args...));
}

} // namespace BV::GP

template<>
struct fmt::formatter<BV::GP::CharSequence<char>> : fmt::formatter<std::string_view>
{
    template<class Ctx>
    auto format(BV::GP::CharSequence<char> const& s, Ctx& ctx) const
    {
        return fmt::formatter<std::string_view>::format(s.view(), ctx);
    }
};

template<>
struct fmt::formatter<BV::GP::Point> : fmt::formatter<std::string_view>
{
    template<class Ctx>
    auto format(BV::GP::Point const& p, Ctx& ctx) const
    {
        return fmt::format_to(ctx.out(), "({}, {})", p.x, p.y);
    }
};

template<>
struct fmt::formatter<BV::GP::Rect> : fmt::formatter<std::string_view>
{
    template<class Ctx>
    auto format(BV::GP::Rect const& r, Ctx& ctx) const
    {
        return fmt::format_to(ctx.out(), "[{}, {}, {}, {})", r.left, r.top, r.right, r.bottom);
    }
};
