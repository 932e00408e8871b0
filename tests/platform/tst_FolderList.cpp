// The folder list and the drive box linked to it: items and their order,
// opening versus highlighting, folders that cannot be entered, raw-byte names,
// and drives from a mount table.
#include "platform/DriveBox.h"
#include "platform/FolderList.h"
#include "platform/Text.h"
#include "tests/support/TempDir.h"

#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

using platform::Drive;
using platform::DriveBox;
using platform::FolderIcons;
using platform::FolderList;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// The fixture builds a tree with three visible folders in mixed case, a hidden folder, a nested
// sub/deeper, a regular file and a folder link "echo" pointing at Alpha. It then shows the list at
// 293 by 400 and opens it on the tree.
class FolderListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // create_directories also makes "sub" on the way to "sub/deeper".
        for (const char *name : {"beta", "Alpha", "Charlie", ".hidden", "sub/deeper"})
            fs::create_directories(tree.Path() / name);
        tree.Write("delta.txt", "a file, not a folder");
        // A link to a folder is listed as a sub-folder in its own right, under its own name.
        fs::create_directory_symlink(tree.Path() / "Alpha", tree.Path() / "echo");
        list->resize(293, 400);
        list->show();
        // Waiting until the window is exposed gives visualItemRect real positions, which the
        // mouse-click tests need.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        ASSERT_TRUE(list->OpenFolder(tree.Str()));
    }

    // Item texts in row order, which is the order that is displayed.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (int row = 0; row < list->count(); ++row)
            texts.push_back(list->item(row)->text().toStdString());
        return texts;
    }
    // The indentation level each row stores under LevelRole.
    std::vector<int> Levels() const {
        std::vector<int> levels;
        for (int row = 0; row < list->count(); ++row)
            levels.push_back(list->item(row)->data(FolderList::LevelRole).toInt());
        return levels;
    }
    // The items of the way from the root down to a folder.
    static std::vector<std::string> WayTo(const std::string &folder) {
        // For example, /tmp/abc gives {"/", "tmp", "abc"}: three items, with the current folder at
        // depth 2.
        std::vector<std::string> way{"/"};
        for (const fs::path &part : fs::path(folder).relative_path())
            way.push_back(part.string());
        return way;
    }
    QListWidgetItem *Item(const std::string &text) const {
        // The last match is taken because sub-folders come after the way down, so a sub-folder
        // wins over an item with the same text higher up. The result is null when nothing matches.
        const auto found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.last();
    }
    // Viewport coordinates, which is where QTest sends mouse events.
    QPoint Centre(QListWidgetItem *item) const { return list->visualItemRect(item).center(); }
    // The highlighted item's path, which can differ from CurrentFolder until the item is opened.
    std::string Highlighted() const { return FolderList::ItemPath(list->currentItem()); }

    // Declared before the list, so the list is destroyed first and the folders it shows are still
    // on disk while it goes.
    TempDir tree;
    std::unique_ptr<FolderList> list = std::make_unique<FolderList>();
};

} // namespace

// Expected order: the way down from the root, then the sub-folders sorted without regard to case.
// ".hidden" and the regular file are left out. For a tree at /tmp/abc the levels are 0,1,2
// followed by five 3s, and the current row is 2.
TEST_F(FolderListTest, WayDownThenVisibleSubFoldersSortedWithoutRegardToCase) {
    std::vector<std::string> expected = WayTo(tree.Str());
    const int depth = static_cast<int>(expected.size()) - 1;
    for (const char *name : {"Alpha", "beta", "Charlie", "echo", "sub"})
        expected.push_back(name);
    EXPECT_EQ(Texts(), expected);

    std::vector<int> levels;
    for (int level = 0; level <= depth; ++level)
        levels.push_back(level);
    // One entry for each of the five visible sub-folders.
    levels.insert(levels.end(), 5, depth + 1);
    EXPECT_EQ(Levels(), levels);

    EXPECT_EQ(list->CurrentFolder(), tree.Str());
    EXPECT_EQ(list->currentRow(), depth);
    EXPECT_EQ(FolderList::ItemPath(list->item(0)), "/");
    EXPECT_EQ(FolderList::ItemPath(Item("Charlie")), tree.Str() + "/Charlie");
    EXPECT_EQ(list->sizeHintForRow(0), 16);
}

