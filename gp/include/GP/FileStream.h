#pragma once
// A stream over a file storage it owns; destroying it closes the file.

#include "GP/FileStorage.h"
#include "GP/Stream.h"

namespace BV::GP {

template<class StreamT>
class FileStreamBase : public StreamT
{
public:
    FileStreamBase() : StreamT(&m_storage) {}

    bool open(boost::filesystem::path const& path, IStorage::eAccessMode access,
              IStorage::eLockingMode locking = IStorage::eNoLock)
    {
        return m_storage.open(path, access, locking);
    }
    void close() { m_storage.close(); }
    bool isOpen() const { return m_storage.isOpen(); }
    FileStorage& storage() noexcept { return m_storage; }

private:
    FileStorage m_storage;
};

using FileStream = FileStreamBase<Stream>;

} // namespace BV::GP
