/*
 * Unit tests for the storage layer: MemoryStorage over borrowed or growing buffers, FileStorage
 * over C streams with advisory locks, ResourceStorage over registered compiled resources, the
 * typed Stream readers and writers built on them, and Bundle's resource lookup. The tests drive a
 * storage through reads, writes and seeks, then check both the returned count and the state left
 * behind. That state (open, end or error) is how these storages report short or refused
 * operations. File tests first write their input into a TempDir with writeFile, and resource tests
 * register bytes and unregister them again.
 */
#include "GP/Bundle.h"
#include "GP/FileStream.h"
#include "GP/MemoryStream.h"
#include "GP/ResourceStream.h"
#include "TempDir.h"
#include "bv/compiled_resources.h"

#include <boost/filesystem.hpp>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace BV::GP;
namespace fs = boost::filesystem;

// Writes the bytes in binary mode so the file holds exactly the given content; a failing ASSERT_NE
// inside this void helper returns only from the helper, so the calling test keeps running.
void writeFile(fs::path const& p, std::string const& content)
{
    std::FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
}

TEST(MemoryStorage, ShortReadSetsErrorAndStops)
{
    std::uint8_t const bytes[] = {1, 2};
    MemoryStorage m;
    ASSERT_TRUE(m.init(IStorage::eRead, bytes, 2));
    std::uint8_t out[4] = {};
    // Asking for 4 of 2 available bytes copies the 2 and reports the shortfall as eError, not
    // eEnd; the read after that returns 0.
    EXPECT_EQ(m.read(out, 4), 2u);
    EXPECT_EQ(m.getState(), IStorage::eError);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(m.read(out, 1), 0u);
}

TEST(MemoryStorage, ExactReadReachesEndThenErrors)
{
    std::uint8_t const bytes[] = {1, 2, 3};
    MemoryStorage m;
    m.init(IStorage::eRead, bytes, 3);
    std::uint8_t out[3];
    // Reading exactly to the end gives eEnd, which differs from eError; only the next read past
    // the end turns it into an error.
    EXPECT_EQ(m.read(out, 3), 3u);
    EXPECT_EQ(m.getState(), IStorage::eEnd);
    EXPECT_EQ(m.read(out, 1), 0u);
    EXPECT_EQ(m.getState(), IStorage::eError);
}

TEST(MemoryStorage, SeekOutsideSetsErrorAndKeepsPosition)
{
    std::uint8_t bytes[8] = {};
    MemoryStorage m;
    m.init(IStorage::eReadWrite, bytes, 8);
    EXPECT_TRUE(m.seek64(3, IStorage::eSeekSet));
    // 9 lies beyond the 8-byte buffer; position 8 itself is allowed, as the relative seek further
    // down shows.
    EXPECT_FALSE(m.seek64(9, IStorage::eSeekSet));
    EXPECT_EQ(m.getState(), IStorage::eError);
    EXPECT_EQ(m.getPos64(), 3);
    EXPECT_FALSE(m.seek64(-4, IStorage::eSeekSet));
    // The end offset 8 plus INT64_MAX would overflow a signed 64-bit position, so the seek must be
    // rejected instead of wrapping around to some small value.
    EXPECT_FALSE(m.seek64(INT64_MAX, IStorage::eSeekEnd)); // no wrap-around
    EXPECT_EQ(m.getPos64(), 3);
    // A relative seek needs a healthy storage; an absolute one heals it.
    EXPECT_FALSE(m.seek64(1, IStorage::eSeekCur));
    // The end minus 1 gives 8 - 1 = 7, and a successful absolute seek clears the error back to
    // eOpen.
    EXPECT_TRUE(m.seek64(-1, IStorage::eSeekEnd));
    EXPECT_EQ(m.getState(), IStorage::eOpen);
    EXPECT_EQ(m.getPos64(), 7);
    // 7 + 1 = 8 equals the length, so the position is valid but the state becomes eEnd.
    EXPECT_TRUE(m.seek64(1, IStorage::eSeekCur));
    EXPECT_EQ(m.getState(), IStorage::eEnd);
}

TEST(MemoryStorage, FixedBufferWritesOnlyWhatFits)
{
    std::uint8_t bytes[3] = {};
    MemoryStorage m;
    m.init(IStorage::eWrite, bytes, 3);
    std::uint8_t const in[] = {7, 8, 9, 10};
    // A borrowed fixed buffer does not grow: 3 of the 4 bytes fit and are stored, and the short
    // write shows as eError.
    EXPECT_EQ(m.write(in, 4), 3u);
    EXPECT_EQ(m.getState(), IStorage::eError);
    EXPECT_EQ(bytes[2], 9);
}