TEST_F(FolderListTest, StartsInTheProcessCurrentDirectory) {
    const fs::path before = fs::current_path();
    // The working directory is restored straight after construction, which shows that the list
    // takes the process directory when it is built and not later.
    fs::current_path(tree.Path() / "sub");
    FolderList fresh;
    fs::current_path(before);
    EXPECT_EQ(fresh.CurrentFolder(), tree.Str() + "/sub");
    EXPECT_EQ(FolderList::ItemPath(fresh.currentItem()), tree.Str() + "/sub");
}

TEST_F(FolderListTest, RootIsSlashAndIsTheOnlyFolderWithATrailingSeparator) {
    ASSERT_TRUE(list->OpenFolder("/"));
    EXPECT_EQ(list->CurrentFolder(), "/");
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(list->item(0)->text(), "/");
    ASSERT_GT(list->count(), 1);
    // Children of the root are named "/" + name, never "//name".
    EXPECT_EQ(FolderList::ItemPath(list->item(1)), "/" + list->item(1)->text().toStdString());
    EXPECT_EQ(list->item(1)->data(FolderList::LevelRole).toInt(), 1);
}

// Trailing slashes, repeated slashes and ".." are normalised, and a relative path is taken from
// the current folder. A missing path, a regular file, the empty path and a path with an embedded
// NUL are refused, and a refused open leaves both the folder and the items unchanged.
TEST_F(FolderListTest, OpenFolderKeepsAFolderItCanEnterAndRefusesTheRest) {
    const std::string base = tree.Str();
    const struct {
        std::string path;
        std::string opened; // "" when the open must fail
    } rows[] = {
        {base + "/sub/", base + "/sub"},
        {base + "//sub///deeper", base + "/sub/deeper"},
        {base + "/sub/../beta", base + "/beta"},
        {"sub", base + "/sub"}, // relative to the current folder
        {base + "/missing", ""},
        {base + "/delta.txt", ""},
        {"", ""},
        {base + std::string("/sub\0/deeper", 12), ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path);
        // Every row starts from the same folder, so the relative row and the "before" snapshot
        // always mean the same thing.
        ASSERT_TRUE(list->OpenFolder(base));
        const std::vector<std::string> before = Texts();
        const bool opened = list->OpenFolder(row.path);
        EXPECT_EQ(opened, !row.opened.empty());
        EXPECT_EQ(list->CurrentFolder(), opened ? row.opened : base);
        if (!opened) {
            EXPECT_EQ(Texts(), before);
        }
    }
}

TEST_F(FolderListTest, ClickAndArrowKeysOnlyHighlightDoubleClickAndEnterOpen) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Centre(Item("beta")));
    EXPECT_EQ(Highlighted(), tree.Str() + "/beta");
    // Arrow keys move only the highlight; CurrentFolder changes only on Return, Enter or a
    // double-click.
    QTest::keyClick(list.get(), Qt::Key_Down);
    EXPECT_EQ(Highlighted(), tree.Str() + "/Charlie");
    EXPECT_EQ(list->CurrentFolder(), tree.Str());

    QTest::keyClick(list.get(), Qt::Key_Return);
    EXPECT_EQ(list->CurrentFolder(), tree.Str() + "/Charlie");
    EXPECT_EQ(Highlighted(), tree.Str() + "/Charlie");

    // A folder on the way up, then the root item, then a sub-folder.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       Centre(list->item(list->currentRow() - 1)));
    // The item just above the current row is its parent on the way down, so double-clicking it
    // goes up one level.
    EXPECT_EQ(list->CurrentFolder(), tree.Str());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, Centre(list->item(0)));
    EXPECT_EQ(list->CurrentFolder(), "/");
    ASSERT_TRUE(list->OpenFolder(tree.Str()));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, Centre(Item("sub")));
    EXPECT_EQ(list->CurrentFolder(), tree.Str() + "/sub");
    EXPECT_EQ(Texts().back(), "deeper");

    // Enter on a sub-folder that has gone meanwhile leaves the list where it is.
    list->setCurrentItem(Item("deeper"));
    // The folder is removed after it is highlighted. Enter then cannot open it, and the list keeps
    // "sub".
    fs::remove(tree.Path() / "sub/deeper");
    QTest::keyClick(list.get(), Qt::Key_Enter);
    EXPECT_EQ(list->CurrentFolder(), tree.Str() + "/sub");
    list->Reread();
    // After a reread, "sub" has no sub-folders, so its own item on the way down is the last one.
    EXPECT_EQ(Texts().back(), "sub");
}

