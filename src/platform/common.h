// Pieces every backend shares: the handle table, the system's ASCII-only case folding and its listing order.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace plat {

// One counter for every kind of handle, so that a handle of one kind is never mistaken for one of another.
Handle NewHandle();

// Handles of one kind: the objects are shared so that a close on one thread cannot pull an object from under a
// call running on another.
template <typename T>
class HandleTable {
  public:
    Handle Add(std::shared_ptr<T> object) {
        const Handle handle = NewHandle();
        std::lock_guard<std::mutex> guard(mutex_);
        objects_.emplace(handle, std::move(object));
        return handle;
    }
    std::shared_ptr<T> Get(Handle handle) {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto it = objects_.find(handle);
        return it == objects_.end() ? nullptr : it->second;
    }
    std::shared_ptr<T> Remove(Handle handle) {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto it = objects_.find(handle);
        if (it == objects_.end()) return nullptr;
        std::shared_ptr<T> object = std::move(it->second);
        objects_.erase(it);
        return object;
    }

  private:
    std::mutex mutex_;
    std::unordered_map<Handle, std::shared_ptr<T>> objects_;
};

// The instance locks held, each a system object (a descriptor, a mutex) under a handle, in a fixed table of atomic
// slots, so that the crash filter can take them out without a lock. The zero value of the object marks a free slot.
template <typename Native>
class LockSlots {
  public:
    // The object's new handle, or kNoHandle when every slot is taken (the object is then still the caller's).
    Handle Add(Native object) {
        const Handle handle = NewHandle();
        for (int i = 0; i < kSlots; ++i) {
            Native expected{};
            if (handles_[i].load() == kNoHandle && objects_[i].compare_exchange_strong(expected, object)) {
                handles_[i].store(handle);
                return handle;
            }
        }
        return kNoHandle;
    }
    // Async-signal-safe: gives back the object held under the handle and frees its slot; zero when none is held.
    Native Take(Handle handle) {
        if (handle == kNoHandle) return Native{};
        for (int i = 0; i < kSlots; ++i) {
            if (handles_[i].load() != handle) continue;
            const Native object = objects_[i].exchange(Native{});
            handles_[i].store(kNoHandle);
            return object;
        }
        return Native{};
    }

  private:
    static constexpr int kSlots = 16;
    std::atomic<Handle> handles_[kSlots]{};
    std::atomic<Native> objects_[kSlots]{};
};

// ASCII-only case folding, as the system compares names.
inline char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
// The order the system lists a folder in: by name, upper-cased.
bool ListedBefore(const FindData& a, const FindData& b);
// Splits a folder search's pattern into the folder part (up to its last separator, or "X:", or empty for the
// current folder) and the mask after it.
void SplitSearchPattern(const std::string& pattern, std::string* folder, std::string* mask);
// The backend's part of a folder search: the entries of the search's folder part (as SplitSearchPattern gives it:
// empty for the current folder) whose names match the mask by the system's rules, "." and ".." among them when the
// folder has them, in any order, and whether the folder is a drive's root. False when the folder cannot be listed.
bool ListSearchFolder(const std::string& folder, const char* mask, std::vector<FindData>* entries, bool* driveRoot);

// Runs the body of a thread the program started (StartThread), inside what the backend sets up for every such
// thread: a stack of its own for the crash filter, so that a fault on the thread, a stack overflow included, still
// reaches the filter.
void RunThreadBody(const std::function<void()>& body);

// Cleanups registered for a thread's end (see AtThreadExit); Run takes them last first.
struct ThreadExitCleanups {
    std::vector<std::pair<void (*)(void*), void*>> cleanups;
    void Run() {
        while (!cleanups.empty()) {
            const auto [cleanup, data] = cleanups.back();
            cleanups.pop_back();
            cleanup(data);
        }
    }
};

// The session manager's key and its value of renames and deletions requested for the next restart, and that
// value's (source, target) pairs; the list ends at its first empty source.
extern const char kSessionManagerKey[];
extern const char kPendingRenamesValue[];
std::vector<std::pair<std::string, std::string>> ReadPendingRenames(Handle key);
// A path of that value without its "\??\" prefix (and the "!" that asks to replace a target).
std::string WithoutNtPrefix(std::string path);

}  // namespace plat
