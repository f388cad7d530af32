#pragma once
// A temporary skin world for the resource tests: a root folder for skin,
// program and resource folders, the program's bundle pointed into it, the
// toolkit's settings at their defaults, and a sink that records every
// stylesheet and resource message.

#include "TgaFile.h"

#include "BWL/Skin/Lib.h"
#include "BWL/Style/StyleSheetErrorsLogSource.h"
#include "GP/Bundle.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace BV::BWL::test {

class SkinFixture : public ::testing::Test
{
public:
    // An uncompressed 32-bit TGA of w x h pixels, all of the colour.
    static std::string tga(int w, int h, std::uint32_t colour)
    {
        return tgaFile(w, h, [colour](int, int) { return colour; });
    }

protected:
    void SetUp() override
    {
        m_sink = StyleSheetErrorsLogSource::addSink([this](std::string const& line) { m_messages.push_back(line); });
        Lib::setSearchSkinDirectory(false);
        Lib::setFontHintingEnabled(false);
        GP::Bundle::overrideMain(m_root / "bundle");
        boost::filesystem::create_directories(m_root / "bundle");
    }

    void TearDown() override
    {
        StyleSheetErrorsLogSource::removeSink(m_sink);
        Lib::setSearchSkinDirectory(false);
        GP::Bundle::overrideMain(std::nullopt);
    }

    // Writes root/relative (folders made as needed) and answers its path.
    boost::filesystem::path write(std::string const& relative, std::string const& bytes)
    {
        boost::filesystem::path const path = m_root / relative;
        boost::filesystem::create_directories(path.parent_path());
        std::ofstream(path.string(), std::ios::binary) << bytes;
        return path;
    }

    std::vector<std::string> takeMessages() { return std::exchange(m_messages, {}); }

    testsupport::TempDir const m_rootDir{"skin"};
    boost::filesystem::path const m_root = m_rootDir.boostPath();
    std::vector<std::string> m_messages;
    int m_sink = 0;
};

} // namespace BV::BWL::test