// 0xE9 on its own is not valid UTF-8, so that name is shown through Windows-1252 as "Café".
// ItemPath and opening still use the original bytes. Both new names sort between beta and Charlie:
// "Café", then "café €", then Charlie at beta + 3.
TEST_F(FolderListTest, NamesShowDecodedAndKeepTheirBytes) {
    const std::string utf8 = "caf\xc3\xa9 \xe2\x82\xac";
    const std::string latin1 = "Caf\xe9";
    fs::create_directory(tree.Path() / utf8);
    fs::create_directory(tree.Path() / latin1);
    // Reads the current folder again, so the two new folders appear without changing folder.
    list->Reread();

    QListWidgetItem *decoded = Item(platform::ToDisplay(utf8).toStdString());
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->text(), QString::fromUtf8("café €"));
    QListWidgetItem *windows1252 = Item(QString::fromUtf8("Café").toStdString());
    ASSERT_NE(windows1252, nullptr);
    EXPECT_EQ(FolderList::ItemPath(windows1252), tree.Str() + "/" + latin1);
    // "Café" and "café €" sort as one would read them, between beta and Charlie.
    const auto texts = Texts();
    const auto beta = std::find(texts.begin(), texts.end(), "beta");
    ASSERT_NE(beta, texts.end());
    EXPECT_EQ(*(beta + 1), "Caf\xc3\xa9");
    EXPECT_EQ(*(beta + 3), "Charlie");

    list->setCurrentItem(windows1252);
    QTest::keyClick(list.get(), Qt::Key_Return);
    EXPECT_EQ(list->CurrentFolder(), tree.Str() + "/" + latin1);
}

// Only the root, /dev block devices and the nfs4 and cifs network mounts are kept. The pseudo file
// systems, the squashfs loop mount and the unparsable line are dropped. "\040" in a mount point
// becomes a space. The tmpfs mounted later over /mnt/old hides the ext4 entry there, so /mnt/old
// is not listed. The root comes first and the rest follow in mount-point order. A network drive
// takes its source as its label, and /dev/sr0 with iso9660 is Optical.
TEST(DriveTable, DrivesAreRootThenBlockAndNetworkMountsWithLabels) {
    const std::string table = "proc /proc proc rw 0 0\n"
                              "sysfs /sys sysfs rw 0 0\n"
                              "/dev/sda2 / ext4 rw 0 0\n"
                              "tmpfs /run tmpfs rw 0 0\n"
                              "/dev/sdb1 /media/ann/USB\\040Stick vfat rw 0 0\n"
                              "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
                              "server:/export /mnt/share nfs4 rw 0 0\n"
                              "/dev/sr0 /media/ann/DISC iso9660 ro 0 0\n"
                              "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
                              "/dev/sda3 /home ext4 rw 0 0\n"
                              "//nas/music /mnt/Music cifs rw 0 0\n"
                              "/dev/sdc1 /mnt/old ext4 rw 0 0\n"
                              "tmpfs /mnt/old tmpfs rw 0 0\n"
                              "garbage\n";
    // Gives labels for two devices and an empty label for every other device.
    const auto labelOf = [](const std::string &device) -> std::string {
        if (device == "/dev/sdb1")
            return "USB STICK";
        return device == "/dev/sda3" ? "Home" : "";
    };
    const std::vector<Drive> expected = {
        {"/", "", Drive::Kind::Fixed},
        {"/home", "Home", Drive::Kind::Fixed},
        {"/media/ann/DISC", "", Drive::Kind::Optical},
        {"/media/ann/USB Stick", "USB STICK", Drive::Kind::Fixed},
        {"/mnt/Music", "//nas/music", Drive::Kind::Network},
        {"/mnt/share", "server:/export", Drive::Kind::Network},
    };
    EXPECT_EQ(platform::DrivesFromMountTable(table, labelOf), expected);
    // With a label the caption is "mount [label]"; with none it is the bare mount point.
    EXPECT_EQ(platform::DriveCaption(expected[1]), "/home [Home]");
    EXPECT_EQ(platform::DriveCaption(expected[0]), "/");
    // A table without the root still offers it.
    EXPECT_EQ(platform::DrivesFromMountTable("", labelOf),
              (std::vector<Drive>{{"/", "", Drive::Kind::Fixed}}));
}

