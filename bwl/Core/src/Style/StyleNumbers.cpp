// The numeric parsers of boost.spirit.qi, which define the number syntax of
// the stylesheet language (overflow, signs, "nan" and "inf" included).
#include "StyleNumbers.h"

#include <boost/spirit/include/qi_numeric.hpp>
#include <boost/spirit/include/qi_parse.hpp>

namespace BV::BWL::StyleNumbers {

namespace qi = boost::spirit::qi;

namespace {

template<class Parser, class T>
bool read(char const*& p, char const* end, Parser const& parser, T& value)
{
    char const* i = p;
    T result{};
    if (!qi::parse(i, end, parser, result))
        return false;
    p = i;
    value = result;
    return true;
}

} // namespace

bool readSigned(char const*& p, char const* end, std::int32_t& value)
{
    return read(p, end, qi::int_parser<std::int32_t>(), value);
}

bool readUnsigned(char const*& p, char const* end, std::uint32_t& value)
{
    return read(p, end, qi::uint_parser<std::uint32_t>(), value);
}

bool readHex(char const*& p, char const* end, std::uint32_t& value)
{
    return read(p, end, qi::uint_parser<std::uint32_t, 16>(), value);
}

bool readReal(char const*& p, char const* end, float& value)
{
    return read(p, end, qi::float_, value);
}

} // namespace BV::BWL::StyleNumbers
