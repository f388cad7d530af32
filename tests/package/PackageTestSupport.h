#pragma once
// Shared by the installation and package tests: files read whole, a temporary
// folder that goes away with the test, and programs run to their end (the
// USB tests' runner).

#include "ProgramRunner.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace BV::Testing {

using BHL2::Testing::contains;
using BHL2::Testing::runProgram;
using BHL2::Testing::tProgram;

inline std::string readFile(boost::filesystem::path const& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(boost::filesystem::path const& path, std::string const& text)
{
    std::ofstream out(path.string(), std::ios::binary);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

inline std::vector<std::string> lines(std::string const& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// A fresh folder below /tmp (never inside the source or build tree, so that a
// program run from it cannot reach them by relative paths), removed with its
// contents at the end.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        std::string pattern = "/tmp/qdq7-package-test-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TemporaryFolder()
    {
        boost::system::error_code ec;
        boost::filesystem::remove_all(m_path, ec);
    }
    TemporaryFolder(TemporaryFolder const&) = delete;
    TemporaryFolder& operator=(TemporaryFolder const&) = delete;

    boost::filesystem::path const& path() const noexcept { return m_path; }

private:
    boost::filesystem::path m_path;
};

} // namespace BV::Testing
