// Stylesheet texts and the rules, constants and error messages they produce.
// Rules are compared as text, one line per rule:
//   <line>: <selector>, ... { <name>: <type> <value> <kind>; ... }
// A selector is written with its ancestors, "::" for a direct parent, and
// "@<line>" when its line differs from the rule's.

#include "BWL/Style/StyleParser2.h"

#include "BWL/Skin/ManagerContainer.h"
#include "BWL/Style/StyleSheetErrorsLogSource.h"
#include "GP/Bundle.h"
#include "GP/MemoryStream.h"
#include "GP/Stream.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <fmt/format.h>
#include <fstream>
#include <string>
#include <vector>

namespace BV::BWL {
namespace {

// Maps a Property unit to the word used in the expected rule texts. The unit's numeric value picks
// the name, so unit 1 prints "px" and unit 9 prints "point". Any value past the end of the table
// prints "?", which makes an unexpected unit show up in a failing comparison.
std::string unitText(Property::eUnit unit)
{
    static char const* const kNames[] = {"none", "px", "%", "boolean", "url", "string", "colour", "font", "picture",
                                         "point"};
    return unit < std::size(kNames) ? kNames[unit] : "?";
}

// Writes a value as "<type> <value> <unit>". The alternative the variant holds decides the type
// word. For example, float 1.5 with unit px gives "float 1.5 px", and uint 0xFF202020 with the
// colour unit gives "uint 0xFF202020 colour".
std::string valueText(Property::tValue const& value, Property::eUnit unit)
{
    std::string text;
    // get_if gives null unless the variant holds exactly that alternative, so at most one branch
    // runs. A held type not listed here prints "other".
    if (auto const* f = std::get_if<float>(&value))
        text = fmt::format("float {}", *f);
    else if (auto const* u = std::get_if<std::uint32_t>(&value))
        text = fmt::format("uint 0x{:08X}", *u);
    else if (auto const* i = std::get_if<std::int32_t>(&value))
        text = fmt::format("int {}", *i);
    else if (auto const* b = std::get_if<bool>(&value))
        text = *b ? "bool true" : "bool false";
    else if (auto const* s = std::get_if<std::string>(&value))
        text = "string " + *s;
    else
        text = "other";
    // The unit word is always appended, even "none", so every declaration in the expected texts
    // ends with one.
    return text + " " + unitText(unit);
}

// Renders each condition as "[name<op>value]". One name may carry several rules, each with its own
// value, and every rule gets its own bracket.
std::string attributesText(AttibuteSelector const& attributes)
{
    // Indexed by the condition's rule value. The first two entries print "?", which is how the
    // error table shows an attribute parsed without an operator ("[x?]") or without a name
    // ("[?]").
    static char const* const kOperators[] = {"?", "?", "=", "^=", "$=", "*=", "!="};
    // Symbols are ordered by address: sort by name for a stable text.
    std::vector<std::string> conditions;
    // Conditions are gathered into a vector first, so the sort below can order them across all
    // names at once.
    for (auto const& [name, rules] : attributes.getConditions()) {
        for (auto const& [rule, value] : rules)
            conditions.push_back("[" + name.string() + kOperators[rule] + value + "]");
    }
    // After sorting, expected texts list conditions alphabetically rather than in source order.
    // For example, "[a=x][b^=y][c$=z]" reads the same however the parser stored them.
    std::sort(conditions.begin(), conditions.end());
    std::string text;
    for (auto const& c : conditions)
        text += c;
    return text;
}

// Prints the type, then ".class", then "#id". An empty type prints "*". An id written before a
// class in the source would therefore still print after it.
std::string classText(ClassSelector const& c)
{
    std::string text = c.getType().empty() ? "*" : c.getType().string();
    if (!c.getClass().empty())
        text += "." + c.getClass().string();
    if (!c.getId().empty())
        text += "#" + c.getId().string();
    return text;
}

// Builds ancestors, then the selector's own type and attributes, then its states. Last comes
// "@line", added only when the selector's line differs from ruleLine, the line of the rule that
// holds it.
std::string selectorText(Selector const& selector, int ruleLine)
{
    std::string text;
    auto const& parents = selector.getParents();
    // The walk runs in reverse, so the outermost ancestor comes out leftmost, and source "A B::C"
    // prints as "A B :: C". The expected texts thus show the parser storing the nearest ancestor
    // first. A direct parent is followed by " :: ", any other ancestor by a space.
    for (auto parent = parents.rbegin(); parent != parents.rend(); ++parent)
        text += classText(parent->m_class) + attributesText(parent->m_attributes) +
                (parent->m_direct ? " :: " : " ");
    // The widget's own part comes after all ancestors. Ancestors carry no states in this text,
    // which is why "A:down B" prints as "A B".
    text += classText(selector.getClassSelector()) + attributesText(selector.getAttributeSelector());
    // Indexed by the eState value. States print in this table's order, not the source order, so
    // "Button:over:!enabled" comes out as "Button:!enabled:...:over".
    static char const* const kStates[] = {"enabled", "selected", "down", "over", "focus", "input", "dormant"};
    for (int s = 0; s < int(StateSelector::eStateCount); ++s) {
        auto const condition = selector.getStateSelector().get(StateSelector::eState(s));
        // eAny means the state is not tested and prints nothing. eFalse prints ":!" and any other
        // condition prints ":".
        if (condition != StateSelector::eAny)
            text += std::string(condition == StateSelector::eFalse ? ":!" : ":") + kStates[s];
    }
    if (selector.getLine() != ruleLine)
        text += "@" + std::to_string(selector.getLine());
    return text;
}

// One text line per rule: its line, its selectors, then its properties. The first selector follows
// a single space and later ones follow ", ". No rules gives the empty string, which cases expect
// when nothing survives the errors.
std::string rulesText(std::vector<StyleParser2::tRule> const& rules)
{
    std::string text;
    for (auto const& rule : rules) {
        // The line may be 0, as in the case where a rule starts on the same line as the previous
        // one.
        text += std::to_string(rule.line) + ":";
        for (std::size_t i = 0; i < rule.selectors.size(); ++i)
            text += (i ? ", " : " ") + selectorText(rule.selectors[i], rule.line);
        text += " {";
        for (Property const& p : rule.properties)
            text += " " + p.getName().string() + ": " + valueText(p.getValue(), p.getUnit()) + ";";
        text += " }\n";
    }
    return text;
}

// "<file>:<line>: <message>" per error, in order.
std::vector<std::string> errorLines(StyleParser2::tErrorMap const& errors)
{
    std::vector<std::string> lines;
    for (auto const& [file, byLine] : errors) {
        for (auto const& [line, message] : byLine)
            lines.push_back(fmt::format("{}:{}: {}", file, line, message));
    }
    return lines;
}

// One parser run. "what" names the case, "text" is the stylesheet, "rules" is the expected
// rulesText, and "errors" is the expected errorLines without the file prefix.
struct tCase
{
    char const* what;
    std::string text;
    std::string rules;
    std::vector<std::string> errors = {}; // messages of "(StyleParser2::processString)", with their lines

