#pragma once
// A file as a storage (C stdio), with an optional exclusive advisory lock.

#include "GP/IStorage.h"

#include <boost/filesystem/path.hpp>
#include <cstdio>

namespace BV::GP {

class FileStorage : public IStorage
{
public:
    FileStorage() = default;
    ~FileStorage() override;

    // Access eRead ("rb", a directory fails), eWrite ("wb") or eReadWrite
    // ("r+b", or "w+b" when the path does not exist). An open storage is
    // closed first.
    bool open(boost::filesystem::path const& path, eAccessMode access, eLockingMode locking = eNoLock);
    void close();

    std::size_t read(void* destination, std::size_t count) override;
    std::size_t write(void const* source, std::size_t count) override;
    std::int64_t getPos64() const override;
    bool seek64(std::int64_t offset, eSeekMode mode) override;

    boost::filesystem::path const& getPath() const noexcept { return m_path; }
    // The file's size when it was opened.
    std::uint64_t getSizeAtOpen() const noexcept { return m_size; }
    bool isLocked() const noexcept { return m_bLocked; }

private:
    std::FILE* m_file = nullptr;
    bool m_bLocked = false;
    boost::filesystem::path m_path;
    std::uint64_t m_size = 0;
};

} // namespace BV::GP
