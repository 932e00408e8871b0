/*
 * A list widget that shows the path from root to a current folder, followed by that folder's
 * sub-folders, plus helpers that read and normalise folder paths. OpenFolder resolves and checks a
 * path, stores it in current_, rebuilds the list and then runs the folder-change handler. Rebuild
 * refills every item from current_ and icons_. Each item carries its raw path and level as item
 * data, which IndentDelegate reads to indent it. A double click or Enter passes an item through
 * OpenItem to OpenFolder.
 */
#include "FolderList.h"

#include "Application.h"
#include "Fonts.h"
#include "Text.h"
#include "platform/system/SystemServices.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace platform {
namespace {

// One fixed row height, also used as the icon size.
constexpr int kItemHeight = 16;
constexpr int kIndentStep = 10;

// "Entering" a folder here means being able to list it: a folder the list
// could not read would show no sub-folders and offer nothing to open.
bool CanList(const std::string &path) {
    // Both checks are needed: the path must be a folder and must open for reading.
    if (!DirectoryExists(path))
        return false;
    DIR *dir = opendir(path.c_str());
    if (dir == nullptr)
        return false;
    closedir(dir);
    return true;
}

std::vector<std::string> SplitPath(const std::string &path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Empty segments are dropped: "//a/b/" gives {"a", "b"}, while "" and "/" give nothing. The <=
    // lets the last segment, which has no separator after it, be taken.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string Joined(const std::string &folder, const std::string &name) {
    // Avoids "//name" when the folder is root.
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Indents each item by its level; every item is one fixed height.
class IndentDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        QStyleOptionViewItem indented(option);
        // The left edge moves right by level times 10, for example 30 px at level 3.
        indented.rect.setLeft(option.rect.left() + Indent(index));
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const QSize natural = QStyledItemDelegate::sizeHint(option, index);
        // The width grows by the indent so scrolling reaches indented text. The height stays 16
        // whatever the font.
        return {natural.width() + Indent(index), kItemHeight};
    }

  private:
    static int Indent(const QModelIndex &index) {
        return index.data(FolderList::LevelRole).toInt() * kIndentStep;
    }
};

} // namespace

std::vector<std::string> VisibleSubFolders(const std::string &folder) {
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The leading-dot test also drops "." and "..".
        if (name.empty() || name[0] == '.')
            continue;
        // Links and file systems that do not report the kind need a look at
        // what the name leads to.
        const bool folderEntry =
            entry->d_type == DT_DIR || ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
                                        DirectoryExists(Joined(folder, name)));
        if (folderEntry)
            names.push_back(name);
    }
    closedir(dir);

    // Each display string is made once per name rather than once per comparison. Ties fall back to
    // raw bytes, so "Docs" sorts before "docs" and the order is total.
    std::vector<std::pair<QString, std::string>> keyed;
    keyed.reserve(names.size());
    for (std::string &name : names)
        keyed.emplace_back(ToDisplay(name), std::move(name));
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        const int order = QString::compare(a.first, b.first, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.second < b.second;
    });
    names.clear();
    for (auto &entry : keyed)
        names.push_back(std::move(entry.second));
    return names;
}

// Example: "/usr//lib/" becomes "/usr/lib". When realpath fails, the result is empty, and
// OpenFolder rejects it.
std::string NormalisedFolderPath(const std::string &path) {
    const std::vector<std::string> parts = SplitPath(path);
    const bool needsSystem = std::any_of(parts.begin(), parts.end(), [](const std::string &part) {
        return part == "." || part == "..";
    });
    if (needsSystem) {
        // ".." after a symbolic link leads where the link's target says, so
        // only the system can tell which folder the path names.
        std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                             &std::free);
        return resolved ? std::string(resolved.get()) : std::string();
    }
    std::string normalised;
    for (const std::string &part : parts)
        normalised += "/" + part;
    // No parts at all means root.
    return normalised.empty() ? "/" : normalised;
}