    // gtest finds this overload for parameter values, so a failing case is reported by its
    // description instead of by the struct's raw bytes.
    friend void PrintTo(tCase const& c, std::ostream* os) { *os << c.what; }
};

// The file name under which processString files its errors. The table test puts it and ":" in
// front of every expected error.
std::string const kString = StyleParser2::kStringName;

// Shared by the Valid and Errors tables below. Each instantiation runs RulesAndErrors once per
// case.
class StyleParser2Table : public ::testing::TestWithParam<tCase>
{};

// Every case uses a fresh parser, so constants and errors from one case never reach another.
TEST_P(StyleParser2Table, RulesAndErrors)
{
    tCase const& c = GetParam();
    StyleParser2 parser;
    // processString is expected to return true even in the error table. Syntax errors are recorded
    // in getErrors, not signalled through the return value.
    EXPECT_TRUE(parser.processString(c.text));
    EXPECT_EQ(rulesText(parser.getRules()), c.rules);
    std::vector<std::string> expectedErrors;
    for (auto const& e : c.errors)
        expectedErrors.push_back(kString + ":" + e);
    EXPECT_EQ(errorLines(parser.getErrors()), expectedErrors);
}

// The default stylesheet of the toolkit.
std::string const kDefaultSheet =
    " * { background-color:rgb(192, 192, 192); background-border-color:rgb(128, 128, 128);  "
    "foreground-color:rgb(0, 0, 0); } \n*:down { background-color:rgb(176, 176, 176); }              "
    "             \n*:over { background-color:rgb(208, 208, 208); }                           \nBar { "
    "background-color:rgb(32, 32, 32); /*margin:2; spacing:2;*/ }        \n";

// Cases whose texts parse, though some still record errors. Colours pack alpha in the top byte:
// rgba(10, 20, 30, 128) gives 0x80, 0x0A, 0x14, 0x1E. A component above 255 keeps its low byte, so
// 300 becomes 0x2C. The integer 4294967296 does not fit in 32 bits and becomes a float; fmt prints
// it as 4294967300, the shortest digits that read back to that float.
tCase const kValid[] = {
    {"a comment is white space", "Bar { background-color:rgb(32, 32, 32); /*margin:2; spacing:2;*/ }",
     "1: Bar { background-color: uint 0xFF202020 colour; }\n"},
    {"the default stylesheet", kDefaultSheet,
     "1: * { background-color: uint 0xFFC0C0C0 colour; background-border-color: uint 0xFF808080 colour; "
     "foreground-color: uint 0xFF000000 colour; }\n"
     "2: *:down { background-color: uint 0xFFB0B0B0 colour; }\n"
     "3: *:over { background-color: uint 0xFFD0D0D0 colour; }\n"
     "4: Bar { background-color: uint 0xFF202020 colour; }\n"},
    {"numbers and units", "X { a: 12.0; b: 12; c: 12 px ; d: 50%; e: -3px; f: 1.5px; g: .5; h: 1e3px; i: +7 }",
     "1: X { a: float 12 none; b: int 12 none; c: int 12 px; d: int 50 %; e: int -3 px; f: float 1.5 px; "
     "g: float 0.5 none; h: float 1000 px; i: int 7 none; }\n"},
    {"an integer too large for 32 bits is a real number", "X { a: 4294967296; }",
     "1: X { a: float 4294967300 none; }\n"},
    {"colours", "X { a: #C0C0C0; b: #fff; c: rgba(10, 20, 30, 128); d: RGB (1 ,2, 3 ); e: rgb(256, 511, 0); }",
     "1: X { a: uint 0xFFC0C0C0 colour; b: uint 0xFF000FFF colour; c: uint 0x800A141E colour; "
     "d: uint 0xFF010203 colour; e: uint 0xFF00FF00 colour; }\n"},
    {"colour component counts", "X { a: rgb(1,2); b: rgba(1, 2, 3); c: rgb(300, 2, 3); }",
     "1: X { a: uint 0x00000000 colour; b: uint 0x00000000 colour; c: uint 0xFF2C0203 colour; }\n",
     {"1: PARSER ERROR at line 1: invalid color declaration", "1: PARSER ERROR at line 1: invalid color declaration"}},
    {"words, booleans and urls",
     "X { a: true; b: false; c: left; d: url(\"pic.png\"); e: URL ( 'x y.png' ); f: no; g: Helvetica-Bold }",
     "1: X { a: bool true boolean; b: bool false boolean; c: string left string; d: string pic.png url; "
     "e: string x y.png url; f: string no string; g: string Helvetica-Bold string; }\n"},
    {"type, class, id and template", "Button.Ok#save, *.Name, TextPanel<Label>, TextPanel< Label >, _x-1 { v: 1; }",
     "1: Button.Ok#save, *.Name, TextPanel<Label>, TextPanel<Label>, _x-1 { v: int 1 none; }\n"},
    {"relations", "A::B, A :: B, A B, A , B, A B::C, A::B C, A\tB { v: 1; }",
     "1: A :: B, A :: B, A B, A, B, A B :: C, A :: B C, A B { v: int 1 none; }\n"},
    {"states", "*:down, *:!focus, Button:over:!enabled:input:dormant:selected, A:down B, *:hover { v: 1; }",
     "1: *:down, *:!focus, Button:!enabled:selected:over:input:dormant, A B, * { v: int 1 none; }\n"},
    {"attribute conditions", "*[getStyle=Panel], A[a=x][b^=y][c$=z][d*=w][e!=v], A[ a=x ][a=y], B[k=v] C[m=n] { v: 1; }",
     "1: *[getStyle=Panel], A[a=x][b^=y][c$=z][d*=w][e!=v], A[a=y], B[k=v] C[m=n] { v: int 1 none; }\n"},
    {"constants", "@define $w 10;\n@define $c #FF0000 ;\n@define  $u url('u.png');X { width: $w; c: $c; u: $u; }",
     "3: X { width: int 10 none; c: uint 0xFFFF0000 colour; u: string u.png url; }\n"},
    {"a constant is visible only after its definition", "X { a: $w; }\n@define $w 10;\nY { a: $w; }",
     "1: X { a: bool false none; }\n3: Y { a: int 10 none; }\n",
     {"1: PARSER ERROR at line 1: use of undefined constant w"}},
    {"the first definition of a constant wins", "@define $a 1;\n@define $a 2;\nX { v: $a; }",
     "3: X { v: int 1 none; }\n", {"2: PARSER ERROR at line 2: constant already defined"}},
    {"comments and blank lines", "// head\n\nA /* c */ { x: 1; } // tail\n/* two\nlines */\nB{y:2;}\n",
     "3: A { x: int 1 none; }\n6: B { y: int 2 none; }\n"},
    {"a rule on the line of the previous one starts at line 0", "A{x:1}B{y:2}\nC{z:3}",
     "1: A { x: int 1 none; }\n0: B { y: int 2 none; }\n2: C { z: int 3 none; }\n"},
    {"a rule without declarations is not kept", "A { }\nB { ; }\nC { v: 1; }", "3: C { v: int 1 none; }\n"},
    {"line breaks of every kind", "A{x:1}\r\nB{y:2}\rC{z:3}\nD{w:4}", "1: A { x: int 1 none; }\n2: B { y: int 2 none; }\n"
     "3: C { z: int 3 none; }\n4: D { w: int 4 none; }\n"},
    {"bytes above 127 in comments and strings", "/* \xC3\xA9 */ A { x: url(\"\xC3\xBC.png\"); } // \xFF\n",
     "1: A { x: string \xC3\xBC.png url; }\n"},
};
// The Valid prefix plus a case index names each run; PrintTo adds the case's description in
// failure messages.
INSTANTIATE_TEST_SUITE_P(Valid, StyleParser2Table, ::testing::ValuesIn(kValid));

// Texts with syntax errors, and what the parser keeps after recovering. A declaration whose value
// fails keeps its name, printed with "bool false none". A rule with a bad value can swallow the
// next rule, so "A { x: 1 2; }" followed by "B { y: 3; }" becomes the single rule "A, B" holding
// both properties.
tCase const kErrors[] = {
    {"a space before a state leaves a simple selector without a type", "* :down { x: 1; }\nB { y: 2; }",
     "1: *, B { y: int 2 none; }\n", {"1: PARSER ERROR at line 1: Expecting selector relation operator or {"}},
    {"an error in a declaration keeps the declarations before it and the broken name",
     "A {\n  a: 1;\n  b: url(x);\n  c: 2;\n}\nB { d: 4; }",
     "1: A { a: int 1 none; b: bool false none; }\n6: B { d: int 4 none; }\n",
     {"3: PARSER ERROR at line 3: Expecting string"}},
    {"a declaration without a value", "A { a: ; b: 2; }\nB { c: 1; }",
     "1: A { a: bool false none; }\n2: B { c: int 1 none; }\n", {"1: PARSER ERROR at line 1: Expecting sequence"}},
    {"a declaration without a colon", "A { a 1; }", "1: A { a: bool false none; }\n",
     {"1: PARSER ERROR at line 1: Expecting :"}},
    {"an error in a selector skips to the next line", "A.1 { x: 1; }\nB { y: 2; }\nC { z: 3; }",
     "3: C { z: int 3 none; }\n",
     {"1: PARSER ERROR at line 1: Expecting Identifier",
      "2: PARSER ERROR at line 2: Expecting selector relation operator or {"}},
    {"a broken selector leaves nothing behind", "A.b#1 {\n}\nC { z: 3; }", "3: C { z: int 3 none; }\n",
     {"1: PARSER ERROR at line 1: Expecting Identifier",
      "2: PARSER ERROR at line 2: Expecting selector relation operator or {"}},
    {"a broken rule continues into the next one", "A { x: 1 2; }\nB { y: 3; }",
     "1: A, B { x: float 1 none; y: int 3 none; }\n", {"1: PARSER ERROR at line 1: Expecting } or ;"}},
    {"a bad template argument", "A<1> { x: 1; }\nB { y: 2; }", "",
     {"1: PARSER ERROR at line 1: Expecting Identifier",
      "2: PARSER ERROR at line 2: Expecting selector relation operator or {"}},
    {"an attribute without a value", "A[x=1] { y: 2; }", "1: A[x=] { y: int 2 none; }\n",
     {"1: PARSER ERROR at line 1: Expecting Identifier"}},
    {"an attribute without an operator", "A[x] { y: 2; }", "1: A[x?] { y: int 2 none; }\n",
     {"1: PARSER ERROR at line 1: Expecting unnamed-rule"}},
    {"an attribute without a name", "A[=x] { y: 2; }", "1: A[?] { y: int 2 none; }\n",
     {"1: PARSER ERROR at line 1: Expecting attribute declaration"}},
    {"an unclosed attribute", "A[x=y { y: 2; }\nB] { z: 3; }", "2: A[x=y] { z: int 3 none; }\n",
     {"1: PARSER ERROR at line 1: Expecting ]"}},
    {"a define without a constant name", "@define x 1;\nA { y: 2; }", "2: A { y: int 2 none; }\n",
     {"1: PARSER ERROR at line 1: Expecting unnamed-rule"}},
    {"a define without white space or value", "@define$a 1;\n@define $b;\nA { y: 2; }", "3: A { y: int 2 none; }\n",
     {"1: PARSER ERROR at line 1: Expecting WS", "2: PARSER ERROR at line 2: Expecting WS"}},
    {"a constant with an empty name", "A { y: $; }", "1: A { y: bool false none; }\n",
     {"1: PARSER ERROR at line 1: Expecting Identifier"}},
    {"a define without a semicolon", "@define $a 1\nA { y: $a; }", "",
     {"2: PARSER ERROR at line 2: Expecting ;"}},
    {"a colour component that is no number", "X { e: rgb(1, 2, -3); }", "1: X { e: bool false none; }\n",
     {"1: PARSER ERROR at line 1: invalid color declaration", "1: PARSER ERROR at line 1: Expecting )"}},
    {"an import without url", "@import foo;\nA { y: 2; }", "2: A { y: int 2 none; }\n",
     {"1: PARSER ERROR at line 1: Expecting URL"}},
    {"text that is no statement", "123 { }\nA { y: 2; }\n}", "2: A { y: int 2 none; }\n",
     {"1: PARSER ERROR at line 1: Expecting statement, whitespace or eoi",
      "3: PARSER ERROR at line 3: Expecting statement, whitespace or eoi"}},
    {"a non-ASCII type name", "\xC3\x84 { x: 1; }\nB { y: 2; }", "2: B { y: int 2 none; }\n",
     {"1: PARSER ERROR at line 1: Expecting statement, whitespace or eoi"}},
    {"an unterminated string", "A { x: url(\"abc); }", "",
     {"1: PARSER ERROR at line 1: Expecting \"", "1: PARSER ERROR at line 1: Expecting } or ;"}},
    {"an unterminated url", "A { x: url('abc' ; }\nB { y: 1; }", "1: A { x: bool false none; }\n2: B { y: int 1 none; }\n",
     {"1: PARSER ERROR at line 1: Expecting )"}},
    {"a word that begins like a keyword", "A { x: urgent; y: url; }", "1: A { x: string urgent string; y: bool false none; }\n",
     {"1: PARSER ERROR at line 1: Expecting ("}},
    {"a hexadecimal colour too large or empty", "A { x: #123456789; }\nB { y: #; }",
     "1: A { x: bool false none; }\n2: B { y: bool false none; }\n",
     {"1: PARSER ERROR at line 1: Expecting unsigned-integer", "2: PARSER ERROR at line 2: Expecting unsigned-integer"}},
    {"an unterminated comment counts its lines on every attempt", "A { x: 1; }\n/* never closed\n\n",
     "1: A { x: int 1 none; }\n", {"6: PARSER ERROR at line 6: Expecting statement, whitespace or eoi"}},
    {"an unclosed rule at the end", "A { x: 1;", "", {"1: PARSER ERROR at line 1: Expecting } or ;"}},
    {"recovery skips braces inside comments", "A { x: url(1) /* } */ ; }\nB { y: 2; }",
     "1: A { x: bool false none; }\n2: B { y: int 2 none; }\n", {"1: PARSER ERROR at line 1: Expecting string"}},
    {"a line break looked at before a brace counts twice", "A\n{ x: 1; }\nB { y: 2; }",
     "3: A { x: int 1 none; }\n4: B { y: int 2 none; }\n"},
};
// Registers the error table under the Errors prefix, run by the same RulesAndErrors body.
INSTANTIATE_TEST_SUITE_P(Errors, StyleParser2Table, ::testing::ValuesIn(kErrors));

// ---- byte-order marks --------------------------------------------------------------

struct tEncodingCase
{
    // The bytes handed to checkBOM. Some cases build them with an explicit length because they
    // contain zero bytes.
    std::string bytes;
    // The encoding that getEncoding must report afterwards.
    StyleParser2::eEncoding encoding;
};

// Only checkBOM runs here, so nothing is parsed. The three-byte case starts like the UTF-8 case
// but has no fourth byte, and it yields eEncodingNone. The UTF-32LE and UTF-16LE cases share their
// first two bytes and differ only in the next two.
TEST(StyleParser2, ByteOrderMarks)
{
    tEncodingCase const cases[] = {
        {"A{}", StyleParser2::eEncodingNone},
        {std::string("\x00\x00\xFE\xFF", 4), StyleParser2::eEncodingUTF32BE},
        {"\xEF\xBB\xBF" "A", StyleParser2::eEncodingUTF8},
        {"\xEF\xBB\xBF", StyleParser2::eEncodingNone}, // shorter than 4 bytes
        {"\xFE\xFF" "AB", StyleParser2::eEncodingUTF16BE},
        {std::string("\xFF\xFE\x00\x00", 4), StyleParser2::eEncodingUTF32LE},
        {std::string("\xFF\xFE" "A\x00", 4), StyleParser2::eEncodingUTF16LE},
        {"\xFE\xFE" "AB", StyleParser2::eEncodingNone},
    };
    for (auto const& c : cases) {
        StyleParser2 parser;
        parser.checkBOM(c.bytes);
        // The bytes are streamed into the failure message so a failing case can be told apart.
        EXPECT_EQ(parser.getEncoding(), c.encoding) << c.bytes;
    }
}

// Wraps the bytes in a read-only memory stream over the string's own buffer, which stays alive for
// the whole call. The name becomes the file name of the errors and selectors.
bool parseStream(StyleParser2& parser, std::string const& bytes, std::string const& name)
{
    GP::MemoryStream stream;
    stream.init(GP::IStorage::eRead, static_cast<void const*>(bytes.data()), bytes.size());
    return parser.processStream(stream, name);
}

TEST(StyleParser2, Utf8MarkIsSkippedOtherMarksAreRefused)
{
    StyleParser2 utf8;
    EXPECT_TRUE(parseStream(utf8, "\xEF\xBB\xBF" "A { x: 1; }", "skin.txt"));
    EXPECT_EQ(rulesText(utf8.getRules()), "1: A { x: int 1 none; }\n");
    EXPECT_TRUE(utf8.getErrors().empty());

    StyleParser2 utf16;
    // The explicit length of 8 keeps the zero bytes, which a plain C string would end at.
    std::string const text("\xFF\xFE" "A\x00{\x00}\x00", 8);
    EXPECT_FALSE(parseStream(utf16, text, "skin.txt"));
    EXPECT_TRUE(utf16.getRules().empty());
    EXPECT_EQ(errorLines(utf16.getErrors()), std::vector<std::string>{"skin.txt:0: Unsupported buffer encoding"});
}

TEST(StyleParser2, SelectorsCarryTheirStylesheetAndLine)
{
    StyleParser2 parser;
    ASSERT_TRUE(parseStream(parser, "\n\nA, B { x: 1; }", "main.txt"));
    ASSERT_EQ(parser.getRules().size(), 1u);
    // Each selector of the rule carries the stream's name and the rule's line.
    for (Selector const& s : parser.getRules()[0].selectors) {
        EXPECT_EQ(s.getFileName().string(), "main.txt");
        EXPECT_EQ(s.getLine(), 3);
    }
}

TEST(StyleParser2, EveryErrorReachesTheSinks)
{
    std::vector<std::string> lines;
    int const sink = StyleSheetErrorsLogSource::addSink([&](std::string const& line) { lines.push_back(line); });
    StyleParser2 parser;
    parser.processString("A.1 { x: 1; }");
    StyleSheetErrorsLogSource::removeSink(sink);
    parser.processString("B.2 { x: 1; }"); // no sink any more
    // Only the first parse's two messages arrive: "A.1" fails at the class and then at the brace.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Stylesheet error: (StyleParser2::processString):1 - PARSER ERROR at line 1: Expecting "
                         "Identifier",
                         "Stylesheet error: (StyleParser2::processString):1 - PARSER ERROR at line 1: Expecting "
                         "selector relation operator or {"}));
}