// SetDirList links the box and the list both ways. Choosing a drive opens it in the list, and
// opening a folder in the list selects the drive whose mount point contains it as a whole path
// component. At the start the tree is not under the "sub" drive, so "/" is selected.
TEST_F(FolderListTest, DriveBoxOpensTheChosenDriveAndFollowsTheList) {
    DriveBox box;
    box.SetDrives({{"/", "", Drive::Kind::Fixed},
                   {tree.Str() + "/sub", "Data", Drive::Kind::Fixed},
                   {tree.Str() + "/unplugged", "", Drive::Kind::Fixed}});
    box.SetDirList(list.get());
    EXPECT_EQ(box.SelectedDrive(), "/");
    EXPECT_EQ(box.itemText(1).toStdString(), tree.Str() + "/sub [Data]");

    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(list->CurrentFolder(), tree.Str() + "/sub");

    // A drive that cannot be entered leaves the list, and the box goes back.
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(list->CurrentFolder(), tree.Str() + "/sub");
    EXPECT_EQ(box.SelectedDrive(), tree.Str() + "/sub");

    // Walking in the list moves the box to the drive the folder lies on.
    ASSERT_TRUE(list->OpenFolder(tree.Str() + "/sub/deeper"));
    EXPECT_EQ(box.SelectedDrive(), tree.Str() + "/sub");
    // A name that merely starts like the mount point is not on that drive.
    fs::create_directory(tree.Path() / "subway");
    ASSERT_TRUE(list->OpenFolder(tree.Str() + "/subway"));
    EXPECT_EQ(box.SelectedDrive(), "/");
}

TEST_F(FolderListTest, CurrentFolderWayDownAndSubFoldersEachHaveTheirIcon) {
    // Three plain colour pixmaps give three distinct icons. Each item's icon is matched to one of
    // them by cacheKey.
    const auto icon = [](Qt::GlobalColor colour) {
        QPixmap pixmap(16, 16);
        pixmap.fill(colour);
        return QIcon(pixmap);
    };
    const FolderIcons icons{icon(Qt::red), icon(Qt::green), icon(Qt::blue)};
    list->SetIcons(icons);
    const auto kinds = [this, &icons] {
        std::string kinds; // one letter per item: Closed, Open, Current
        for (int row = 0; row < list->count(); ++row) {
            const qint64 key = list->item(row)->icon().cacheKey();
            kinds += key == icons.closed.cacheKey()    ? 'C'
                     : key == icons.open.cacheKey()    ? 'O'
                     : key == icons.current.cacheKey() ? '*'
                                                       : '?';
        }
        return kinds;
    };
    const std::size_t depth = WayTo(tree.Str()).size() - 1;
    // Items above the current folder on the way down get the open icon, the current folder gets
    // its own icon, and the five sub-folders get the closed one.
    EXPECT_EQ(kinds(), std::string(depth, 'O') + "*CCCCC");

    ASSERT_TRUE(list->OpenFolder(tree.Str() + "/sub/deeper"));
    // "deeper" has no sub-folders, so there are depth + 2 open items (the way to the tree, the
    // tree and "sub"), followed by the current one.
    EXPECT_EQ(kinds(), std::string(depth + 2, 'O') + "*");
    ASSERT_TRUE(list->OpenFolder("/"));
    EXPECT_EQ(kinds().substr(0, 2), "*C");
    EXPECT_EQ(kinds().find_first_not_of('C', 1), std::string::npos);
}