FolderList::FolderList(QWidget *parent) : QListWidget(parent) {
    setFont(SansSerifFont(11, false));
    setItemDelegate(new IndentDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(kItemHeight, kItemHeight));
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    // The order is closed, open, current; the open icon also serves the current folder until
    // SetIcons.
    icons_ = {style()->standardIcon(QStyle::SP_DirClosedIcon), open, open};

    // getcwd with a null buffer allocates its result with malloc, hence free. Root is used if that
    // fails or the folder cannot be listed.
    std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    if (!cwd || !OpenFolder(cwd.get())) {
        current_.assign(1, '/'); // not = "/": GCC 12 warns falsely (-Wrestrict) there
        Rebuild();
    }
}

std::string FolderList::ItemPath(const QListWidgetItem *item) {
    // Raw bytes round-trip, so a name the display encoding cannot show still reopens exactly.
    const QByteArray path = item->data(PathRole).toByteArray();
    return std::string(path.constData(), static_cast<std::size_t>(path.size()));
}

bool FolderList::OpenFolder(const std::string &path) {
    // A NUL byte would cut the path short at the system call and name
    // another folder.
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    // A relative path is joined to current_: with current "/home", "docs" becomes "/home/docs".
    const std::string full = path[0] == '/' ? path : Joined(current_, path);
    const std::string folder = NormalisedFolderPath(full);
    if (folder.empty() || !CanList(folder))
        return false;
    // current_ changes only after every check passes, so a failure leaves the list as it was.
    current_ = folder;
    Rebuild();
    // The handler runs after the rebuild, so it sees the new folder and items.
    if (onFolderChanged_)
        Guard(onFolderChanged_);
    return true;
}

void FolderList::Reread() {
    Rebuild();
}

void FolderList::SetIcons(const FolderIcons &icons) {
    icons_ = icons;
    Rebuild();
}

QListWidgetItem *FolderList::AddItem(const std::string &path, const std::string &name, int level,
                                     const QIcon &icon) {
    auto *item = new QListWidgetItem(ToDisplay(name), this);
    item->setData(PathRole, QByteArray(path.data(), static_cast<qsizetype>(path.size())));
    item->setData(LevelRole, level);
    item->setIcon(icon);
    return item;
}

// Example: current "/home/x" gives "/" at level 0, "home" at 1 and "x" at 2 with the current icon,
// then sub-folders at level 3. For root, parts is empty, so "/" itself gets the current icon and
// its sub-folders sit at level 1.
void FolderList::Rebuild() {
    clear();
    const std::vector<std::string> parts = SplitPath(current_);
    const auto openIcon = [&](std::size_t level) {
        return level == parts.size() ? icons_.current : icons_.open;
    };
    QListWidgetItem *opened = AddItem("/", "/", 0, openIcon(0));
    std::string way;
    int level = 0;
    for (const std::string &part : parts) {
        way += "/" + part;
        ++level;
        opened = AddItem(way, part, level, openIcon(static_cast<std::size_t>(level)));
    }
    for (const std::string &name : VisibleSubFolders(current_))
        AddItem(Joined(current_, name), name, level + 1, icons_.closed);
    // opened is the last item on the way down, which is the current folder.
    setCurrentItem(opened);
    scrollToItem(opened);
}

void FolderList::OpenItem(const QListWidgetItem *item) {
    // The rebuild deletes the item, so its path is taken first.
    const std::string path = ItemPath(item);
    OpenFolder(path);
}

void FolderList::mouseDoubleClickEvent(QMouseEvent *event) {
    // The event is accepted for any button, so the base class's double-click handling never runs.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    if (QListWidgetItem *item = itemAt(event->position().toPoint()))
        Guard([this, item] { OpenItem(item); });
}

void FolderList::keyPressEvent(QKeyEvent *event) {
    // Other keys reach the base class, which keeps arrow-key movement of the highlight.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QListWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (QListWidgetItem *item = currentItem())
        Guard([this, item] { OpenItem(item); });
}

} // namespace platform