// Every "}" line is a statement error. The first kMaxErrors errors are stored and logged on their
// own lines, line kMaxErrors+1 holds kTooManyErrors, and later errors are neither stored nor
// logged. The rule after all kMaxErrors+10 broken lines is still parsed, on line kMaxErrors+11.
TEST(StyleParser2, MessagesStopAfterTheLimitButRulesDoNot)
{
    std::string text;
    for (std::size_t i = 0; i < StyleParser2::kMaxErrors + 10; ++i)
        text += "}\n";
    text += "A { x: 1; }";
    std::size_t logged = 0;
    int const sink = StyleSheetErrorsLogSource::addSink([&](std::string const&) { ++logged; });
    StyleParser2 parser;
    EXPECT_TRUE(parser.processString(text));
    StyleSheetErrorsLogSource::removeSink(sink);

    // at throws if nothing was filed under kString, so this also asserts that errors were recorded
    // under that name.
    auto const& errors = parser.getErrors().at(kString);
    EXPECT_EQ(errors.size(), StyleParser2::kMaxErrors + 1);
    EXPECT_EQ(logged, StyleParser2::kMaxErrors + 1);
    // rbegin is the entry with the highest line, which must be the limit message.
    EXPECT_EQ(errors.rbegin()->first, int(StyleParser2::kMaxErrors) + 1);
    EXPECT_EQ(errors.rbegin()->second, StyleParser2::kTooManyErrors);
    // "{{" and "}}" are fmt's escapes for literal braces in the expected rule text.
    EXPECT_EQ(rulesText(parser.getRules()), fmt::format("{}: A {{ x: int 1 none; }}\n", StyleParser2::kMaxErrors + 11));
}

