#pragma once
// The grammar of the stylesheet language, as a recursive-descent parser over
// one buffer. Each production is one member function; the committed points of
// a production report "Expecting ..." through an exception that the nearest
// enclosing recovering production (attribute selector, selector, declaration,
// style, stylesheet) catches, reports and recovers from. Actions run as soon
// as their production has matched, also inside look-aheads and inside
// attempts that are given up later; the line counter is never rewound.

#include "BWL/Style/Property.h"
#include "BWL/Style/StyleParser2.h"
#include "bv/symbol.h"

#include <string>
#include <string_view>
#include <vector>

namespace BV::BWL {

class StyleGrammar
{
public:
    // name is stored in every selector made from this buffer.
    StyleGrammar(StyleParser2* parser, std::string const& name);

    // True when the whole text was consumed.
    bool parse(char const* begin, char const* end);

    int getLine() const noexcept { return m_line; }

private:
    using It = char const*;

    struct tStateSelector
    {
        bool negated = false;
        std::string name;
    };
    struct tAttrSelector
    {
        std::string name;
        AttibuteSelector::eRule rule = AttibuteSelector::eNoRule;
        std::string value;
    };
    struct tSimpleSelector
    {
        std::string type;
        std::string templateArgument;
        std::string styleClass;
        std::string id;
        std::vector<tStateSelector> states;
        std::vector<tAttrSelector> attributes;
        bool childRelation = false; // "::" to the simple selector on its left
    };
    using tValue = StyleParser2::tPropertyValue;

    // Lexical productions.
    bool eol(It& p);
    bool quietLineBreak(It& p) const;
    bool lineComment(It& p) const;
    bool blockComment(It& p, bool countLines);
    bool ws(It& p);
    bool quietWS(It& p);
    bool whiteSpace(It& p, bool countLines);
    bool charThenWS(It& p, char c);
    bool listSeparator(It& p);
    bool semicolon(It& p);
    bool openParen(It& p);
    bool closeParen(It& p);
    bool identifier(It& p, std::string_view& text) const;
    bool constIdentifier(It& p, std::string_view& name);
    bool prefixedIdentifier(It& p, char prefix, std::string_view& name);
    bool quotedString(It& p, std::string& text);

    // Values.
    bool url(It& p, std::string& text);
    bool colorComponents(It& p, bool alpha, std::uint32_t& colour);
    bool rgb(It& p, std::uint32_t& colour, bool alpha);
    bool hexColor(It& p, std::uint32_t& colour);
    bool color(It& p, std::uint32_t& colour);
    bool unit(It& p, Property::eUnit& unit) const;
    bool integerWithUnit(It& p, std::int32_t& value);
    bool numericProperty(It& p, tValue& value);
    bool property(It& p, tValue& value);

    // Selectors.
    bool templateArgument(It& p, std::string_view& argument);
    bool typeSelector(It& p);
    bool styleSelector(It& p);
    bool elementSelector(It& p);
    bool attributeOperator(It& p, AttibuteSelector::eRule& rule) const;
    bool attribute(It& p, tAttrSelector& attribute);
    bool attributeSelector(It& p);
    bool stateSelector(It& p);
    bool simpleSelector(It& p);
    bool childRelation(It& p);
    bool descendantRelation(It& p);
    bool selectorRelations(It& p);
    bool selector(It& p);
    bool selectors(It& p);

    // Rules and statements.
    bool declaration(It& p);
    bool properties(It& p);
    bool style(It& p);
    bool constantDefinition(It& p);
    bool constant(It& p);
    bool import(It& p);
    bool atDeclaration(It& p);
    bool statement(It& p);
    bool stylesheet(It& p);

    template<class Element, class Separator>
    bool list(It& p, Element&& element, Separator&& separator);

    // Actions.
    void countLine();
    void simpleSelectorDone();
    void selectorDone();
    void declarationDone();
    void styleDone();

    // Recovery: reports the failure and scans from where for the character,
    // skipping comments and counting line feeds; the answer is the position
    // of the character, or after it, or the end of the text.
    [[noreturn]] void expected(It where, char const* what) const;
    void reportExpected(char const* what);
    It synchronise(It from, char c, bool consume);

    StyleParser2* m_parser;
    bv::symbol m_name;
    It m_begin = nullptr;
    It m_end = nullptr;
    int m_line = 1;
    int m_ruleStartLine = 1;

    tSimpleSelector m_simple;
    bool m_childRelation = false;
    std::vector<tSimpleSelector> m_simpleSelectors;
    std::string m_propertyName;
    tValue m_propertyValue;
    std::vector<Selector> m_ruleSelectors;
    std::vector<Property> m_ruleProperties;
};

} // namespace BV::BWL
