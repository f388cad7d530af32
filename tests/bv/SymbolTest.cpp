/*
 * Checks that bv::symbol interns text. Equal text from a std::string, a pointer with a length, or
 * a C string yields one shared entry, whose hash equals hash64 of the bytes. Empty and null text
 * give the default symbol, and comparison is by exact bytes, embedded NUL included. Interning from
 * several threads at once must agree on each entry. A last test covers VersionNumber's null check.
 */
#include "bv/commons.h"
#include "bv/symbol.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(Symbol, EqualTextGivesTheSameEntry)
{
    std::string const text = "Button";
    bv::symbol a(text);
    bv::symbol b("Button", 6);
    bv::symbol c("Button");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    // Equal string addresses show that both symbols refer to one stored entry, not two equal
    // copies.
    EXPECT_EQ(&a.string(), &b.string()); // one entry
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(a.hash(), bv::hash64("Button", 6));
    EXPECT_EQ(a.string(), "Button");
    EXPECT_FALSE(a == bv::symbol("button"));
}

TEST(Symbol, EmptyTextEqualsDefaultSymbol)
{
    EXPECT_EQ(bv::symbol(), bv::symbol(""));
    EXPECT_EQ(bv::symbol(), bv::symbol(std::string()));
    // A null pointer counts as empty text, not as an error.
    EXPECT_EQ(bv::symbol(), bv::symbol(static_cast<char const*>(nullptr)));
    EXPECT_TRUE(bv::symbol().empty());
    EXPECT_EQ(bv::symbol().string(), "");
}

TEST(Symbol, ComparesWithCStringByText)
{
    bv::symbol s("Label");
    EXPECT_TRUE(s == "Label");
    EXPECT_FALSE(s == "Label2");
    // Comparing with a null C string is false even though a null pointer builds the empty symbol.
    EXPECT_FALSE(s == static_cast<char const*>(nullptr));
}

TEST(Symbol, EmbeddedNulAndPrefixesAreDistinct)
{
    bv::symbol a("ab\0c", 4);
    bv::symbol b("ab", 2);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.string().size(), 4u);
}

// Four threads intern the same 2000 names in the same order. Matching symbols at each index across
// threads, and 2000 distinct set entries, show that no name got two entries and no two names
// merged.
TEST(Symbol, ConcurrentInterningAgrees)
{
    constexpr int kThreads = 4;
    constexpr int kNames = 2000;
    std::vector<std::vector<bv::symbol>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &results] {
            for (int i = 0; i < kNames; ++i)
                results[static_cast<std::size_t>(t)].emplace_back(std::string("name-") + std::to_string(i));
        });
    }
    for (auto& th : threads)
        th.join();
    std::set<bv::symbol> distinct;
    for (int i = 0; i < kNames; ++i) {
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(results[0][static_cast<std::size_t>(i)],
                      results[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)]);
        distinct.insert(results[0][static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kNames));
}

TEST(VersionNumber, IsNullWhenAllPartsAreZero)
{
    // A VersionNumber is null only when all four parts are zero; a single non-zero part is enough
    // to make it non-null.
    EXPECT_TRUE(bv::commons::isNull(bv::commons::VersionNumber{{0, 0, 0, 0}}));
    EXPECT_FALSE(bv::commons::isNull(bv::commons::VersionNumber{{0, 0, 0, 1}}));
}

} // namespace