// ---- imports --------------------------------------------------------------------------

class StyleParser2Imports : public ::testing::Test
{
protected:
    // Binary mode writes the text's line breaks and bytes unchanged. The temporary stream closes
    // at the end of the statement, before the path is returned. The full path returned is the name
    // errors use.
    std::string write(std::string const& name, std::string const& text)
    {
        std::ofstream(m_dir / name, std::ios::binary) << text;
        return (m_dir / name).string();
    }

    testsupport::TempDir const m_tempDir{"style"};
    boost::filesystem::path const m_dir = m_tempDir.boostPath();
};

TEST_F(StyleParser2Imports, RulesJoinAtTheImportAndASecondImportIsRefused)
{
    std::string const main =
        write("main.txt", "@define $c #FF0000;\n@import url(\"a.txt\");\n@import url(\"a.txt\");\nM { m: $d; }");
    std::string const a = write("a.txt", "A { a: $c; }\n@define $d 5;\nB.1 { }");

    StyleParser2 parser;
    EXPECT_TRUE(parser.processFile(main));
    EXPECT_EQ(rulesText(parser.getRules()), "1: A { a: uint 0xFFFF0000 colour; }\n4: M { m: int 5 none; }\n");
    EXPECT_EQ(parser.getRules()[0].selectors[0].getFileName().string(), "a.txt");
    EXPECT_EQ(parser.getRules()[1].selectors[0].getFileName().string(), "main.txt");
    EXPECT_EQ(errorLines(parser.getErrors()),
              (std::vector<std::string>{a + ":3: PARSER ERROR at line 3: Expecting Identifier",
                                        a + ":3: PARSER ERROR at line 3: Expecting selector relation operator or {",
                                        main + ":3: PARSER ERROR at line 3: recursive import of stylesheet a.txt"}));
    // Only the name as written in the import is remembered. getCurrentPath is back at main once
    // the import ends.
    EXPECT_EQ(parser.getImported(), (std::set<std::string>{"a.txt"}));
    EXPECT_EQ(parser.getCurrentPath(), main);
}