TEST(MemoryStorage, ReadAccessNeverWrites)
{
    // Opened for reading over bytes that may be read-only.
    static std::uint8_t const constant[] = {1, 2, 3};
    MemoryStorage m;
    m.init(IStorage::eRead, constant, 3);
    std::uint8_t const in[] = {9};
    // The write is refused entirely: nothing is copied, the position stays 0 and the state becomes
    // eError.
    EXPECT_EQ(m.write(in, 1), 0u);
    EXPECT_EQ(m.getState(), IStorage::eError);
    EXPECT_EQ(m.getPos64(), 0);
    EXPECT_EQ(constant[0], 1);
}

TEST(MemoryStorage, OwnedBufferGrowsByStepOrFactor)
{
    std::vector<std::uint8_t> const in(10, 0xAB);
    MemoryStorage step;
    // Starts empty and grows in steps of 8, so 10 bytes take two steps and a capacity of 16.
    step.initGrowing(0, 8);
    EXPECT_EQ(step.write(in.data(), 10), 10u);
    EXPECT_EQ(step.size(), 16u);
    EXPECT_EQ(step.getState(), IStorage::eOpen);
    EXPECT_EQ(step.data()[9], 0xAB);
    // getLength is the written extent (10), separate from the capacity that size() reports (16).
    EXPECT_EQ(step.getLength(), 10u);
    EXPECT_EQ(step.write(in.data(), 6), 6u);
    // Filling the capacity exactly (10 + 6 = 16) leaves eEnd, as reading to the end does.
    EXPECT_EQ(step.getState(), IStorage::eEnd);
    // Overwriting byte 2 after seeking back must not shrink the length.
    step.seek64(2, IStorage::eSeekSet);
    step.write(in.data(), 1);
    EXPECT_EQ(step.getLength(), 16u); // the furthest write counts

    MemoryStorage factor;
    // No step, so each growth adds half the current size, truncated: 4 + 2 = 6, 6 + 3 = 9, 9 + 4 =
    // 13 (half of 9 is 4.5). 13 is the first size that holds 10 bytes.
    factor.initGrowing(4, 0, 0.5f);
    EXPECT_EQ(factor.write(in.data(), 10), 10u);
    EXPECT_EQ(factor.size(), 13u); // 4 -> 6 -> 9 -> 13

    MemoryStorage empty; // zero size with only a factor: grows to what is needed
    empty.initGrowing(0, 0, 2.0f);
    EXPECT_EQ(empty.write(in.data(), 5), 5u);
    // 2.0 times a zero size adds nothing, so the size comes out at exactly the 5 bytes written.
    EXPECT_EQ(empty.size(), 5u);
}

TEST(MemoryStorage, ClosedStorageRefusesEverything)
{
    MemoryStorage m;
    std::uint8_t b = 0;
    EXPECT_FALSE(m.isOpen());
    EXPECT_EQ(m.read(&b, 1), 0u);
    EXPECT_EQ(m.write(&b, 1), 0u);
    // -1 is the position a storage reports when nothing is open.
    EXPECT_EQ(m.getPos64(), -1);
    EXPECT_FALSE(m.seek64(0, IStorage::eSeekSet));
}

TEST(Stream, ByteOrders)
{
    std::uint8_t const bytes[] = {1, 2, 3, 4, 0xFF, 0xFE, 0};
    MemoryStream s;
    s.init(IStorage::eRead, bytes, sizeof bytes);
    // The default byte order is little-endian: bytes 01 02 03 04 read as 0x04030201.
    EXPECT_EQ(s.readU32(), 0x04030201u);
    s.seek64(0, IStorage::eSeekSet);
    s.setByteOrder(Endian::eBigEndian);
    EXPECT_EQ(s.readU32(), 0x01020304u);
    // After rewinding, big-endian gives 0x01020304. The next bytes FF FE form 0xFFFE, which is -2
    // as a signed 16-bit value, and the byte 0 reads as false.
    EXPECT_EQ(s.readS16(), -2);
    EXPECT_FALSE(s.readBoolean());
    // Missing bytes read as 0 and show in the state.
    EXPECT_EQ(s.readU8(), 0u);
    EXPECT_EQ(s.getState(), IStorage::eError);
}

