#include "bv/compiled_resources.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

namespace cr = bv::compiled_resources;

std::string text(cr::byte_range r)
{
    return std::string(reinterpret_cast<char const*>(r.data()), r.size());
}

TEST(CompiledResources, LinkedFilesAreRegistered)
{
    EXPECT_EQ(text(cr::resolve_resource_data(bv::symbol("sample"))), "linked bytes\n");
    // A file produced at build time, registered with a type index.
    EXPECT_EQ(text(cr::resolve_resource_data(bv::symbol("TEST"), 7)), "made at build time");
    // Linked through a static library that nothing else references.
    EXPECT_EQ(text(cr::resolve_resource_data(bv::symbol("from-library"))), "linked bytes\n");
}

TEST(CompiledResources, LinkedDataIsFollowedByNul)
{
    auto const r = cr::resolve_resource_data(bv::symbol("sample"));
    EXPECT_EQ(r.data()[r.size()], 0);
}

TEST(CompiledResources, MissingResourceThrows)
{
    EXPECT_THROW(cr::resolve_resource_data(bv::symbol("no-such-resource")), std::runtime_error);
    // The name alone does not find a block registered with a type index, nor
    // another index.
    EXPECT_THROW(cr::resolve_resource_data(bv::symbol("TEST")), std::runtime_error);
    EXPECT_THROW(cr::resolve_resource_data(bv::symbol("TEST"), 8), std::runtime_error);
    try {
        cr::resolve_resource_data(bv::symbol("no-such-resource"));
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "resource not found");
    }
}

TEST(CompiledResources, RegisterAndUnregister)
{
    static unsigned char const bytes[] = {1, 2, 3};
    cr::register_resource(bv::symbol("runtime"), 3, cr::byte_range(bytes, 3));
    EXPECT_EQ(cr::resolve_resource_data(bv::symbol("runtime"), 3).data(), bytes);
    EXPECT_TRUE(cr::unregister_resource(bv::symbol("runtime"), 3));
    EXPECT_FALSE(cr::unregister_resource(bv::symbol("runtime"), 3));
    EXPECT_THROW(cr::resolve_resource_data(bv::symbol("runtime"), 3), std::runtime_error);
}

} // namespace
