#pragma once
// The process-wide manager of skin resources: where stylesheets, pictures and
// fonts are found, and the caches of the fonts and pictures made from them.
//
// Skin files are looked up in this order:
// - with the skin directory search on (Lib::setSearchSkinDirectory), a
//   directory "skin" beside the executable, else one in the working
//   directory; the first that exists is used alone (location mode 2);
// - otherwise (mode 1) the directory "skin" of the program's resource folder
//   (GP::Bundle), then the resources linked into the program: first the one
//   registered under "<code>/<name>" (the type's code: "PICTURE",
//   "STYLESHEET", "TTFd"), then the one registered under the name itself.
// Inside a skin directory each type has its subdirectory ("pictures",
// "stylesheets", "fonts"). Names may reach into subdirectories with "/", but
// never out of the type's directory: an absolute name or one with a ".."
// part counts as missing.
//
// Missing resources are not errors for the caller (a null stream, a null
// font, an empty picture); they are reported to the StyleSheetErrorsLogSource
// sinks.

#include "BWL/Skin/LazyPicture.h"
#include "GP/CharSequence.h"
#include "UIA/Font.h"
#include "UIA/PictureProperties.h"

#include <boost/filesystem/path.hpp>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace BV::GP {
class Stream;
}

namespace BV::UIA {
class Picture;
}

namespace BV::BWL {

class StyleSheetManager;

class ManagerContainer
{
public:
    enum eResourceType : std::uint32_t
    {
        ePicture = 0,
        eStylesheet = 1,
        eFont = 2,
    };
    enum eLocationMode : std::uint32_t
    {
        eLocationUndetermined = 0,
        eLocationAppResources = 1,
        eLocationSkinDirectory = 2,
    };
    struct tPictureKey
    {
        std::string name;
        UIA::PictureProperties properties;

        // The name first, then the properties field by field.
        friend std::strong_ordering operator<=>(tPictureKey const& a, tPictureKey const& b)
        {
            if (auto const byName = a.name <=> b.name; byName != 0)
                return byName;
            return a.properties <=> b.properties;
        }
        friend bool operator==(tPictureKey const& a, tPictureKey const& b)
        {
            return a.name == b.name && a.properties == b.properties;
        }
    };

    // Skin files larger than this count as missing.
    static constexpr std::uint64_t kMaxResourceSize = std::uint64_t(64) << 20;

    ManagerContainer();
    ~ManagerContainer();
    ManagerContainer(ManagerContainer const&) = delete;
    ManagerContainer& operator=(ManagerContainer const&) = delete;

    // The container made by Lib::init, or null.
    static ManagerContainer* get();

    // The stylesheets and drawing caches, made with the container.
    StyleSheetManager& getStyleSheetManager() noexcept { return *m_styleSheetManager; }

    // The directory names and linked-resource codes of the types.
    static char const* getTypeDirectory(eResourceType type) noexcept;
    static char const* getLinkedResourceCode(eResourceType type) noexcept;

    // The resource's bytes, or null (reported when reportMissing is set). The
    // first call determines the location mode.
    std::shared_ptr<GP::Stream> getResourceStream(GP::CharSequence<char> const& name, eResourceType type,
                                                  bool reportMissing);

    // Empty name, resource id 1, size 12, the hinting flag when Lib enables
    // font hinting, the system font engine.
    UIA::Font::CreateData const& getDefaultFontData();
    // The cached font for the data, made on first use: from the data alone for
    // a family name or a resource id, else from the skin's font file of that
    // name. Null when it cannot be made (tried again on the next call). The
    // font lives as long as the container.
    UIA::Font const* getFont(UIA::Font::CreateData const& data);

    // A picture loaded on first use, per display scale (the "@2x" variant of
    // the name for scales other than 1, the plain picture when the variant is
    // missing), each loaded once per name and properties.
    LazyPicture getImage(std::string const& name, UIA::PictureProperties const& properties);
    // Reads the named picture into picture (made when null) and gives it the
    // properties, with the nine-slice borders multiplied by scale; picture
    // becomes null when nothing could be read. A missing file is reported only
    // at scale 1.
    void loadImage(std::shared_ptr<UIA::Picture>& picture, std::string const& name,
                   UIA::PictureProperties const& properties, float scale);

    eLocationMode getLocationMode() const noexcept { return m_locationMode; }
    boost::filesystem::path const& getSkinDirectory() const noexcept { return m_skinDirectory; }
    bool getBundleHasNoSkin() const noexcept { return m_bundleHasNoSkin; }

    // The directories searched for "skin" in location mode 2, in order
    // (default: the executable's directory, then the working directory).
    // Only effective before the first lookup.
    void setSkinSearchDirectories(std::vector<boost::filesystem::path> directories);

private:
    void checkResourcesLocation();
    std::shared_ptr<GP::Stream> getStreamFromGPResources(std::string const& name, eResourceType type,
                                                         bool reportMissing);

    eLocationMode m_locationMode = eLocationUndetermined;
    boost::filesystem::path m_skinDirectory;
    bool m_bundleHasNoSkin = false;
    std::optional<std::vector<boost::filesystem::path>> m_skinSearchDirectories;
    std::optional<UIA::Font::CreateData> m_defaultFontData;
    std::map<UIA::Font::CreateData, std::shared_ptr<UIA::Font>> m_fonts;
    std::map<tPictureKey, std::shared_ptr<UIA::Picture const>> m_pictures;
    // Picture loaders hold it weakly: a picture resolved after the container
    // is gone is simply missing.
    std::shared_ptr<ManagerContainer*> m_self;
    // Last, so that it is made after the caches it uses and goes first.
    std::unique_ptr<StyleSheetManager> m_styleSheetManager;
};

} // namespace BV::BWL
