/*
 * Gives the firmware image linked into the program as a fixed-length byte span, checking the
 * linked length once against kQuillonDeckmateQ7Size.
 */
#include "FWL/QuillonDeckmateQ7.h"

#include "bv/compiled_resources.h"
#include "bv/symbol.h"

#include <stdexcept>

namespace BV::FWL {

std::span<std::uint8_t const, kQuillonDeckmateQ7Size> QuillonDeckmateQ7()
{
    // Linked in by the build (qdq7_embed_resource); looked up once.
    static std::uint8_t const* const s_data = [] {
        auto const data =
            bv::compiled_resources::resolve_resource_data(bv::symbol(kQuillonDeckmateQ7ResourceName));
        // A throw leaves s_data uninitialised, so the next call looks the resource up again.
        if (data.size() != kQuillonDeckmateQ7Size)
            throw std::runtime_error("the linked firmware image has the wrong length");
        return data.data();
    }();
    return std::span<std::uint8_t const, kQuillonDeckmateQ7Size>(s_data, kQuillonDeckmateQ7Size);
}

} // namespace BV::FWL
