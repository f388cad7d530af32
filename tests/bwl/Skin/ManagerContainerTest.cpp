// Where skin files are found in each location mode, what is reported when
// they are missing, and the font and picture caches.

#include "BWL/Skin/ManagerContainer.h"

#include "GP/Stream.h"
#include "SkinFixture.h"
#include "StreamText.h"
#include "UIA/Picture.h"
#include "bv/compiled_resources.h"

#include <sys/stat.h>

namespace BV::BWL {
namespace {

using test::SkinFixture;
using testsupport::readAll;
using Type = ManagerContainer::eResourceType;

// The tests compare captured messages with these exact strings, so changing the wording in
// ManagerContainer means changing it here too.
std::string const kMissingInSkin = "BWL::ManagerContainer::getResourceStream - can't find resource: ";
std::string warningFromBundle(std::string const& name)
{
    return "BWL::ManagerContainer::getResourceStream - warning: can't load resource " + name + " from app bundle";
}
std::string missingLinked(std::string const& name)
{
    return "BWL::ManagerContainer::getStreamFromGPResources - can't load linked resource " + name;
}

// Linked resources registered for one test.
class LinkedResource
{
public:
    // The registration is given a pointer and size into m_bytes, which this object keeps until the
    // destructor unregisters the same symbol, so each resource lasts exactly as long as the test's
    // local variable.
    LinkedResource(std::string name, std::string bytes) : m_name(std::move(name)), m_bytes(std::move(bytes))
    {
        bv::compiled_resources::register_resource(
            bv::symbol(m_name),
            {reinterpret_cast<std::uint8_t const*>(m_bytes.data()), m_bytes.size()});
    }
    ~LinkedResource() { bv::compiled_resources::unregister_resource(bv::symbol(m_name)); }

private:
    std::string m_name;
    std::string m_bytes;
};

// Every test gets SkinFixture's temporary root, its write helper and its message capture, with
// search off and the bundle pointed at root/bundle.
class ManagerContainerTest : public SkinFixture
{};

// With search on, the first listed directory that holds a skin folder, here "exe", is taken before
// "cwd", and the mode becomes the skin-directory mode.
TEST_F(ManagerContainerTest, SkinBesideTheProgramIsUsedAlone)
{
    write("exe/skin/stylesheets/a.txt", "exe a");
    write("exe/skin/stylesheets/sub/s.txt", "exe sub");
    write("cwd/skin/stylesheets/b.txt", "cwd b");
    write("bundle/skin/stylesheets/b.txt", "bundle b");
    LinkedResource linked("STYLESHEET/b.txt", "linked b");
    Lib::setSearchSkinDirectory(true);

    ManagerContainer container;
    // The order of this list is the order of the search.
    container.setSkinSearchDirectories({m_root / "exe", m_root / "cwd"});
    EXPECT_EQ(readAll(container.getResourceStream("a.txt", Type::eStylesheet, true)), "exe a");
    EXPECT_EQ(container.getLocationMode(), ManagerContainer::eLocationSkinDirectory);
    EXPECT_EQ(container.getSkinDirectory(), m_root / "exe" / "skin");
    EXPECT_EQ(readAll(container.getResourceStream("sub/s.txt", Type::eStylesheet, true)), "exe sub");
    // A resource that is found adds no message.
    EXPECT_TRUE(takeMessages().empty());

    // No fall-back to the working directory, the bundle or the linked skin.
    EXPECT_EQ(container.getResourceStream("b.txt", Type::eStylesheet, true), nullptr);
    // With false as the last argument the miss is not reported, so only the call above adds the
    // single message checked below.
    EXPECT_EQ(container.getResourceStream("b.txt", Type::eStylesheet, false), nullptr);
    EXPECT_EQ(takeMessages(),
              std::vector<std::string>{kMissingInSkin + (m_root / "exe/skin/stylesheets/b.txt").string()});

    // Each type has its folder.
    write("exe/skin/pictures/a.txt", "picture a");
    // The resource type picks the folder: stylesheets, pictures or fonts under the chosen skin.
    write("exe/skin/fonts/a.txt", "font a");
    EXPECT_EQ(readAll(container.getResourceStream("a.txt", Type::ePicture, true)), "picture a");
    EXPECT_EQ(readAll(container.getResourceStream("a.txt", Type::eFont, true)), "font a");

    // The mode was fixed by the first lookup.
    Lib::setSearchSkinDirectory(false);
    // Turning search off after the first lookup does not move the container to the bundle; it
    // still reads from "exe".
    EXPECT_EQ(readAll(container.getResourceStream("a.txt", Type::eStylesheet, true)), "exe a");
}

// When the first listed directory has no skin, the second one is used.
TEST_F(ManagerContainerTest, SkinInTheWorkingDirectory)
{
    write("cwd/skin/stylesheets/b.txt", "cwd b");
    Lib::setSearchSkinDirectory(true);

    ManagerContainer listed;
    listed.setSkinSearchDirectories({m_root / "exe", m_root / "cwd"});
    EXPECT_EQ(readAll(listed.getResourceStream("b.txt", Type::eStylesheet, true)), "cwd b");

    // The default search: the program's folder, then the real working directory.
    boost::filesystem::path const previous = boost::filesystem::current_path();
    // The working directory is changed only for this one lookup and restored before any check, so
    // the rest of the process runs where it started.
    boost::filesystem::current_path(m_root / "cwd");
    ManagerContainer byDefault;
    std::string const text = readAll(byDefault.getResourceStream("b.txt", Type::eStylesheet, true));
    boost::filesystem::current_path(previous);
    EXPECT_EQ(text, "cwd b");
    // The expected skin directory is the canonical form of the folder, since the default search
    // takes it from the working directory.
    EXPECT_EQ(byDefault.getSkinDirectory(), boost::filesystem::canonical(m_root / "cwd") / "skin");
}

// With search off, listed directories are ignored: the bundle's skin is asked first, then the
// linked resources, first as "TYPE/name" and then as the bare name.
TEST_F(ManagerContainerTest, WithoutSearchTheBundleThenTheLinkedResources)
{
    write("exe/skin/stylesheets/x.txt", "exe x"); // never looked at
    write("bundle/skin/stylesheets/x.txt", "bundle x");
    LinkedResource typed("STYLESHEET/y.txt", "linked y");
    LinkedResource plain("z.txt", "linked z");
    LinkedResource otherType("PICTURE/w.txt", "linked picture w");

    ManagerContainer container;
    container.setSkinSearchDirectories({m_root / "exe"});
    // Finding the file in the bundle sets the app-resources mode and reports nothing.
    EXPECT_EQ(readAll(container.getResourceStream("x.txt", Type::eStylesheet, true)), "bundle x");
    EXPECT_EQ(container.getLocationMode(), ManagerContainer::eLocationAppResources);
    EXPECT_TRUE(takeMessages().empty());

    EXPECT_EQ(readAll(container.getResourceStream("y.txt", Type::eStylesheet, true)), "linked y");
    EXPECT_EQ(readAll(container.getResourceStream("z.txt", Type::eStylesheet, true)), "linked z");
    EXPECT_EQ(container.getResourceStream("w.txt", Type::eStylesheet, true), nullptr);
    // Each resource missing from the bundle costs a warning even when a linked copy is found;
    // "w.txt" is registered only under PICTURE, so a stylesheet lookup fails and also adds the
    // linked miss.
    EXPECT_EQ(takeMessages(), (std::vector<std::string>{warningFromBundle("y.txt"), warningFromBundle("z.txt"),
                                                        warningFromBundle("w.txt"), missingLinked("w.txt")}));

    // With reporting off, neither the bundle warning nor the linked miss is recorded.
    EXPECT_EQ(readAll(container.getResourceStream("y.txt", Type::eStylesheet, false)), "linked y");
    EXPECT_EQ(container.getResourceStream("none.txt", Type::eStylesheet, false), nullptr);
    EXPECT_TRUE(takeMessages().empty());
}

// The fixture makes a bundle folder without a skin, and the listed directories hold no skin
// either, so the lookup falls through to the linked resources.
TEST_F(ManagerContainerTest, ABundleWithoutSkinIsNotAsked)
{
    LinkedResource typed("STYLESHEET/y.txt", "linked y");
    Lib::setSearchSkinDirectory(true);

    ManagerContainer container;
    container.setSkinSearchDirectories({m_root / "exe", m_root / "cwd"});
    EXPECT_EQ(readAll(container.getResourceStream("y.txt", Type::eStylesheet, true)), "linked y");
    // Once the bundle is known to lack a skin, later misses skip it: the check below expects only
    // the linked-resource message, with no bundle warning.
    EXPECT_TRUE(container.getBundleHasNoSkin());
    EXPECT_EQ(container.getResourceStream("none.txt", Type::eStylesheet, true), nullptr);
    EXPECT_EQ(takeMessages(), std::vector<std::string>{missingLinked("none.txt")});
}

// Each refused name returns null and adds exactly one message: paths that climb out of the
// stylesheets folder, an absolute path, an empty name, a fifo, a folder and a name with an
// embedded NUL.
TEST_F(ManagerContainerTest, NamesStayInsideTheSkin)
{
    write("exe/skin/secret.txt", "secret");
    write("exe/skin/stylesheets/ok.txt", "ok");
    write("bundle/skin/secret.txt", "secret");
    Lib::setSearchSkinDirectory(true);
    ManagerContainer container;
    container.setSkinSearchDirectories({m_root / "exe"});
    ASSERT_EQ(readAll(container.getResourceStream("ok.txt", Type::eStylesheet, true)), "ok");

    std::string const fifo = (m_root / "exe/skin/stylesheets/fifo.txt").string();
    // The fifo is a file that is not a regular file; the loop depends on it, so failing to make it
    // stops the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    boost::filesystem::create_directories(m_root / "exe/skin/stylesheets/folder.txt");

    for (std::string const& name : std::vector<std::string>{"../secret.txt", "sub/../../secret.txt", "/etc/hostname", "", "fifo.txt",
                                   "folder.txt", std::string("ok.txt\0x", 8)}) {
        EXPECT_EQ(container.getResourceStream(name, Type::eStylesheet, true), nullptr) << name;
        EXPECT_EQ(takeMessages().size(), 1u) << name;
    }

    // The same in the bundle's skin.
    Lib::setSearchSkinDirectory(false);
    // In bundle mode the same climbing name is refused, so both the bundle warning and the linked
    // miss appear.
    ManagerContainer bundled;
    EXPECT_EQ(bundled.getResourceStream("../secret.txt", Type::eStylesheet, true), nullptr);
    EXPECT_EQ(takeMessages(),
              (std::vector<std::string>{warningFromBundle("../secret.txt"), missingLinked("../secret.txt")}));
}

// Scale 2 reads the "@2x" file, and the fixed borders are multiplied by the scale: top 3 becomes 6
// and left 1 becomes 2.
TEST_F(ManagerContainerTest, PicturesLoadOncePerScaleWithTheHighResolutionVariant)
{
    write("bundle/skin/pictures/p.png", tga(4, 2, 0xFF102030));
    write("bundle/skin/pictures/p@2x.png", tga(8, 4, 0xFF405060));
    write("bundle/skin/pictures/q.png", tga(3, 3, 0xFF708090));
    ManagerContainer container;

    UIA::PictureProperties properties;
    properties.setFixedTop(3);
    properties.setFixedLeft(1);
    properties.setNumAnimations(2);
    properties.setVertResizable(true);

    // getImage hands back a LazyPicture; the files are read when a scale is resolved.
    LazyPicture const p = container.getImage("p.png", properties);
    UIA::Picture const* const one = p.resolve(1.0f);
    UIA::Picture const* const two = p.resolve(2.0f);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(one->getWidth(), 4);
    EXPECT_EQ(one->getPixel(0, 0), 0xFF102030u);
    EXPECT_EQ(one->getFixedTop(), 3);
    EXPECT_EQ(one->getNumAnimations(), 2u);
    EXPECT_TRUE(one->isVertResizable());
    EXPECT_FALSE(one->isHorzResizable());
    EXPECT_EQ(two->getWidth(), 8);
    EXPECT_EQ(two->getPixel(0, 0), 0xFF405060u);
    EXPECT_EQ(two->getFixedTop(), 6);
    EXPECT_EQ(two->getFixedLeft(), 2);

    // A second picture of the same name and properties shares the loaded
    // pictures: the files are not read again.
    boost::filesystem::remove(m_root / "bundle/skin/pictures/p.png");
    boost::filesystem::remove(m_root / "bundle/skin/pictures/p@2x.png");
    LazyPicture const again = container.getImage("p.png", properties);
    EXPECT_EQ(again.resolve(2.0f), two);
    EXPECT_EQ(again.resolve(1.0f), one);
    // Other properties are another picture.
    EXPECT_EQ(container.getImage("p.png", UIA::PictureProperties()).resolve(1.0f), nullptr);
    // The messages from that failed load are discarded so the next checks start empty.
    takeMessages();

    // A missing "@2x" variant falls back to the plain picture, silently.
    LazyPicture const q = container.getImage("q.png", {});
    UIA::Picture const* const q2 = q.resolve(2.0f);
    ASSERT_NE(q2, nullptr);
    EXPECT_EQ(q2->getWidth(), 3);
    EXPECT_EQ(q.resolve(1.0f), q2);
    EXPECT_TRUE(takeMessages().empty());

    // A missing picture is reported once per attempt at scale 1 only.
    LazyPicture const r = container.getImage("r.png", {});
    EXPECT_EQ(r.resolve(2.0f), nullptr);
    EXPECT_EQ(takeMessages(), (std::vector<std::string>{warningFromBundle("r.png"), missingLinked("r.png")}));
    EXPECT_EQ(r.resolve(1.0f), nullptr);
    EXPECT_EQ(takeMessages().size(), 2u);
}

// At scale 1.5 each border is multiplied and rounded up: 1 becomes 2, 3 becomes 5, and 2 stays
// exactly 3.
TEST_F(ManagerContainerTest, NineSliceBordersAreScaledAndRounded)
{
    write("bundle/skin/pictures/p@2x.png", tga(6, 6, 0xFF000000));
    ManagerContainer container;
    UIA::PictureProperties properties;
    properties.setFixedTop(1);    // 1.5
    properties.setFixedBottom(3); // 4.5
    properties.setFixedRight(2);  // 3
    UIA::Picture const* const picture = container.getImage("p.png", properties).resolve(1.5f);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getFixedTop(), 2);
    EXPECT_EQ(picture->getFixedBottom(), 5);
    EXPECT_EQ(picture->getFixedRight(), 3);
}

// A picture resolved after its container is destroyed gives null instead of loading the file.
TEST_F(ManagerContainerTest, APictureOutlivingItsContainerIsMissing)
{
    write("bundle/skin/pictures/p.png", tga(2, 2, 0xFF000000));
    LazyPicture picture;
    {
        ManagerContainer container;
        picture = container.getImage("p.png", {});
    }
    EXPECT_EQ(picture.resolve(1.0f), nullptr);
}

// Fonts found are kept per creation data, while a missing file is looked up again on every
// request.
TEST_F(ManagerContainerTest, FontsAreMadeOnceAndMissingFilesRetried)
{
    boost::filesystem::create_directories(m_root / "bundle/skin/fonts");
    boost::filesystem::copy_file(QDQ7_TEST_FONT, m_root / "bundle/skin/fonts/Skin.ttf");
    ManagerContainer container;

    // The default data names no file and uses linked resource 1 at size 12 with no style bits.
    UIA::Font::CreateData const defaults = container.getDefaultFontData();
    EXPECT_EQ(defaults.name, "");
    EXPECT_EQ(defaults.resourceId, 1);
    EXPECT_EQ(defaults.size, 12);
    EXPECT_EQ(defaults.style, 0);

    // The default font comes from the linked resource, has a render cache, and a second request
    // returns the same object.
    UIA::Font const* const linked = container.getFont(defaults);
    ASSERT_NE(linked, nullptr);
    EXPECT_TRUE(linked->hasRenderCache());
    EXPECT_EQ(container.getFont(defaults), linked);

    UIA::Font::CreateData fromFile;
    fromFile.name = "Skin.ttf";
    fromFile.size = 14;
    // A file name is looked up in the bundle's skin fonts folder; a second request with the same
    // data reuses the font, and none of these adds a message.
    UIA::Font const* const skinFont = container.getFont(fromFile);
    ASSERT_NE(skinFont, nullptr);
    EXPECT_EQ(skinFont->getSize(), 14);
    EXPECT_EQ(container.getFont(fromFile), skinFont);
    EXPECT_TRUE(takeMessages().empty());

    // A family name is not a file: nothing is looked up (and this platform
    // has no system fonts by family).
    UIA::Font::CreateData family;
    family.name = "Helvetica";
    family.style = UIA::Font::kFontFamily;
    // The family style makes the name a family rather than a file, so the request returns null
    // without any lookup or message.
    EXPECT_EQ(container.getFont(family), nullptr);
    EXPECT_TRUE(takeMessages().empty());

    UIA::Font::CreateData missing;
    missing.name = "Missing.ttf";
    EXPECT_EQ(container.getFont(missing), nullptr);
    EXPECT_EQ(container.getFont(missing), nullptr);
    // Misses are not cached, so each call adds a bundle warning and a linked miss.
    EXPECT_EQ(takeMessages().size(), 4u); // bundle and linked resources, twice
}

// The default font data is built on the first call and kept, so changing the hinting setting
// afterwards does not change it.
TEST_F(ManagerContainerTest, HintingSettingReachesTheDefaultFont)
{
    Lib::setFontHintingEnabled(true);
    ManagerContainer container;
    EXPECT_EQ(container.getDefaultFontData().style, UIA::Font::kFontHinting);
    Lib::setFontHintingEnabled(false);
    EXPECT_EQ(container.getDefaultFontData().style, UIA::Font::kFontHinting); // built once
}

} // namespace
} // namespace BV::BWL
