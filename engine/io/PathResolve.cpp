#include "engine/io/PathResolve.h"

#include "engine/io/NameCase.h"

#include <algorithm>
#include <ctime>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

// What the innermost TLookScope of this thread saw, by path: the stat
// when the look found the path, nothing when it did not.
thread_local std::unordered_map<std::string, std::optional<struct stat>>* ScopeLooks = nullptr;

// stat(), through the scope's looks while one lives.
bool LookAt(const std::string& path, struct stat& st) {
    if (!ScopeLooks)
        return ::stat(path.c_str(), &st) == 0;
    auto [it, added] = ScopeLooks->try_emplace(path);
    if (added && ::stat(path.c_str(), &st) == 0)
        it->second = st;
    if (it->second)
        st = *it->second;
    return it->second.has_value();
}

bool Exists(const std::string& path) {
    struct stat st {};
    return LookAt(path, st);
}

// A folder's entries by upper-case name, those that differ only in case in
// name order, so that a choice does not depend on the directory's internal
// order. Listings are cached: the map asks for upper-case paths, and listing
// a large folder for every table and companion made inserting hundreds of
// tables slow.
struct TFolderListing {
    dev_t Device = 0;
    ino_t Inode = 0;
    timespec Modified{};
    timespec ReadAt{};
    std::unordered_map<std::string, std::vector<std::string>> ByUpperName;
    // The upper-case names by their base name: a table's companions are
    // found without going through the whole folder, whose size would
    // otherwise weigh on every table opened in it.
    std::unordered_map<std::string, std::vector<std::string>> ByUpperBase;
};

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool ReadListing(const std::string& dir, const struct stat& st, TFolderListing& out) {
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d)
        return false;
    out = TFolderListing{};
    out.Device = st.st_dev;
    out.Inode = st.st_ino;
    out.Modified = st.st_mtim;
    ::clock_gettime(CLOCK_REALTIME, &out.ReadAt);
    while (dirent* e = ::readdir(d.get())) {
        std::string entry = e->d_name;
        std::string upper = UpperName(entry);
        auto& names = out.ByUpperName[upper];
        if (names.empty())
            out.ByUpperBase[BaseNameOf(upper)].push_back(upper);
        names.insert(std::lower_bound(names.begin(), names.end(), entry), entry);
    }
    return true;
}

// A listing's misses (and its names) may be trusted only when the folder had
// been still for a while when it was listed: file times have a coarse tick,
// so a file made or removed in the tick of the listing could leave the
// folder's time unchanged.
bool MissIsCertain(const TFolderListing& l) {
    return l.ReadAt.tv_sec > l.Modified.tv_sec + 1;
}

// The listings kept, one per folder for every lookup (outside the template
// below, which would keep one set per caller).
struct TListingCache {
    std::mutex Lock;
    std::unordered_map<std::string, TFolderListing> Folders;
};

TListingCache& Listings() {
    static TListingCache cache;
    return cache;
}

// The folder's listing, read again when the folder changed since; runs
// `use` on it under the cache's lock. False when the folder cannot be read.
template <class F> bool WithListing(const std::string& dir, F&& use) {
    struct stat st {};
    if (!LookAt(dir, st) || !S_ISDIR(st.st_mode))
        return false;
    TListingCache& listings = Listings();
    std::lock_guard guard(listings.Lock);
    auto& cache = listings.Folders;
    if (cache.size() > 256)
        cache.clear();
    TFolderListing& listing = cache[dir];
    bool fresh = false;
    if (listing.Device != st.st_dev || listing.Inode != st.st_ino ||
        !SameTime(listing.Modified, st.st_mtim)) {
        if (!ReadListing(dir, st, listing))
            return false;
        fresh = true;
    }
    // `use` says whether it trusts what it found; an older listing is read
    // again once when it does not.
    if (use(listing, fresh) || fresh)
        return true;
    if (!ReadListing(dir, st, listing))
        return false;
    use(listing, true);
    return true;
}

const std::vector<std::string>& UpperNamesWithBase(const TFolderListing& listing,
                                                   const std::string& upperBase) {
    static const std::vector<std::string> none;
    auto it = listing.ByUpperBase.find(upperBase);
    return it == listing.ByUpperBase.end() ? none : it->second;
}

// Every name of the folder that is `name` but for case, in name order, as
// far as they exist.
std::vector<std::string> Variants(const std::string& folder, const std::string& name) {
    const std::string dir = folder.empty() ? "." : folder;
    std::vector<std::string> found;
    WithListing(dir, [&](const TFolderListing& listing, bool fresh) {
        found.clear();
        auto it = listing.ByUpperName.find(UpperName(name));
        if (it == listing.ByUpperName.end())
            return fresh || MissIsCertain(listing);
        // A listing made well after the folder last changed is exact (see
        // MissIsCertain): its names need no look of their own.
        const bool exact = fresh || MissIsCertain(listing);
        bool gone = false;
        for (const std::string& n : it->second) {
            if (exact || Exists(dir + "/" + n))
                found.push_back(n);
            else
                gone = true;
        }
        return !found.empty() && !gone;
    });
    return found;
}

