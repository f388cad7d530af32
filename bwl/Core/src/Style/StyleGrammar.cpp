/*
 * Parses style sheet text by recursive descent: each production takes a position by reference,
 * advances it only on success and returns false when its text doesn't start there. Past a
 * committed point a missing part throws tExpectationFailure; style, selector, declaration,
 * attributeSelector and stylesheet catch it, report an "Expecting" message, and resume through
 * synchronise at a newline, '}' or ']'. Action methods collect simple selectors, selectors and
 * declarations in members and hand finished rules, constants and imports to the parser object.
 * m_line advances on every counted line break, including those skipped during recovery.
 */
#include "BWL/Style/StyleGrammar.h"

#include "StyleNumbers.h"

#include <cstring>
#include <fmt/format.h>
#include <utility>

namespace BV::BWL {

namespace {

using It = char const*;

// Thrown at a committed point: what names the production, literal or
// building block that failed to follow at where.
struct tExpectationFailure
{
    // Where the expected text was missing; recovery searches onward from here.
    It where;
    // Key for describe, which maps some names to the words of the message.
    char const* what;
};

bool isLetter(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isBlank(char c) noexcept
{
    return c == ' ' || c == '\t';
}

// Bounds-checked, so a text near end is never read past it.
bool startsWith(It p, It end, std::string_view text) noexcept
{
    return std::size_t(end - p) >= text.size() && std::memcmp(p, text.data(), text.size()) == 0;
}

bool lit(It& p, It end, char c) noexcept
{
    if (p == end || *p != c)
        return false;
    ++p;
    return true;
}

bool lit(It& p, It end, std::string_view text) noexcept
{
    if (!startsWith(p, end, text))
        return false;
    p += text.size();
    return true;
}

// text in lower case; the input may be in any letter case.
bool litNoCase(It& p, It end, std::string_view text) noexcept
{
    if (std::size_t(end - p) < text.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = p[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != text[i])
            return false;
    }
    p += text.size();
    return true;
}

// The words of an "Expecting ..." message that differ from the production's
// name or the literal's text.
std::string_view describe(char const* what) noexcept
{
    // Names not listed appear as they are, e.g. "]" gives "Expecting ]".
    static constexpr std::pair<std::string_view, std::string_view> kWords[] = {
        {"eoi", "statement, whitespace or eoi"},
        {"{", "selector relation operator or {"},
        {"}", "} or ;"},
        {"symbols", "keyword"},
        {"ConstIdentifier", "const identifier"},
        {"Attribute", "attribute declaration"},
        {"QuotedString", "string"},
    };
    std::string_view const name(what);
    for (auto const& [from, to] : kWords) {
        if (name == from)
            return to;
    }
    return name;
}

} // namespace

// m_name is given to every Selector built, along with its rule's start line.
StyleGrammar::StyleGrammar(StyleParser2* parser, std::string const& name) : m_parser(parser), m_name(name) {}

// One or more elements with separators between them; a separator not followed
// by an element is not consumed.
template<class Element, class Separator>
bool StyleGrammar::list(It& p, Element&& element, Separator&& separator)
{
    It i = p;
    if (!element(i))
        return false;
    for (;;) {
        // The trial position is dropped when either part fails, e.g. in "a, {" the comma stays for
        // the caller.
        It next = i;
        if (!separator(next) || !element(next))
            break;
        i = next;
    }
    p = i;
    return true;
}

// True only when all of the text was consumed; errors are reported and skipped over, so true does
// not by itself mean the text had none.
bool StyleGrammar::parse(char const* begin, char const* end)
{
    m_begin = begin;
    m_end = end;
    It p = begin;
    return stylesheet(p) && p == end;
}

// ---- actions ----------------------------------------------------------------

void StyleGrammar::countLine()
{
    // Until the current rule has collected a selector or property, its start line moves along with
    // the line count.
    ++m_line;
    if (m_ruleSelectors.empty() && m_ruleProperties.empty())
        m_ruleStartLine = m_line;
}

void StyleGrammar::simpleSelectorDone()
{
    tSimpleSelector& s = m_simple;
    if (s.type.empty() && s.styleClass.empty() && s.id.empty() && s.states.empty() && s.attributes.empty())
        return;
    // The relation read before this simple selector is stored with it, then reset to descendant
    // for the next one.
    s.childRelation = m_childRelation;
    m_simpleSelectors.push_back(std::move(s));
    s = tSimpleSelector();
    m_childRelation = false;
}

void StyleGrammar::selectorDone()
{
    // After an error before any simple selector was complete there is nothing
    // to select on: such a selector would match every widget, so none is made.
    if (m_simpleSelectors.empty())
        return;

    // "*" becomes the empty symbol, which doesTypeApply treats as any type; a template argument is
    // kept in the "Bar<X>" form doesTypeApply compares against.
    auto const typeOf = [](tSimpleSelector const& s) {
        if (s.type == "*")
            return bv::symbol();
        if (s.templateArgument.empty())
            return bv::symbol(s.type);
        return bv::symbol(s.type + "<" + s.templateArgument + ">");
    };
    auto const classOf = [&](tSimpleSelector const& s) {
        return ClassSelector(typeOf(s), bv::symbol(s.styleClass), bv::symbol(s.id));
    };
    auto const addAttributes = [](tSimpleSelector const& s, AttibuteSelector& to) {
        for (tAttrSelector const& a : s.attributes)
            to.add(bv::symbol(a.name), a.rule, a.value);
    };

    Selector selector(m_name, m_ruleStartLine);
    // The last simple selector is the widget's own; only it contributes state conditions, and
    // unknown state names are dropped.
    tSimpleSelector const& own = m_simpleSelectors.back();
    selector.setClassSelector(classOf(own));
    addAttributes(own, selector.attributes());
    for (tStateSelector const& state : own.states) {
        int const index = StateSelector::findState(state.name);
        if (index >= 0)
            selector.states().set(StateSelector::eState(index),
                                  state.negated ? StateSelector::eFalse : StateSelector::eTrue);
    }
    // Ancestors nearest first; their state conditions are not kept.
    for (std::size_t i = m_simpleSelectors.size() - 1; i-- > 0;) {
        Selector::tParentSelector parent;
        parent.m_class = classOf(m_simpleSelectors[i]);
        addAttributes(m_simpleSelectors[i], parent.m_attributes);
        // A relation is stored on the simple selector after it, so whether this ancestor must be a
        // direct parent is read from entry i + 1; for "A :: B C", B is any ancestor of C and A
        // must be B's immediate parent.
        parent.m_direct = m_simpleSelectors[i + 1].childRelation;
        selector.addParent(std::move(parent));
    }
    m_ruleSelectors.push_back(std::move(selector));
    m_simpleSelectors.clear();
}

void StyleGrammar::declarationDone()
{
    // A declaration that broke off after its name still adds that name, with the value read so far
    // or an empty tValue; one that broke off earlier adds nothing.
    if (!m_propertyName.empty())
        m_ruleProperties.emplace_back(std::move(m_propertyValue.value), bv::symbol(m_propertyName),
                                      m_propertyValue.unit);
    m_propertyName.clear();
    m_propertyValue = tValue();
}

void StyleGrammar::styleDone()
{
    // A rule needs both selectors and declarations; otherwise its parts are discarded.
    if (!m_ruleSelectors.empty() && !m_ruleProperties.empty())
        m_parser->addRule({std::move(m_ruleSelectors), std::move(m_ruleProperties), m_ruleStartLine});
    m_ruleSelectors.clear();
    m_ruleProperties.clear();
    m_ruleStartLine = 0;
}

// ---- recovery ---------------------------------------------------------------

void StyleGrammar::expected(It where, char const* what) const
{
    // Never returns normally, so code after a call to it runs only when the check passed.
    throw tExpectationFailure{where, what};
}

void StyleGrammar::reportExpected(char const* what)
{
    m_parser->addErrorMessage(m_line, fmt::format("PARSER ERROR at line {}: Expecting {}", m_line, describe(what)));
}

// Skips to the character c, ignoring any c inside comments and counting each line break passed;
// returns the position after c when consume is set, at c otherwise, or the end when no c follows.
StyleGrammar::It StyleGrammar::synchronise(It from, char c, bool consume)
{
    It i = from;
    while (i < m_end) {
        if (startsWith(i, m_end, "/*")) {
            i += 2;
            while (i < m_end && !startsWith(i, m_end, "*/")) {
                if (*i == '\n')
                    countLine();
                ++i;
            }
            // An unterminated comment runs to the end of the text.
            i = i < m_end ? i + 2 : m_end;
            continue;
        }
        if (startsWith(i, m_end, "//")) {
            while (i < m_end && *i != '\n')
                ++i;
            continue;
        }
        if (*i == c) {
            if (c == '\n')
                countLine();
            return consume ? i + 1 : i;
        }
        if (*i == '\n')
            countLine();
        ++i;
    }
    return m_end;
}

// ---- lexical productions -----------------------------------------------------

bool StyleGrammar::eol(It& p)
{
    if (!quietLineBreak(p))
        return false;
    countLine();
    return true;
}

bool StyleGrammar::quietLineBreak(It& p) const
{
    if (p == m_end)
        return false;
    // "\r\n" and a lone '\r' each count as one line break.
    if (*p == '\r') {
        ++p;
        if (p != m_end && *p == '\n')
            ++p;
        return true;
    }
    if (*p == '\n') {
        ++p;
        return true;
    }
    return false;
}

// Stops before the line break so that the caller counts it.
bool StyleGrammar::lineComment(It& p) const
{
    if (!startsWith(p, m_end, "//"))
        return false;
    p += 2;
    while (p != m_end && *p != '\r' && *p != '\n')
        ++p;
    return true;
}

// An unterminated comment does not match, but the line breaks it passed over
// have been counted.
bool StyleGrammar::blockComment(It& p, bool countLines)
{
    if (!startsWith(p, m_end, "/*"))
        return false;
    It i = p + 2;
    for (;;) {
        if (i == m_end)
            return false;
        if (startsWith(i, m_end, "*/")) {
            p = i + 2;
            return true;
        }
        // With countLines false, line breaks are passed over without touching m_line.
        if (*i == '\r' || *i == '\n') {
            if (countLines)
                eol(i);
            else
                quietLineBreak(i);
            continue;
        }
        ++i;
    }
}

bool StyleGrammar::ws(It& p)
{
    return whiteSpace(p, true);
}

bool StyleGrammar::quietWS(It& p)
{
    return whiteSpace(p, false);
}

// Blanks, comments and line breaks may mix in any order; false when nothing was skipped, which
// ends loops such as stylesheet's.
bool StyleGrammar::whiteSpace(It& p, bool countLines)
{
    It i = p;
    for (;;) {
        if (i != m_end && isBlank(*i)) {
            ++i;
            continue;
        }
        if (lineComment(i) || blockComment(i, countLines) || (countLines ? eol(i) : quietLineBreak(i)))
            continue;
        break;
    }
    if (i == p)
        return false;
    p = i;
    return true;
}

bool StyleGrammar::listSeparator(It& p)
{
    return charThenWS(p, ',');
}

bool StyleGrammar::semicolon(It& p)
{
    return charThenWS(p, ';');
}

bool StyleGrammar::openParen(It& p)
{
    return charThenWS(p, '(');
}

// Whitespace after the character is optional, and its line breaks are counted.
bool StyleGrammar::charThenWS(It& p, char c)
{
    if (!lit(p, m_end, c))
        return false;
    ws(p);
    return true;
}

// Whitespace before ')' is consumed only together with the ')'.
bool StyleGrammar::closeParen(It& p)
{
    It i = p;
    ws(i);
    if (!lit(i, m_end, ')'))
        return false;
    p = i;
    return true;
}

// A letter or underscore, then letters, digits, underscores or hyphens, e.g. "min-width_2"; a
// digit or hyphen cannot start one.
bool StyleGrammar::identifier(It& p, std::string_view& text) const
{
    if (p == m_end || !(isLetter(*p) || *p == '_'))
        return false;
    It i = p + 1;
    while (i != m_end && (isLetter(*i) || isDigit(*i) || *i == '_' || *i == '-'))
        ++i;
    text = std::string_view(p, std::size_t(i - p));
    p = i;
    return true;
}

bool StyleGrammar::constIdentifier(It& p, std::string_view& name)
{
    return prefixedIdentifier(p, '$', name);
}

// The prefix, then (committed) an identifier.
bool StyleGrammar::prefixedIdentifier(It& p, char prefix, std::string_view& name)
{
    It i = p;
    if (!lit(i, m_end, prefix))
        return false;
    // E.g. '.' followed by a digit throws instead of returning false.
    if (!identifier(i, name))
        expected(i, "Identifier");
    p = i;
    return true;
}

// No escapes: the text ends at the same quote, the other quote kind may appear inside, and a line
// break or the end before the closing quote throws.
bool StyleGrammar::quotedString(It& p, std::string& text)
{
    It i = p;
    char quote;
    if (lit(i, m_end, '"'))
        quote = '"';
    else if (lit(i, m_end, '\''))
        quote = '\'';
    else
        return false;
    It const start = i;
    while (i != m_end && *i != quote && *i != '\r' && *i != '\n')
        ++i;
    std::string_view const content(start, std::size_t(i - start));
    if (!lit(i, m_end, quote))
        expected(i, quote == '"' ? "\"" : "'");
    text.assign(content);
    p = i;
    return true;
}

// ---- values -------------------------------------------------------------------

bool StyleGrammar::url(It& p, std::string& text)
{
    It i = p;
    if (!litNoCase(i, m_end, "url"))
        return false;
    ws(i);
    if (!openParen(i))
        expected(i, "(");
    if (!quotedString(i, text))
        expected(i, "QuotedString");
    if (!closeParen(i))
        expected(i, ")");
    p = i;
    return true;
}

// A wrong component count is reported as invalid and gives colour 0 while still succeeding, so
// parsing carries on; each component keeps only its low 8 bits.
bool StyleGrammar::colorComponents(It& p, bool alpha, std::uint32_t& colour)
{
    It i = p;
    std::uint32_t components[4] = {};
    std::size_t count = 0;
    auto const component = [&](It& at) {
        std::uint32_t value;
        if (!StyleNumbers::readUnsigned(at, m_end, value))
            return false;
        ws(at);
        // Components past the fourth are counted but not stored, so the count check still sees
        // them.
        if (count < 4)
            components[count] = value;
        ++count;
        return true;
    };
    if (!list(i, component, [this](It& at) { return listSeparator(at); }))
        return false;
    p = i;

    if (count != (alpha ? 4u : 3u)) {
        m_parser->addErrorMessage(m_line, fmt::format("PARSER ERROR at line {}: invalid color declaration", m_line));
        colour = 0;
        return true;
    }
    std::uint32_t const a = alpha ? (components[3] & 0xFFu) : 0xFFu;
    // E.g. rgb(255, 128, 0) gives 0xFFFF8000 and rgba(1, 2, 3, 4) gives 0x04010203.
    colour = (a << 24) | ((components[0] & 0xFFu) << 16) | ((components[1] & 0xFFu) << 8) | (components[2] & 0xFFu);
    return true;
}

bool StyleGrammar::rgb(It& p, std::uint32_t& colour, bool alpha)
{
    It i = p;
    if (!litNoCase(i, m_end, alpha ? "rgba" : "rgb"))
        return false;
    ws(i);
    if (!openParen(i))
        expected(i, "(");
    if (!colorComponents(i, alpha, colour))
        expected(i, "unnamed-rule");
    if (!closeParen(i))
        expected(i, ")");
    p = i;
    return true;
}

bool StyleGrammar::hexColor(It& p, std::uint32_t& colour)
{
    It i = p;
    if (!lit(i, m_end, '#'))
        return false;
    std::uint32_t value;
    if (!StyleNumbers::readHex(i, m_end, value))
        expected(i, "unsigned-integer");
    // Only the low 24 bits are kept and the colour is made opaque, e.g. a value of 0x12345678
    // becomes 0xFF345678.
    colour = 0xFF000000u | (value & 0xFFFFFFu);
    p = i;
    return true;
}

bool StyleGrammar::color(It& p, std::uint32_t& colour)
{
    // rgba goes first; otherwise rgb would match the first three letters of "rgba" and then throw
    // at the 'a'.
    return rgb(p, colour, true) || rgb(p, colour, false) || hexColor(p, colour);
}

// Always succeeds; no suffix gives eNone.
bool StyleGrammar::unit(It& p, Property::eUnit& unit) const
{
    if (lit(p, m_end, "px"))
        unit = Property::ePixels;
    else if (lit(p, m_end, '%'))
        unit = Property::ePercent;
    else
        unit = Property::eNone;
    return true;
}

// An integer only where, after blanks and a unit, the value ends; elsewhere
// the same text is a real number.
bool StyleGrammar::integerWithUnit(It& p, std::int32_t& value)
{
    // E.g. "10px;" is an integer, but for "10.5px" the look-ahead stops at '.', where neither ';'
    // nor '}' follows, so the text is read as a real number.
    It ahead = p;
    std::int32_t ignored;
    Property::eUnit ignoredUnit;
    if (!StyleNumbers::readSigned(ahead, m_end, ignored))
        return false;
    quietWS(ahead);
    unit(ahead, ignoredUnit);
    quietWS(ahead);
    if (!lit(ahead, m_end, ';') && !lit(ahead, m_end, '}'))
        return false;
    // The look-ahead passed, so the number is read again from p; its unit and the whitespace are
    // left to the caller.
    return StyleNumbers::readSigned(p, m_end, value);
}

bool StyleGrammar::numericProperty(It& p, tValue& value)
{
    It i = p;
    std::int32_t integer;
    float real;
    if (integerWithUnit(i, integer))
        value.value = integer;
    else if (StyleNumbers::readReal(i, m_end, real))
        value.value = real;
    else
        return false;
    // Whitespace may separate a number from its unit, e.g. "10 px".
    ws(i);
    unit(i, value.unit);
    p = i;
    return true;
}

// Order matters: true and false become booleans because they are tried before identifier, and
// numbers are tried before anything else.
bool StyleGrammar::property(It& p, tValue& value)
{
    if (numericProperty(p, value))
        return true;

    for (bool const word : {true, false}) {
        if (lit(p, m_end, word ? "true" : "false")) {
            value = {word, Property::eBoolean};
            return true;
        }
    }

    std::string text;
    if (url(p, text)) {
        value = {std::move(text), Property::eURL};
        return true;
    }

    std::uint32_t colour;
    if (color(p, colour)) {
        value = {colour, Property::eColor};
        return true;
    }

    std::string_view name;
    if (constIdentifier(p, name)) {
        // A constant reference takes the value the parser holds for that name.
        value = m_parser->getConstValue(std::string(name), m_line);
        return true;
    }

    if (identifier(p, name)) {
        value = {std::string(name), Property::eString};
        return true;
    }
    return false;
}

// ---- selectors ------------------------------------------------------------------

bool StyleGrammar::templateArgument(It& p, std::string_view& argument)
{
    It i = p;
    if (!lit(i, m_end, '<'))
        return false;
    ws(i);
    if (!identifier(i, argument))
        expected(i, "Identifier");
    ws(i);
    if (!lit(i, m_end, '>'))
        expected(i, ">");
    p = i;
    return true;
}

// Every simple selector starts with a type or "*", so ".x" alone does not start a selector.
bool StyleGrammar::typeSelector(It& p)
{
    It i = p;
    std::string_view type;
    if (lit(i, m_end, '*'))
        type = "*";
    else if (!identifier(i, type))
        return false;
    std::string_view argument;
    templateArgument(i, argument);
    m_simple.type.assign(type);
    m_simple.templateArgument.assign(argument);
    p = i;
    return true;
}

bool StyleGrammar::styleSelector(It& p)
{
    std::string_view name;
    if (!prefixedIdentifier(p, '.', name))
        return false;
    m_simple.styleClass.assign(name);
    return true;
}

bool StyleGrammar::elementSelector(It& p)
{
    std::string_view name;
    if (!prefixedIdentifier(p, '#', name))
        return false;
    m_simple.id.assign(name);
    return true;
}

bool StyleGrammar::attributeOperator(It& p, AttibuteSelector::eRule& rule) const
{
    static constexpr std::pair<std::string_view, AttibuteSelector::eRule> kOperators[] = {
        {"=", AttibuteSelector::eEquals},     {"^=", AttibuteSelector::eBeginsWith},
        {"$=", AttibuteSelector::eEndsWith},  {"*=", AttibuteSelector::eContains},
        {"!=", AttibuteSelector::eNotEquals},
    };
    for (auto const& [text, value] : kOperators) {
        if (lit(p, m_end, text)) {
            rule = value;
            return true;
        }
    }
    return false;
}

// Fills the condition as far as it was read, also when it breaks off.
bool StyleGrammar::attribute(It& p, tAttrSelector& condition)
{
    It i = p;
    std::string_view text;
    if (!identifier(i, text))
        return false;
    condition.name.assign(text);
    // No whitespace is allowed around the operator or inside the value, e.g. "id=main" but not "id
    // = main".
    if (!attributeOperator(i, condition.rule))
        expected(i, "unnamed-rule");
    if (!identifier(i, text))
        expected(i, "Identifier");
    condition.value.assign(text);
    p = i;
    return true;
}

// After an error the condition, filled as far as it was read, is still added, and reading resumes
// after the next ']'.
bool StyleGrammar::attributeSelector(It& p)
{
    tAttrSelector condition;
    It i = p;
    try {
        if (!lit(i, m_end, '['))
            return false;
        ws(i);
        if (!attribute(i, condition))
            expected(i, "Attribute");
        ws(i);
        if (!lit(i, m_end, ']'))
            expected(i, "]");
        p = i;
    } catch (tExpectationFailure const& failure) {
        reportExpected(failure.what);
        p = synchronise(failure.where, ']', true);
    }
    m_simple.attributes.push_back(std::move(condition));
    return true;
}

bool StyleGrammar::stateSelector(It& p)
{
    It i = p;
    // A "::" is left for childRelation; ":!name" negates the state.
    if (startsWith(i, m_end, "::") || !lit(i, m_end, ':'))
        return false;
    bool const negated = lit(i, m_end, '!');
    std::string_view name;
    if (!identifier(i, name))
        expected(i, "Identifier");
    m_simple.states.push_back({negated, std::string(name)});
    p = i;
    return true;
}

// The parts come in a fixed order: type, optional .class, optional #id, then attribute and then
// state conditions, e.g. "Button.big#ok[x=1]:!enabled".
bool StyleGrammar::simpleSelector(It& p)
{
    It i = p;
    if (!typeSelector(i))
        return false;
    styleSelector(i);
    elementSelector(i);
    while (attributeSelector(i)) {
    }
    while (stateSelector(i)) {
    }
    p = i;
    simpleSelectorDone();
    return true;
}

bool StyleGrammar::childRelation(It& p)
{
    // The look-ahead uses quietWS so the line breaks are counted only once, by the ws that
    // consumes them.
    It ahead = p;
    quietWS(ahead);
    if (!startsWith(ahead, m_end, "::"))
        return false;
    It i = p;
    ws(i);
    if (!lit(i, m_end, "::"))
        return false;
    ws(i);
    p = i;
    return true;
}

bool StyleGrammar::descendantRelation(It& p)
{
    It ahead = p;
    // Whitespace before ',' or '{' ends the selector instead of joining another simple selector.
    if (ws(ahead) && (lit(ahead, m_end, ',') || lit(ahead, m_end, '{')))
        return false;
    return ws(p);
}

bool StyleGrammar::selectorRelations(It& p)
{
    // The flag waits for the next simpleSelectorDone, which stores it on the following simple
    // selector.
    if (childRelation(p)) {
        m_childRelation = true;
        return true;
    }
    if (descendantRelation(p)) {
        m_childRelation = false;
        return true;
    }
    return false;
}

// On an error the rest of the line is skipped; selectorDone still runs, so the simple selectors
// completed before the error still make a selector.
bool StyleGrammar::selector(It& p)
{
    It i = p;
    try {
        if (!list(
                i, [this](It& at) { return simpleSelector(at); }, [this](It& at) { return selectorRelations(at); }))
            return false;
        ws(i);
        p = i;
    } catch (tExpectationFailure const& failure) {
        reportExpected(failure.what);
        p = synchronise(failure.where, '\n', true);
        // The broken simple selector is dropped, so that none of its parts
        // turns up in the next selector.
        m_simple = tSimpleSelector();
        m_childRelation = false;
    }
    selectorDone();
    return true;
}

bool StyleGrammar::selectors(It& p)
{
    return list(
        p, [this](It& i) { return selector(i); }, [this](It& i) { return listSeparator(i); });
}

// ---- rules and statements ---------------------------------------------------------

bool StyleGrammar::declaration(It& p)
{
    It i = p;
    try {
        std::string_view name;
        if (!identifier(i, name))
            return false;
        m_propertyName.assign(name);
        ws(i);
        if (!lit(i, m_end, ':'))
            expected(i, ":");
        ws(i);
        // The value is read from a copy so that a failure is reported at the value's start.
        It value = i;
        tValue parsed;
        if (!property(value, parsed))
            expected(i, "sequence");
        m_propertyValue = std::move(parsed);
        ws(value);
        p = value;
    } catch (tExpectationFailure const& failure) {
        reportExpected(failure.what);
        p = synchronise(failure.where, '}', false);
    }
    declarationDone();
    return true;
}

bool StyleGrammar::properties(It& p)
{
    return list(
        p, [this](It& i) { return declaration(i); }, [this](It& i) { return semicolon(i); });
}

// After an error the style is tried again behind the next "}". When that
// attempt does not match, the position stays there: the broken text is
// skipped, and the selectors and declarations read so far wait for the next
// style that matches.
bool StyleGrammar::style(It& p)
{
    for (;;) {
        It i = p;
        try {
            if (!selectors(i))
                return false;
            ws(i);
            if (!lit(i, m_end, '{'))
                expected(i, "{");
            ws(i);
            // properties may match nothing, so "A {}" is read as a style, whose rule styleDone
            // then drops for lack of declarations.
            properties(i);
            // A ';' after the last declaration is allowed.
            lit(i, m_end, ';');
            quietWS(i);
            if (!lit(i, m_end, '}'))
                expected(i, "}");
            p = i;
            return true;
        } catch (tExpectationFailure const& failure) {
            reportExpected(failure.what);
            p = synchronise(failure.where, '}', true);
        }
    }
}

// E.g. "$gap 4px" defines gap; whitespace must separate the name from its value.
bool StyleGrammar::constantDefinition(It& p)
{
    It i = p;
    std::string_view name;
    if (!constIdentifier(i, name))
        return false;
    if (!ws(i))
        expected(i, "WS");
    tValue value;
    if (!property(i, value))
        expected(i, "Property");
    // Registered before atDeclaration checks the ';', so the constant is kept even when the ';' is
    // missing.
    m_parser->addConstant(m_line, {std::string(name), std::move(value)});
    p = i;
    return true;
}

// E.g. "@define $gap 4;".
bool StyleGrammar::constant(It& p)
{
    It i = p;
    if (!lit(i, m_end, "@define"))
        return false;
    if (!ws(i))
        expected(i, "WS");
    if (!constantDefinition(i))
        expected(i, "unnamed-rule");
    p = i;
    return true;
}

bool StyleGrammar::import(It& p)
{
    It i = p;
    if (!lit(i, m_end, "@import"))
        return false;
    if (!ws(i))
        expected(i, "WS");
    std::string name;
    if (!url(i, name))
        expected(i, "URL");
    // The import is handed on as soon as its url is read, before the ';' is checked.
    m_parser->processImport(m_line, name);
    p = i;
    return true;
}

bool StyleGrammar::atDeclaration(It& p)
{
    It i = p;
    if (!import(i) && !constant(i))
        return false;
    ws(i);
    if (!lit(i, m_end, ';'))
        expected(i, ";");
    p = i;
    return true;
}

bool StyleGrammar::statement(It& p)
{
    // styleDone runs only for a style that matched; parts gathered by styles skipped after errors
    // stay for the next one.
    if (style(p)) {
        styleDone();
        return true;
    }
    return atDeclaration(p);
}

// Statements and whitespace in any order until neither matches; anything left is an error, after
// which the rest of that line is skipped and reading starts over there.
bool StyleGrammar::stylesheet(It& p)
{
    for (;;) {
        It i = p;
        try {
            while (statement(i) || ws(i)) {
            }
            if (i != m_end)
                expected(i, "eoi");
            p = i;
            return true;
        } catch (tExpectationFailure const& failure) {
            reportExpected(failure.what);
            p = synchronise(failure.where, '\n', true);
        }
    }
}

} // namespace BV::BWL
