/*
 * Finds skin resources and caches the fonts and pictures built from them. On the first request the
 * location is settled once: a "skin" directory under the search directories, otherwise the app
 * bundle's skin directory, with the linked compiled resources as the last fallback.
 * getResourceStream opens pictures, style sheets and fonts from a per-type subdirectory. getFont
 * caches fonts by creation data, and getImage hands out LazyPicture loaders that cache pictures by
 * scaled name and properties. Each loader holds only a weak reference to this container, so a
 * loader that outlives the container yields nothing.
 */
#include "BWL/Skin/ManagerContainer.h"

#include "BWL/Skin/Lib.h"
#include "BWL/Style/StyleSheetErrorsLogSource.h"
#include "BWL/Style/StyleSheetManager.h"
#include "GP/Bundle.h"
#include "GP/DebugTrace.h"
#include "GP/FileStream.h"
#include "GP/MemoryStream.h"
#include "UIA/Picture.h"
#include "bv/compiled_resources.h"

#include <boost/filesystem/operations.hpp>
#include <cmath>
#include <iterator>
#include <exception>
#include <fmt/format.h>

namespace BV::BWL {

namespace fs = boost::filesystem;

namespace {

// A name that stays inside the directory it is looked up in.
bool isConfinedName(std::string_view name)
{
    // Empty names, embedded NUL bytes and names starting with '/' are refused. Any ".." component
    // is refused too, so "a/../b" fails while "a/b" passes.
    if (name.empty() || name.find('\0') != std::string_view::npos || name.front() == '/')
        return false;
    for (fs::path const& part : fs::path(std::string(name))) {
        if (part == "..")
            return false;
    }
    return true;
}

// A regular file of bounded size, opened for reading; null otherwise.
std::shared_ptr<GP::Stream> openSkinFile(fs::path const& path)
{
    // The error-code overloads keep these calls from throwing. A failed size query returns the
    // largest value and sets the error, and either one refuses the file.
    boost::system::error_code error;
    if (!fs::is_regular_file(path, error) || fs::file_size(path, error) > ManagerContainer::kMaxResourceSize ||
        error)
        return nullptr;
    auto stream = std::make_shared<GP::FileStream>();
    if (!stream->open(path, GP::IStorage::eRead))
        return nullptr;
    return stream;
}

// The linked resource registered under key, or null. The registry is asked
// directly: a missing high-resolution variant is normal and must not print.
std::shared_ptr<GP::Stream> openLinkedResource(std::string const& key)
{
    try {
        // Any std::exception thrown by the lookup or the stream setup becomes a null stream.
        auto const range = bv::compiled_resources::resolve_resource_data(bv::symbol(key));
        auto stream = std::make_shared<GP::MemoryStream>();
        stream->init(GP::IStorage::eRead, static_cast<void const*>(range.data()), range.size());
        return stream;
    } catch (std::exception const&) {
        return nullptr;
    }
}

} // namespace

// m_self is a shared pointer to this container, and picture loaders keep only weak copies of it.
// Those copies expire when the container, and with it m_self, is destroyed.
ManagerContainer::ManagerContainer()
    : m_self(std::make_shared<ManagerContainer*>(this)), m_styleSheetManager(std::make_unique<StyleSheetManager>(*this))
{}

ManagerContainer::~ManagerContainer() = default;

ManagerContainer* ManagerContainer::get()
{
    return Lib::getManagerContainer();
}

namespace {

struct tTypeNames
{
    char const* directory;
    char const* linkedCode;
};
// Rows are indexed by eResourceType values, so the enum order must match the row order: pictures,
// style sheets, fonts.
constexpr tTypeNames kTypeNames[] = {{"pictures", "PICTURE"}, {"stylesheets", "STYLESHEET"}, {"fonts", "TTFd"}};

} // namespace

char const* ManagerContainer::getTypeDirectory(eResourceType type) noexcept
{
    // An out-of-range type gives an empty name rather than reading past the table.
    return type < std::size(kTypeNames) ? kTypeNames[type].directory : "";
}

char const* ManagerContainer::getLinkedResourceCode(eResourceType type) noexcept
{
    return type < std::size(kTypeNames) ? kTypeNames[type].linkedCode : "";
}

void ManagerContainer::setSkinSearchDirectories(std::vector<fs::path> directories)
{
    m_skinSearchDirectories = std::move(directories);
}

void ManagerContainer::checkResourcesLocation()
{
    // With skin-directory search switched off, only app resources are used and the bundle check
    // below is skipped, leaving m_bundleHasNoSkin as it was.
    if (!Lib::getSearchSkinDirectory()) {
        m_locationMode = eLocationAppResources;
        return;
    }
    std::vector<fs::path> directories;
    // A set list replaces the defaults, which are the executable's directory and the current
    // directory. A failed current_path gives an empty path, which the loop skips.
    if (m_skinSearchDirectories) {
        directories = *m_skinSearchDirectories;
    } else {
        directories.push_back(GP::Bundle::executableDirectory());
        boost::system::error_code error;
        directories.push_back(fs::current_path(error));
    }
    for (fs::path const& directory : directories) {
        if (directory.empty())
            continue;
        boost::system::error_code error;
        fs::path const skin = directory / "skin";
        // The first directory with a "skin" subdirectory wins, so list order is priority.
        if (fs::is_directory(skin, error)) {
            m_skinDirectory = skin;
            m_locationMode = eLocationSkinDirectory;
            return;
        }
    }
    m_locationMode = eLocationAppResources;
    GP::Bundle const* bundle = GP::Bundle::main();
    boost::system::error_code error;
    // This is recorded so that later lookups skip the bundle, and its warning, when the bundle has
    // no skin directory.
    m_bundleHasNoSkin = !bundle || !fs::is_directory(bundle->resourceDirectory() / "skin", error);
}

std::shared_ptr<GP::Stream> ManagerContainer::getResourceStream(GP::CharSequence<char> const& nameText,
                                                                eResourceType type, bool reportMissing)
{
    // The location is settled on the first request and kept afterwards; setSkinSearchDirectories
    // only stores a list, so calling it after that first request changes nothing here.
    if (m_locationMode == eLocationUndetermined)
        checkResourcesLocation();
    std::string const name = nameText.str();
    bool const confined = isConfinedName(name);

    if (m_locationMode == eLocationSkinDirectory) {
        fs::path const path = m_skinDirectory / getTypeDirectory(type) / name;
        // A name that could leave the directory is never opened, but it is still reported as
        // missing.
        std::shared_ptr<GP::Stream> stream = confined ? openSkinFile(path) : nullptr;
        if (!stream && reportMissing)
            StyleSheetErrorsLogSource::log(
                fmt::format("BWL::ManagerContainer::getResourceStream - can't find resource: {0}", path.string()));
        return stream;
    }

    if (m_locationMode == eLocationAppResources) {
        std::shared_ptr<GP::Stream> stream;
        // When the bundle has no skin, or the file fails to open, the linked resources are tried
        // next; with reportMissing set, each failure is logged.
        if (!m_bundleHasNoSkin) {
            GP::Bundle const* bundle = GP::Bundle::main();
            if (bundle && confined)
                stream = openSkinFile(bundle->resourceDirectory() / "skin" / getTypeDirectory(type) / name);
            if (!stream && reportMissing)
                StyleSheetErrorsLogSource::log(fmt::format(
                    "BWL::ManagerContainer::getResourceStream - warning: can't load resource {} from app bundle",
                    name));
        }
        if (!stream)
            stream = getStreamFromGPResources(name, type, reportMissing);
        return stream;
    }

    GP::DebugTrace::printLine(nullptr, "BWL::ManagerContainer::getResourceStream - can't determin proper resource path");
    return nullptr;
}

std::shared_ptr<GP::Stream> ManagerContainer::getStreamFromGPResources(std::string const& name, eResourceType type,
                                                                       bool reportMissing)
{
    if (name.empty())
        return nullptr;
    // The lookup tries the type code first, then the bare name. For example, "button.png" as a
    // picture tries "PICTURE/button.png" and then "button.png".
    auto stream = openLinkedResource(std::string(getLinkedResourceCode(type)) + "/" + name);
    if (!stream)
        stream = openLinkedResource(name);
    if (!stream && reportMissing)
        StyleSheetErrorsLogSource::log(
            fmt::format("BWL::ManagerContainer::getStreamFromGPResources - can't load linked resource {}", name));
    return stream;
}

UIA::Font::CreateData const& ManagerContainer::getDefaultFontData()
{
    // The default data is built once per container: resource 1, size 12, and hinting as Lib
    // reports it at the first call.
    if (!m_defaultFontData) {
        UIA::Font::CreateData data;
        data.resourceId = 1;
        data.size = 12;
        data.style = Lib::isFontHintingEnabled() ? UIA::Font::kFontHinting : 0;
        data.engine = nullptr; // the system engine
        m_defaultFontData = data;
    }
    return *m_defaultFontData;
}

UIA::Font const* ManagerContainer::getFont(UIA::Font::CreateData const& data)
{
    // operator[] inserts an empty slot for a new key, so a failed creation leaves an empty entry
    // that is tried again on the next call with the same data.
    std::shared_ptr<UIA::Font>& cached = m_fonts[data];
    if (cached)
        return cached.get();
    auto font = std::make_shared<UIA::Font>();
    bool created = false;
    // A font family or a non-zero resource id creates the font from the data directly; otherwise
    // data.name is opened as a font resource.
    if ((data.style & UIA::Font::kFontFamily) || data.resourceId != 0) {
        created = font->create(data);
    } else if (auto stream = getResourceStream(data.name, eFont, true)) {
        created = font->create(*stream, data);
    }
    if (created)
        cached = std::move(font);
    // The result is null when creation failed.
    return cached.get();
}

LazyPicture ManagerContainer::getImage(std::string const& name, UIA::PictureProperties const& properties)
{
    std::weak_ptr<ManagerContainer*> const container = m_self;
    return LazyPicture([container, name, properties](float scale) -> std::shared_ptr<UIA::Picture const> {
        auto const alive = container.lock();
        // A loader that outlives its container returns null without touching it.
        if (!alive)
            return nullptr;
        ManagerContainer& self = **alive;
        // The name is first mapped for the scale, and the key also holds the properties, so one
        // file read with different properties gives separate pictures.
        tPictureKey key{UIA::resolveHiDPIUrl(name, scale), properties};
        if (auto found = self.m_pictures.find(key); found != self.m_pictures.end())
            return found->second;
        std::shared_ptr<UIA::Picture> picture;
        self.loadImage(picture, key.name, properties, scale);
        if (!picture)
            return nullptr;
        return self.m_pictures.emplace(std::move(key), std::move(picture)).first->second;
    });
}

void ManagerContainer::loadImage(std::shared_ptr<UIA::Picture>& picture, std::string const& name,
                                 UIA::PictureProperties const& properties, float scale)
{
    // Only a miss at scale 1 is reported; a missing high-resolution variant is expected.
    auto stream = getResourceStream(name, ePicture, scale == 1.0f);
    if (!stream) {
        picture.reset();
        return;
    }
    // Stream data is read little-endian.
    stream->setByteOrder(GP::Endian::eLittleEndian);
    if (!picture)
        picture = std::make_shared<UIA::Picture>();
    if (!picture->readDetect(*stream, properties.getAnimationOrientation(), true)) {
        picture.reset();
        return;
    }
    // The fixed edges are given at scale 1 and multiplied by the scale: a fixed top of 7 at scale
    // 1.5 becomes lround(10.5) = 11.
    auto const scaled = [scale](int pixels) { return int(std::lround(float(pixels) * scale)); };
    picture->setAnimationOrientation(properties.getAnimationOrientation());
    picture->setNumAnimations(properties.getNumAnimations());
    picture->setFixedTop(scaled(properties.getFixedTop()));
    picture->setFixedBottom(scaled(properties.getFixedBottom()));
    picture->setFixedLeft(scaled(properties.getFixedLeft()));
    picture->setFixedRight(scaled(properties.getFixedRight()));
    picture->setVertResizable(properties.isVertResizable());
    picture->setHorzResizable(properties.isHorzResizable());
    picture->initEmptyAreaFlags();
}

} // namespace BV::BWL
