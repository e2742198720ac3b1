// Drive and folder browser: the drive list with its labels, folders listed at their first expansion through the
// system's folder search, the filters, the probe that decides whether a folder gets an expander, and the paths of
// nodes. Names are 8-bit system names widened byte by byte; paths are rebuilt from the low bytes, so a name comes
// back exactly as the system gave it.
#include "guib/widgets/dirbrowser.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "guib/labels.h"
#include "guib/widgets/keepalive.h"
#include "platform/platform.h"

namespace {

// Folder lists: folders (sort key 0) before files (sort key 1), each group by name, case-insensitively.
constexpr uint32_t kFolderSort = TL_SORT_ON | TL_SORT_TEXT2 | TL_SORT_KEY_FIRST;
constexpr uint32_t kFolderNode = TL_NODE_EXPANDABLE;
constexpr uint32_t kEmptyFolderNode = TL_NODE_EXPANDABLE | TL_NODE_NOICON;

// The drive types offered, the hide-mask bit of each and the label after its root (a fixed drive's label follows
// its free space).
struct DriveKind {
    plat::DriveType type;
    uint32_t hideBit;
    int32_t label;
};
constexpr DriveKind kDriveKinds[] = {
    {plat::DriveType::Unknown, GUIB_DRIVE_HIDE_UNKNOWN, GUIB_LABEL_DRIVE_UNKNOWN},
    {plat::DriveType::Removable, GUIB_DRIVE_HIDE_REMOVABLE, GUIB_LABEL_DRIVE_REMOVABLE},
    {plat::DriveType::Fixed, GUIB_DRIVE_HIDE_FIXED, GUIB_LABEL_DRIVE_FREE},
    {plat::DriveType::Remote, GUIB_DRIVE_HIDE_NETWORK, GUIB_LABEL_DRIVE_NETWORK},
    {plat::DriveType::CdRom, GUIB_DRIVE_HIDE_CDROM, GUIB_LABEL_DRIVE_CDROM},
    {plat::DriveType::RamDisk, GUIB_DRIVE_HIDE_RAM, GUIB_LABEL_DRIVE_RAM},
};

using WText = std::vector<WChar>;

void Append(WText* text, const char* bytes) {
    for (; *bytes; ++bytes) text->push_back(static_cast<unsigned char>(*bytes));
}

void Append(WText* text, const WChar* wide) {
    for (; wide && *wide; ++wide) text->push_back(*wide);
}

WText Widen(const std::string& name) {
    WText wide;
    Append(&wide, name.c_str());
    wide.push_back(0);
    return wide;
}

GUIB_CreateInfo WithoutSurface(const GUIB_CreateInfo* info) {
    GUIB_CreateInfo copy = info ? *info : GUIB_CreateInfo{};
    copy.flags |= GUIB_OF_NOSURFACE;
    return copy;
}

// The node's path from its drive down, every part followed by a backslash ("C:\Games\Demo\"). False when a part
// holds a character whose low byte is 0 (it would cut the path short), when there is no path at all, or when it
// is far past what any path buffer takes.
bool NodePath(TreeList* list, uint32_t index, std::string* path) {
    std::vector<const WChar*> parts;
    for (TreeList* at = list;;) {
        const TreeListNode* node = at->GetNode(index);
        if (!node) return false;
        parts.push_back(node->text2);
        TreeList* up = at->GetParentList();
        if (!up) break;
        index = up->IndexOf(at->GetParentNode());
        at = up;
    }
    path->clear();
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        for (const WChar* c = *part; c && *c; ++c) {
            const char byte = static_cast<char>(*c & 0xFF);
            if (!byte || path->size() > 4 * GUIB_PATH_MAX) return false;
            path->push_back(byte);
        }
        if (!path->empty() && path->back() != '\\') path->push_back('\\');
    }
    return !path->empty();
}