// A failed import is not remembered, so the second import of the same file is tried again and
// fails again. Both errors name the path resolved against main's folder, whichever quote marks
// were used.
TEST_F(StyleParser2Imports, MissingImportIsReportedAndMayBeRetried)
{
    std::string const main = write("main.txt", "@import url(\"gone.txt\");\n@import url('gone.txt');\nM { m: 1; }");
    StyleParser2 parser;
    EXPECT_TRUE(parser.processFile(main));
    std::string const tried = (m_dir / "gone.txt").string();
    EXPECT_EQ(errorLines(parser.getErrors()),
              (std::vector<std::string>{main + ":1: PARSER ERROR at line 1: Failed to import stylesheet " + tried,
                                        main + ":2: PARSER ERROR at line 2: Failed to import stylesheet " + tried}));
    EXPECT_TRUE(parser.getImported().empty());
    EXPECT_EQ(rulesText(parser.getRules()), "3: M { m: int 1 none; }\n");
}

TEST_F(StyleParser2Imports, CyclesAndChainsEnd)
{
    // a imports b imports a: a is parsed again once (only names imported
    // before are refused), and the chain ends there.
    write("a.txt", "@import url(\"b.txt\");\nA { a: 1; }");
    write("b.txt", "@import url(\"a.txt\");\nB { b: 1; }");
    StyleParser2 parser;
    EXPECT_TRUE(parser.processFile(m_dir / "a.txt"));
    // Tracing: a imports b; b imports a, which is parsed again; that nested a imports b, which is
    // refused as already imported. The rules then unwind as nested A, B, outer A. That single
    // refusal is the one error.
    EXPECT_EQ(rulesText(parser.getRules()),
              "2: A { a: int 1 none; }\n2: B { b: int 1 none; }\n2: A { a: int 1 none; }\n");
    ASSERT_EQ(parser.getErrors().size(), 1u);

    // A chain deeper than the limit is cut off with a message.
    for (int i = 0; i < 40; ++i)
        write(fmt::format("c{}.txt", i), fmt::format("@import url(\"c{}.txt\");\nC{} {{ v: 1; }}", i + 1, i));
    StyleParser2 chain;
    EXPECT_TRUE(chain.processFile(m_dir / "c0.txt"));
    // c0 plus kMaxImportDepth nested files are parsed; deeper files are never reached.
    EXPECT_EQ(chain.getRules().size(), std::size_t(StyleParser2::kMaxImportDepth + 1));
}

