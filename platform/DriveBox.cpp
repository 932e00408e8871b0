/*
 * Lists mounted file systems as drives in a combo box and keeps its selection in step with a
 * FolderList. SystemDrives reads /proc/self/mounts, maps the /dev/disk/by-label links to labels,
 * and passes both to DrivesFromMountTable. That function sorts each line into a kind and keeps the
 * last entry per mount point, with root first. The box fills itself at construction and again
 * before every popup. Choosing an item asks the list to open that mount point. The list's
 * folder-change handler then reselects the drive whose mount point is the longest prefix of the
 * current folder.
 */
#include "DriveBox.h"

#include "Application.h"
#include "FolderList.h"
#include "Fonts.h"
#include "Text.h"
#include "platform/system/SystemServices.h"

#include <QStyle>

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace platform {
namespace {

const std::set<std::string> kNetworkTypes = {
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "sshfs", "ncpfs", "afs", "davfs", "9p"};
// Block-device file systems that are software images rather than drives
// (read-only packages mounted from loop devices).
const std::set<std::string> kImageTypes = {"squashfs"};
const std::set<std::string> kOpticalTypes = {"iso9660", "udf"};

// Mount tables write a space, tab, newline and backslash in a path as "\040",
// "\011", "\012" and "\134".
std::string UnescapeOctal(const std::string &field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash only counts when three octal digits follow it, so "a\040b" becomes "a b" and
        // a stray backslash is kept as it is.
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::all_of(field.begin() + static_cast<long>(i) + 1,
                        field.begin() + static_cast<long>(i) + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            text += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            // This skips the three digits; the loop's ++i then steps past the last one.
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// udev writes unsafe characters of a label as "\xHH" in the link's name.
std::string UnescapeHex(const std::string &name) {
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Example: "My\x20Disk" becomes "My Disk". The check i + 4 <= size makes sure both hex
        // digits exist before they are read.
        if (name.compare(i, 2, "\\x") == 0 && i + 4 <= name.size() &&
            std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            text += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            text += name[i];
        }
    }
    return text;
}

std::string Resolved(const std::string &path) {
    // realpath allocates its result with malloc when given nullptr, so free is the deleter. If the
    // path cannot be resolved, it is returned unchanged.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

// Device node (symbolic links resolved) -> volume label.
std::map<std::string, std::string> DeviceLabels() {
    std::map<std::string, std::string> labels;
    const std::string folder = "/dev/disk/by-label";
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr)
        return labels;
    // Each link is resolved, so the keys are device nodes that match mount sources resolved the
    // same way in SystemDrives.
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            labels[Resolved(folder + "/" + name)] = UnescapeHex(name);
    }
    closedir(dir);
    return labels;
}

bool OnDrive(const std::string &folder, const std::string &mountPoint) {
    // Root encloses every absolute folder.
    if (mountPoint == "/")
        return true;
    // The prefix must end at a separator: "/mnt/data" is on "/mnt", but "/mntx" is not.
    return folder.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (folder.size() == mountPoint.size() || folder[mountPoint.size()] == '/');
}

// Fixed falls through to the hard-disk icon.
QStyle::StandardPixmap IconOf(Drive::Kind kind) {
    switch (kind) {
    case Drive::Kind::Network:
        return QStyle::SP_DriveNetIcon;
    case Drive::Kind::Optical:
        return QStyle::SP_DriveCDIcon;
    case Drive::Kind::Fixed:
        break;
    }
    return QStyle::SP_DriveHDIcon;
}

} // namespace

// Example: "/media/usb [STICK]". A drive without a label shows its bare mount point.
std::string DriveCaption(const Drive &drive) {
    return drive.label.empty() ? drive.mountPoint : drive.mountPoint + " [" + drive.label + "]";
}

std::vector<Drive>
DrivesFromMountTable(const std::string &table,
                     const std::function<std::string(const std::string &)> &labelOf) {
    std::map<std::string, Drive> byMountPoint;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string source, mountPoint, type;
        // Lines with fewer than three fields are skipped.
        if (!(fields >> source >> mountPoint >> type))
            continue;
        source = UnescapeOctal(source);
        mountPoint = UnescapeOctal(mountPoint);
        Drive drive{mountPoint, "", Drive::Kind::Fixed};
        // A network mount is labelled with its remote source.
        if (kNetworkTypes.count(type) != 0) {
            drive.kind = Drive::Kind::Network;
            drive.label = source;
        } else if (source.rfind("/dev/", 0) == 0 && kImageTypes.count(type) == 0) {
            drive.label = labelOf(source);
            if (kOpticalTypes.count(type) != 0)
                drive.kind = Drive::Kind::Optical;
        } else if (mountPoint != "/") {
            byMountPoint.erase(mountPoint); // a pseudo file system hides what lay there
            continue;
        }
        // A later line for the same mount point replaces the earlier one.
        byMountPoint[mountPoint] = drive;
    }

    std::vector<Drive> drives;
    const auto root = byMountPoint.find("/");
    // Root always comes first and is made up when the table lacks it. The rest follow in byte
    // order of mount point, as std::map keeps them.
    drives.push_back(root != byMountPoint.end() ? root->second
                                                : Drive{"/", "", Drive::Kind::Fixed});
    for (const auto &[mountPoint, drive] : byMountPoint) {
        if (mountPoint != "/")
            drives.push_back(drive);
    }
    return drives;
}

