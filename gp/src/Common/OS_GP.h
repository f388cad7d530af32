#pragma once
// What the foundation's platform-free files ask of the platform; each platform
// supplies it in files named after the class (gp/src/Linux/*_GP_LINUX.cpp).

#include <cstdint>
#include <cstdio>

namespace BV::GP::DETAIL {

// File storages: an exclusive advisory lock on an open file (waiting for it,
// or failing at once), its release, the file's size, and 64-bit positions
// (origin 0 start, 1 current position, 2 end).
bool lockFile(std::FILE* file, bool wait);
void unlockFile(std::FILE* file);
std::uint64_t fileSize(std::FILE* file);
bool seekFile(std::FILE* file, std::int64_t offset, int origin);
std::int64_t filePosition(std::FILE* file);

// Whether the process runs with the rights of the superuser (real and
// effective).
bool runsAsRoot();

} // namespace BV::GP::DETAIL