std::optional<std::string> MatchInFolder(const std::string& folder, const std::string& name) {
    std::string dir = folder.empty() ? "." : folder;
    if (Exists(dir + "/" + name))
        return name;
    const std::vector<std::string> found = Variants(folder, name);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

std::string InFolder(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : (folder == "/" ? "/" + name : folder + "/" + name);
}

// A file named like the table but for the case of its base name whose base
// is, exactly, that of another table beside it (ORDERS.PX of ORDERS.DB
// beside orders.db).
// `tablePath` as it exists (TableFile).
bool OfATwin(const std::string& tablePath, const std::string& name) {
    const std::string base = BaseNameOf(name);
    if (base == BaseNameOf(tablePath))
        return false;
    for (const std::string& table : Variants(FolderOf(tablePath), base + ExtensionOf(tablePath)))
        if (BaseNameOf(table) == base && table != FileNameOf(tablePath))
            return true;
    return false;
}

// The table's own name as it exists, or as given for a table not made yet.
std::string TableFile(const std::string& tablePath) {
    return ResolvePath(tablePath).value_or(tablePath);
}

} // namespace

TLookScope::TLookScope() : FOuter(ScopeLooks) {
    ScopeLooks = &FLooks;
}

TLookScope::~TLookScope() {
    ScopeLooks = FOuter;
}

std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::optional<std::string> ResolvePath(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    if (Exists(path))
        return path;
    std::vector<std::string> parts;
    std::size_t start = 0;
    bool absolute = path[0] == '/';
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        std::string part = path.substr(start, slash - start);
        if (!part.empty())
            parts.push_back(part);
        start = slash + 1;
    }
    std::string current = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string next;
        if (part == "." || part == "..") {
            next = part;
        } else {
            std::string folder = current.empty() ? "" : current;
            if (!folder.empty() && folder != "/" && folder.back() == '/')
                folder.pop_back();
            auto match = MatchInFolder(folder.empty() ? "" : folder, part);
            if (!match)
                return std::nullopt;
            next = *match;
        }
        if (!current.empty() && current.back() != '/')
            current += '/';
        current += next;
    }
    return Exists(current) ? std::optional<std::string>(current) : std::nullopt;
}

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtensionOf(const std::string& path) {
    std::string name = FileNameOf(path);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
}

std::string BaseNameOf(const std::string& path) {
    std::string name = FileNameOf(path);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

namespace {

// FindCompanion of a table named as it exists (TableFile).
std::optional<std::string> CompanionOf(const std::string& tablePath, const std::string& extension) {
    const std::string folder = FolderOf(tablePath);
    const std::string base = BaseNameOf(tablePath);
    const std::vector<std::string> found = Variants(folder, base + extension);
    // The exact name, then the table's own base name with the extension in
    // another case, then another case of both unless it is a twin's.
    for (const std::string& name : found)
        if (name == base + extension)
            return InFolder(folder, name);
    for (const std::string& name : found)
        if (BaseNameOf(name) == base)
            return InFolder(folder, name);
    for (const std::string& name : found)
        if (!OfATwin(tablePath, name))
            return InFolder(folder, name);
    return std::nullopt;
}

} // namespace

std::optional<std::string> FindCompanion(const std::string& tablePathAsGiven,
                                         const std::string& extension) {
    return CompanionOf(TableFile(tablePathAsGiven), extension);
}

std::vector<std::string> TableCompanions(const std::string& tablePathAsGiven) {
    const std::string tablePath = TableFile(tablePathAsGiven);
    const std::string folder = FolderOf(tablePath);
    const std::string dir = folder.empty() ? "." : folder;
    const std::string base = UpperName(BaseNameOf(tablePath));
    std::vector<std::string> extensions; // one per upper-case name
    const std::string self = UpperName(FileNameOf(tablePath));
    WithListing(dir, [&](const TFolderListing& listing, bool) {
        extensions.clear();
        for (const std::string& upper : UpperNamesWithBase(listing, base))
            if (upper != self)
                extensions.push_back(ExtensionOf(upper));
        return true;
    });
    std::vector<std::string> out;
    for (const std::string& ext : extensions)
        if (auto found = CompanionOf(tablePath, ext))
            out.push_back(*found);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> TwinFiles(const std::string& tablePathAsGiven) {
    const std::string tablePath = TableFile(tablePathAsGiven);
    const std::string folder = FolderOf(tablePath);
    std::vector<std::string> out;
    std::vector<std::string> names;
    WithListing(folder.empty() ? "." : folder, [&](const TFolderListing& listing, bool) {
        names.clear();
        for (const std::string& upper :
             UpperNamesWithBase(listing, UpperName(BaseNameOf(tablePath)))) {
            const std::vector<std::string>& variants = listing.ByUpperName.at(upper);
            names.insert(names.end(), variants.begin(), variants.end());
        }
        return true;
    });
    for (const std::string& name : names)
        if (name != FileNameOf(tablePath) && OfATwin(tablePath, name) &&
            Exists(InFolder(folder, name)))
            out.push_back(InFolder(folder, name));
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace engine