TEST_F(StyleParser2Imports, ThroughTheResourceManagerAndOnlyInsideTheSkin)
{
    // With a container, imports are resolved as stylesheet resources of the skin in this bundle.
    boost::filesystem::create_directories(m_dir / "bundle/skin/stylesheets");
    write("bundle/skin/stylesheets/main.txt", "@import url(\"inc.txt\");\n@import url(\"" + (m_dir / "abs.txt").string() +
                                                  "\");\n@import url(\"../../escape.txt\");\nM { m: $i; }");
    write("bundle/skin/stylesheets/inc.txt", "@define $i 7;\nI { i: 1; }");
    write("abs.txt", "ABS { a: 1; }");
    write("bundle/escape.txt", "ESCAPE { e: 1; }");
    // Points the bundle at the temporary folder. It is reset to nullopt after parsing so later
    // code sees the default bundle.
    GP::Bundle::overrideMain(m_dir / "bundle");
    std::vector<std::string> messages;
    int const sink = StyleSheetErrorsLogSource::addSink([&](std::string const& line) { messages.push_back(line); });

    ManagerContainer container;
    // Passing the container makes imports go through it instead of the file system next to the
    // stylesheet.
    StyleParser2 parser(&container);
    auto stream = container.getResourceStream("main.txt", ManagerContainer::eStylesheet, true);
    ASSERT_NE(stream, nullptr);
    // The inc.txt import succeeds. The absolute path and the name climbing out of the stylesheet
    // folder both fail, even though those files exist.
    EXPECT_TRUE(parser.processStream(*stream, "main.txt"));
    StyleSheetErrorsLogSource::removeSink(sink);
    GP::Bundle::overrideMain(std::nullopt);

    // inc.txt's rule comes first, and its constant $i reaches main's later rule.
    EXPECT_EQ(rulesText(parser.getRules()), "2: I { i: int 1 none; }\n4: M { m: int 7 none; }\n");
    EXPECT_EQ(parser.getRules()[0].selectors[0].getFileName().string(), "inc.txt");
    std::string const abs = (m_dir / "abs.txt").string();
    // The absolute import's message shows its full path; the escaping one shows the name as
    // written.
    EXPECT_EQ(errorLines(parser.getErrors()),
              (std::vector<std::string>{
                  "main.txt:2: PARSER ERROR at line 2: Failed to import stylesheet " + abs,
                  "main.txt:3: PARSER ERROR at line 3: Failed to import stylesheet ../../escape.txt"}));
    EXPECT_EQ(messages.size(), 4u); // the two import errors, and the escaping name missed in bundle and linked skin
}

TEST_F(StyleParser2Imports, FilesThatCannotBeReadAreNotParsed)
{
    StyleParser2 parser;
    // A missing file and a directory both return false and record no error.
    EXPECT_FALSE(parser.processFile(m_dir / "missing.txt"));
    EXPECT_FALSE(parser.processFile(m_dir)); // a directory
    EXPECT_TRUE(parser.getErrors().empty());

    std::string const big = write("big.txt", std::string(StyleParser2::kMaxStylesheetSize + 1, ' '));
    EXPECT_FALSE(parser.processFile(big));
    EXPECT_EQ(errorLines(parser.getErrors()), std::vector<std::string>{big + ":0: Stylesheet too large"});
}

} // namespace
} // namespace BV::BWL