TEST(Stream, WritesRoundTrip)
{
    MemoryStream s;
    s.initGrowing(0, 16);
    // Little-endian by default, so byte 0 holds the low byte D4.
    s.writeU32(0xA1B2C3D4u);
    s.setByteOrder(Endian::eBigEndian);
    // -2 in big-endian is FF FF FF FE at offsets 4 to 7.
    s.writeS32(-2);
    s.writeBoolean(true);
    s.writeU16(0x0102);
    // true is stored as a single byte 1 at offset 8, then 0x0102 big-endian puts 01 at 9 and 02 at
    // 10, so the position is 4 + 4 + 1 + 2 = 11.
    EXPECT_EQ(s.getPos64(), 11);
    std::uint8_t const* d = s.storage().data();
    EXPECT_EQ(d[0], 0xD4);
    EXPECT_EQ(d[4], 0xFF);
    EXPECT_EQ(d[7], 0xFE);
    EXPECT_EQ(d[8], 1);
    EXPECT_EQ(d[9], 1);
    // Reading back only matches when each value uses the byte order it was written in.
    s.seek64(0, IStorage::eSeekSet);
    s.setByteOrder(Endian::eLittleEndian);
    EXPECT_EQ(s.readU32(), 0xA1B2C3D4u);
    s.setByteOrder(Endian::eBigEndian);
    EXPECT_EQ(s.readS32(), -2);
}

TEST(FileStorage, ReadsWithStates)
{
    testsupport::TempDir const dir("gp-test");
    writeFile(dir.boostPath() / "f.bin", "abcd");
    FileStream s;
    ASSERT_TRUE(s.open(dir.boostPath() / "f.bin", IStorage::eRead));
    // The length of "abcd", recorded when the file is opened.
    EXPECT_EQ(s.storage().getSizeAtOpen(), 4u);
    // 'a' is 0x61 and 'b' is 0x62, so little-endian order gives 0x6261.
    EXPECT_EQ(s.readU16(), 0x6261u);
    EXPECT_EQ(s.getState(), IStorage::eOpen);
    char rest[8] = {};
    // Only "cd" remains, so a request for 8 bytes returns 2 and sets eError, as a memory storage
    // does.
    EXPECT_EQ(s.read(rest, 8), 2u);
    EXPECT_EQ(s.getState(), IStorage::eError);
    // A failed seek keeps the error; a successful one heals it.
    EXPECT_FALSE(s.seek64(-100, IStorage::eSeekSet));
    EXPECT_EQ(s.getState(), IStorage::eError);
    EXPECT_TRUE(s.seek64(1, IStorage::eSeekSet));
    EXPECT_EQ(s.getState(), IStorage::eOpen);
    EXPECT_EQ(s.getPos64(), 1);
    EXPECT_EQ(s.readU8(), 'b');
    s.close();
    EXPECT_FALSE(s.isOpen());
    // A closed file storage reports -1, like a memory storage that was never opened.
    EXPECT_EQ(s.getPos64(), -1);
}

// A seek with a mode the storage does not know keeps the position, and the
// position's state applies as for any other target: an error state heals.
TEST(Storages, AnUnknownSeekModeKeepsThePosition)
{
    // Cast into eSeekMode as a mode the storages do not handle.
    auto const unknown = static_cast<IStorage::eSeekMode>(7);
    // Runs the same sequence on each storage over "abcdef": seek to 2, read 'c' to reach 3, and
    // force eError with a failing seek. The unknown-mode seek must then succeed, keep position 3
    // and restore eOpen, so the next read yields 'd'.
    auto check = [&](IStorage& storage, char const* what) {
        // Labels failures with the storage kind, because the lambda's assertions are shared; a
        // failed ASSERT returns only from the lambda.
        SCOPED_TRACE(what);
        ASSERT_TRUE(storage.seek64(2, IStorage::eSeekSet));
        char bytes[8];
        EXPECT_EQ(storage.read(bytes, 1), 1u);
        EXPECT_FALSE(storage.seek64(-100, IStorage::eSeekSet));
        ASSERT_EQ(storage.getState(), IStorage::eError);
        EXPECT_TRUE(storage.seek64(1, unknown));
        EXPECT_EQ(storage.getPos64(), 3);
        EXPECT_EQ(storage.getState(), IStorage::eOpen);
        EXPECT_EQ(storage.read(bytes, 1), 1u);
        EXPECT_EQ(bytes[0], 'd');
    };
    char const content[] = "abcdef";
    MemoryStorage memory;
    // Six bytes, which leaves the array's terminating null outside the storage.
    memory.init(IStorage::eRead, content, 6);
    check(memory, "memory");
    // At the end the end state applies.
    ASSERT_TRUE(memory.seek64(0, IStorage::eSeekEnd));
    // The offset -3 is ignored and the position stays at 6.
    EXPECT_TRUE(memory.seek64(-3, unknown));
    EXPECT_EQ(memory.getPos64(), 6);
    EXPECT_EQ(memory.getState(), IStorage::eEnd);

    testsupport::TempDir const dir("gp-test");
    // The array converts to std::string up to its null, so the file holds the same six bytes as
    // the memory storage.
    writeFile(dir.boostPath() / "f.bin", content);
    FileStorage file;
    ASSERT_TRUE(file.open(dir.boostPath() / "f.bin", IStorage::eRead));
    check(file, "file");
}