// Whether a search entry shows under the filter. A folder whose name begins with a dot or a separator is never
// shown; neither is a name holding a backslash, which no path could name as one folder.
bool Shown(const plat::FindData& entry, uint32_t filter) {
    if ((entry.attributes & plat::kAttrSystem) && !(filter & GUIB_DIR_SYSTEM)) return false;
    if ((entry.attributes & plat::kAttrHidden) && !(filter & GUIB_DIR_HIDDEN)) return false;
    const std::string& name = entry.name;
    if (name.empty() || name.find('\\') != std::string::npos || name.find('/') != std::string::npos) return false;
    if (entry.attributes & plat::kAttrDirectory) return (filter & GUIB_DIR_FOLDERS) && name[0] != '.';
    return (filter & GUIB_DIR_FILES) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Construction

c_GUIB_DirBrowser::c_GUIB_DirBrowser(const GUIB_CreateInfo* info) : c_GUIB_DirBrowser(WithoutSurface(info)) {}

c_GUIB_DirBrowser::c_GUIB_DirBrowser(const GUIB_CreateInfo& info) : c_GUIB_Object(&info) {
    GUIB_CreateInfo tree{.width = m_Local.right,
                         .height = m_Local.bottom,
                         .parent = this,
                         .manager = m_Manager,
                         .handler = iTreeEvent,
                         .user = GUIB_Param(this)};
    m_Tree = new c_GUIB_TreeView(&tree);
    m_Tree->AddRef();
    m_Tree->NewRoot(1024, 8, 0, this);
    MarkDirty();
}

c_GUIB_DirBrowser::~c_GUIB_DirBrowser() {
    // Our own reference; the child's first one goes with the base class's teardown.
    if (m_Tree) m_Tree->Release();
    m_Tree = nullptr;
}

void c_GUIB_DirBrowser::SetSize(int32_t width, int32_t height) {
    c_GUIB_Object::SetSize(width, height);
    m_Tree->SetSize(width, height);
}

int c_GUIB_DirBrowser::SetFont(c_GUIB_Font* font, uint32_t slot) {
    return m_Tree->SetFont(font, slot);
}

// ---------------------------------------------------------------------------------------------------------------
// Drives

void c_GUIB_DirBrowser::FillDrives(uint32_t hideMask, uint32_t filter) {
    m_Tree->Clear();
    if (!m_Tree->NewRoot(1024, 8, 0, this)) return;
    m_Filter = filter;
    const std::vector<char> letters = plat::DriveLetters();
    m_Tree->SetFrameStyle(m_Tree->GetFrameStyle() | GUIB_FRAME);
    for (char letter : letters) {
        const char root[4] = {letter, ':', '\\', 0};
        const plat::DriveType type = plat::GetDriveType(root);
        const DriveKind* kind = nullptr;
        for (const DriveKind& k : kDriveKinds)
            if (k.type == type) kind = &k;
        if (!kind || (hideMask & kind->hideBit)) continue;  // a letter without a root directory is no drive
        // "C:\ (2048 MB free)" for a fixed drive, "D:\ (CD_ROM)" for the others.
        WText text;
        Append(&text, root);
        Append(&text, " (");
        if (type == plat::DriveType::Fixed) {
            uint64_t freeBytes = 0;
            if (!plat::DiskFreeSpace(root, &freeBytes, nullptr)) freeBytes = 0;
            const uint64_t megabytes = std::min<uint64_t>(freeBytes / 1048576, INT32_MAX);
            Append(&text, (std::to_string(megabytes) + " MB ").c_str());
        }
        Append(&text, GetLabel(kind->label));
        Append(&text, ")");
        text.push_back(0);
        const WText wideRoot = Widen(root);
        m_Tree->AddItem(nullptr, text.data(), wideRoot.data(), 0, 0, 0, TL_NODE_EXPANDABLE);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Folders

uint32_t c_GUIB_DirBrowser::iTreeEvent(c_GUIB_Object*, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param) {
    auto* browser = reinterpret_cast<c_GUIB_DirBrowser*>(user);
    auto* record = reinterpret_cast<GUIB_TreeEvent*>(a);
    switch (code) {
        case GUIB_EV_TREE_COLLAPSED:
            return 1;
        case GUIB_EV_TREE_EXPANDING: {
            const TreeListNode* node = record && record->list ? record->list->GetNode(record->index) : nullptr;
            if (!node || !node->children) {
                if (record) record->result = -1;
                return 0;
            }
            TreeList* children = node->children;
            browser->iListFolder(record->list, record->index, children);
            record->result = children->GetCount() ? 0 : 1;
            return 1;
        }
        case GUIB_EV_TREE_DESELECTED:
        case GUIB_EV_TREE_SELECTED: {
            GUIB_KeepAlive hold(browser);
            return browser->RunHandlers(code == GUIB_EV_TREE_SELECTED ? GUIB_EV_DIR_SELECTED : GUIB_EV_DIR_DESELECTED,
                                        a, 0);
        }
        default:
            return 0;
    }
}

// A folder is read once, at its first expansion: a list that has nodes stays as it is.
void c_GUIB_DirBrowser::iListFolder(TreeList* list, uint32_t index, TreeList* children) {
    children->SetGrowth(2048, 64, kFolderSort, 0);
    if (children->GetCount()) return;
    std::string folder;
    if (!NodePath(list, index, &folder)) return;
    const std::string pattern = folder + "*.*";
    if (pattern.size() >= GUIB_PATH_MAX) return;
    plat::FindData entry;
    const plat::Handle search = plat::FindFirst(pattern.c_str(), &entry);
    if (search == plat::kNoHandle) return;  // unreadable or gone: no children
    do {
        if (!Shown(entry, m_Filter)) continue;
        const WText name = Widen(entry.name);
        if (entry.attributes & plat::kAttrDirectory) {
            const uint32_t flags = iHasContent((folder + entry.name).c_str()) ? kFolderNode : kEmptyFolderNode;
            m_Tree->AddItem(children, name.data(), name.data(), 0, 0, 0, flags);
        } else {
            m_Tree->AddItem(children, name.data(), name.data(), 0, 0, 1, 0);
        }
    } while (plat::FindNext(search, &entry));
    plat::FindClose(search);
}

// Whether opening the folder would show anything: one search, ended at the first entry the filter shows.
bool c_GUIB_DirBrowser::iHasContent(const char* folder) {
    const std::string pattern = std::string(folder) + "\\*.*";
    if (pattern.size() >= GUIB_PATH_MAX) return false;
    plat::FindData entry;
    const plat::Handle search = plat::FindFirst(pattern.c_str(), &entry);
    if (search == plat::kNoHandle) return false;
    bool found = false;
    do found = Shown(entry, m_Filter);
    while (!found && plat::FindNext(search, &entry));
    plat::FindClose(search);
    return found;
}

int c_GUIB_DirBrowser::GetPath(const GUIB_TreeEvent* record, char* buffer, size_t size) const {
    if (!buffer || !size) return 0;
    buffer[0] = 0;
    std::string path;
    if (!record || !record->list || !NodePath(record->list, record->index, &path)) return 0;
    path.pop_back();  // the trailing backslash
    if (path.size() + 1 > size || path.size() + 1 > GUIB_PATH_MAX) return 0;
    memcpy(buffer, path.c_str(), path.size() + 1);
    return 1;
}
