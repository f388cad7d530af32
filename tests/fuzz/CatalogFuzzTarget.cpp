// The catalog (.mo) reader under arbitrary bytes: a catalog that a translator
// or a damaged file may hand the program. What was read is looked up once.

#include "FuzzTargets.h"

#include "GP/GetTextLoader.h"
#include "GP/MemoryStream.h"

namespace BV::UIA::fuzz {

int catalog(std::uint8_t const* data, std::size_t size)
{
    GP::MemoryStream stream;
    stream.init(GP::IStorage::eRead, data, size);
    GP::GetTextLoader loader;
    loader.loadDomain(stream);
    for (char const* key : {"", "OK", "Cancel", "Yes", "No"})
        (void)loader.getLoadedText(key).size();
    return 0;
}

} // namespace BV::UIA::fuzz
