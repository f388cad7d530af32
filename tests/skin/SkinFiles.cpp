/*
 * Finds the skin's source and build folders from paths fixed at build time, and reads what they
 * hold: sorted lists of drawings and files, raw bytes, and pictures decoded by the program's own
 * reader. Sorting gives the tests a stable order.
 */
#include "SkinFiles.h"

#include "GP/FileStorage.h"
#include "GP/Stream.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace BV::test::skin {

std::filesystem::path sourceDir()
{
    return QDQ7_SKIN_SOURCE_DIR;
}

std::filesystem::path buildDir()
{
    return QDQ7_SKIN_BUILD_DIR;
}

std::vector<std::string> drawingNames()
{
    std::vector<std::string> names;
    // Only the top level of pictures is scanned, and the stem drops the extension, so x.svg yields
    // x.
    for (auto const& entry : std::filesystem::directory_iterator(sourceDir() / "pictures")) {
        if (entry.path().extension() == ".svg") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::filesystem::path> filesBelow(std::filesystem::path const& dir)
{
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(dir)) {
        return files;
    }
    for (auto const& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            // Relative paths let one list be joined onto either the source or the build folder.
            files.push_back(entry.path().lexically_relative(dir));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> readBytes(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as no bytes.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::unique_ptr<UIA::Picture> readPicture(std::filesystem::path const& path)
{
    GP::FileStorage file;
    if (!file.open(path.string(), GP::IStorage::eRead)) {
        return nullptr;
    }
    GP::Stream stream(&file);
    auto picture = std::make_unique<UIA::Picture>();
    // A failed open and an unreadable format both give null.
    if (!picture->readDetect(stream, UIA::PictureProperties::kOrientationVertical, true)) {
        return nullptr;
    }
    return picture;
}

} // namespace BV::test::skin