TEST(FileStorage, OpenModes)
{
    testsupport::TempDir const dir("gp-test");
    FileStorage f;
    EXPECT_FALSE(f.open(dir.boostPath(), IStorage::eRead)); // a directory
    EXPECT_FALSE(f.open(dir.boostPath() / "missing", IStorage::eRead));
    EXPECT_EQ(f.getState(), IStorage::eError);
    // Opening without any access fails whatever the path.
    EXPECT_FALSE(f.open(dir.boostPath() / "x", IStorage::eAccessNone));
    // eReadWrite creates a missing file but not its missing parent folders.
    EXPECT_FALSE(f.open(dir.boostPath() / "missing" / "below", IStorage::eReadWrite));

    fs::path const created = dir.boostPath() / "new.bin";
    ASSERT_TRUE(f.open(created, IStorage::eReadWrite)); // "w+b" creates it
    EXPECT_TRUE(fs::exists(created));
    EXPECT_EQ(f.write("xyz", 3), 3u);
    ASSERT_TRUE(f.open(created, IStorage::eReadWrite)); // reopened "r+b": kept
    EXPECT_EQ(f.getSizeAtOpen(), 3u);
    // Overwrites the first byte in place, without truncating or appending, so the file becomes
    // "Qyz".
    EXPECT_EQ(f.write("Q", 1), 1u);
    f.close();
    std::string content(3, '\0');
    ASSERT_TRUE(f.open(created, IStorage::eRead));
    EXPECT_EQ(f.read(content.data(), 3), 3u);
    EXPECT_EQ(content, "Qyz");
    EXPECT_EQ(f.write("a", 1), 0u); // read-only C stream
    EXPECT_EQ(f.getState(), IStorage::eError);
}

TEST(FileStorage, AdvisoryLockIsExclusive)
{
    testsupport::TempDir const dir("gp-test");
    fs::path const p = dir.boostPath() / "locked";
    writeFile(p, "x");
    FileStorage holder;
    // eTryLock takes an exclusive advisory lock, and a second eTryLock open of the same file fails
    // instead of waiting.
    ASSERT_TRUE(holder.open(p, IStorage::eReadWrite, IStorage::eTryLock));
    EXPECT_TRUE(holder.isLocked());
    FileStorage other;
    EXPECT_FALSE(other.open(p, IStorage::eRead, IStorage::eTryLock));
    EXPECT_EQ(other.getState(), IStorage::eError);
    // Advisory locks bind only the openers that ask for one, so eNoLock still opens; reopening
    // replaces this storage's earlier failed open.
    EXPECT_TRUE(other.open(p, IStorage::eRead, IStorage::eNoLock));
    holder.close();
    // Closing the holder releases its lock.
    EXPECT_TRUE(other.open(p, IStorage::eRead, IStorage::eTryLock));
}