std::vector<Drive> SystemDrives() {
    // If the file cannot be read, the table is empty and only the made-up root drive comes back.
    std::ifstream in("/proc/self/mounts", std::ios::binary);
    std::ostringstream table;
    table << in.rdbuf();
    const std::map<std::string, std::string> labels = DeviceLabels();
    std::vector<Drive> drives =
        DrivesFromMountTable(table.str(), [&labels](const std::string &device) {
            // Resolving the source lets a device named through a link still find its label.
            const auto found = labels.find(Resolved(device));
            return found != labels.end() ? found->second : std::string();
        });
    // Single files bound into place (as containers do) are no drives.
    std::erase_if(drives, [](const Drive &drive) { return !DirectoryExists(drive.mountPoint); });
    return drives;
}

DriveBox::DriveBox(QWidget *parent) : QComboBox(parent) {
    setFont(SansSerifFont(11, false));
    setIconSize(QSize(16, 16));
    // activated is emitted only for a choice made by the user, so the index changes that
    // SelectDriveOf makes do not reopen folders.
    connect(this, &QComboBox::activated, this,
            [this](int index) { Guard([this, index] { DriveChosen(index); }); });
    // No list is set yet, so SetDrives selects by the empty shown text, which matches only root.
    SetDrives(SystemDrives());
}

void DriveBox::SetDirList(FolderList *list) {
    dirList_ = list;
    // FolderList keeps one handler, so a later OnFolderChanged call replaces this one.
    dirList_->OnFolderChanged([this] { SelectDriveOf(dirList_->CurrentFolder()); });
    SelectDriveOf(dirList_->CurrentFolder());
}

void DriveBox::SetDrives(std::vector<Drive> drives) {
    // The mount point is read before clear() resets the current index.
    const std::string shown = SelectedDrive();
    drives_ = std::move(drives);
    clear();
    for (const Drive &drive : drives_)
        addItem(style()->standardIcon(IconOf(drive.kind)), ToDisplay(DriveCaption(drive)));
    // Without a list, the drive shown before is reselected if it still exists; otherwise the drive
    // that encloses it, which is at least root.
    SelectDriveOf(dirList_ != nullptr ? dirList_->CurrentFolder() : shown);
}

std::string DriveBox::SelectedDrive() const {
    const int index = currentIndex();
    if (index < 0 || index >= static_cast<int>(drives_.size()))
        return {};
    return drives_[static_cast<std::size_t>(index)].mountPoint;
}

void DriveBox::Refresh() {
    SetDrives(SystemDrives());
}

void DriveBox::showPopup() {
    // Re-reading the mounts first means drives mounted since the last look appear in the popup.
    Guard([this] { Refresh(); });
    QComboBox::showPopup();
}

void DriveBox::DriveChosen(int index) {
    if (dirList_ == nullptr || index < 0 || index >= static_cast<int>(drives_.size()))
        return;
    // A drive that cannot be entered leaves the list where it was, and the box
    // goes back to the drive the list is on.
    if (!dirList_->OpenFolder(drives_[static_cast<std::size_t>(index)].mountPoint))
        SelectDriveOf(dirList_->CurrentFolder());
}

// The drive of a folder is the one with the longest mount point above it.
void DriveBox::SelectDriveOf(const std::string &folder) {
    // Example: with "/", "/home" and "/home/x", the folder "/home/x/docs" matches all three and
    // "/home/x" wins as the longest.
    int best = -1;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        const std::string &mountPoint = drives_[i].mountPoint;
        if (OnDrive(folder, mountPoint) && (best < 0 || mountPoint.size() > bestLength)) {
            best = static_cast<int>(i);
            bestLength = mountPoint.size();
        }
    }
    setCurrentIndex(best);
}

} // namespace platform