TEST(ResourceStorage, ReadsCompiledResources)
{
    static std::uint8_t const font[] = {0, 1, 0, 0, 42};
    // Registered under a symbol and the id 1; init finds it by that id together with a
    // four-character code built from the same text.
    bv::compiled_resources::register_resource(bv::symbol("TTFx"), 1,
                                              bv::compiled_resources::byte_range(font, 5));
    ResourceStream s;
    ASSERT_TRUE(s.init(nullptr, 1, makeFourCharCode("TTFx")));
    EXPECT_EQ(s.storage().size(), 5u);
    s.setByteOrder(Endian::eBigEndian);
    // Big-endian bytes 00 01 00 00 give 0x00010000.
    EXPECT_EQ(s.readU32(), 0x00010000u);
    EXPECT_EQ(s.write("a", 1), 0u);
    EXPECT_EQ(s.getState(), IStorage::eError);
    // An absolute seek clears the error left by the refused write, and reading the last byte at
    // offset 4 leaves eEnd.
    EXPECT_TRUE(s.seek64(4, IStorage::eSeekSet));
    EXPECT_EQ(s.readU8(), 42);
    EXPECT_EQ(s.getState(), IStorage::eEnd);
    // Unregistered so later tests start without this entry.
    bv::compiled_resources::unregister_resource(bv::symbol("TTFx"), 1);

    // By name: the resource's name alone is the key, whatever its type.
    static char const sheet[] = "Pane { }";
    bv::compiled_resources::register_resource(
        bv::symbol("skin/Styles.txt"),
        bv::compiled_resources::byte_range(reinterpret_cast<std::uint8_t const*>(sheet), sizeof sheet - 1));
    ResourceStream byName;
    ASSERT_TRUE(byName.init(nullptr, "skin/Styles.txt", makeFourCharCode("TEXT")));
    std::string text(8, '\0');
    EXPECT_EQ(byName.read(text.data(), 8), 8u);
    EXPECT_EQ(text, "Pane { }");
    EXPECT_EQ(byName.getState(), IStorage::eEnd);
    EXPECT_EQ(byName.getPos64(), 8);
    bv::compiled_resources::unregister_resource(bv::symbol("skin/Styles.txt"));
}

TEST(ResourceStorage, MissingResourceReportsOnStandardError)
{
    ResourceStorage r;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(r.init(nullptr, 3, makeFourCharCode("NoNe")));
    EXPECT_FALSE(r.init(nullptr, "skin.txt", makeFourCharCode("TEXT")));
    // Each failed lookup writes one line: for an id lookup the type code and then the id, for a
    // name lookup the name only.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cannot resolve resource: NoNe 3\ncannot resolve resource: skin.txt\n");
    EXPECT_FALSE(r.isOpen());
}

TEST(Bundle, FindsResourcesAndLocalizations)
{
    testsupport::TempDir const dir("gp-test");
    fs::create_directories(dir.boostPath() / "DEU.lproj");
    fs::create_directories(dir.boostPath() / "FRA.lproj");
    writeFile(dir.boostPath() / "DEU.lproj" / "lib.mo", "");
    writeFile(dir.boostPath() / "notes.lproj", ""); // a file, not a language folder
    Bundle b(dir.boostPath());
    // Only folders with the .lproj extension count, and they are listed by their stem.
    EXPECT_EQ(b.localizations(), (std::vector<std::string>{"DEU", "FRA"}));
    // Joins folder, name and type below the bundle directory and returns that path only when a
    // file exists there, otherwise an empty path.
    EXPECT_EQ(b.pathForResource("lib", "mo", "DEU.lproj"), dir.boostPath() / "DEU.lproj" / "lib.mo");
    EXPECT_TRUE(b.pathForResource("lib", "mo", "FRA.lproj").empty());
    EXPECT_TRUE(b.pathForResource("DEU", "lproj").empty()); // a folder
}

TEST(Bundle, MainIsBesideTheExecutableOrOverridden)
{
    fs::path const exeDir = Bundle::executableDirectory();
    ASSERT_FALSE(exeDir.empty());
    // The executable directory must hold the test binary gp_tests.
    EXPECT_TRUE(fs::exists(exeDir / "gp_tests"));
    // The main bundle's resources are expected at kRelativeResourcePath below the executable
    // directory's parent, normalised; main() is null when that folder is missing.
    fs::path const expected = (exeDir / ".." / Bundle::kRelativeResourcePath).lexically_normal();
    Bundle const* main = Bundle::main();
    if (fs::is_directory(expected)) {
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->resourceDirectory(), expected);
    } else {
        EXPECT_EQ(main, nullptr);
    }
    // An empty override makes main() null even where the default folder exists. A non-empty path
    // is used as given, and nullopt brings back the default lookup.
    Bundle::overrideMain(fs::path());
    EXPECT_EQ(Bundle::main(), nullptr);
    Bundle::overrideMain(fs::path("/somewhere"));
    ASSERT_NE(Bundle::main(), nullptr);
    EXPECT_EQ(Bundle::main()->resourceDirectory(), fs::path("/somewhere"));
    Bundle::overrideMain(std::nullopt);
    EXPECT_EQ(Bundle::main() != nullptr, fs::is_directory(expected));
}

} // namespace
