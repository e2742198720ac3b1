// Events and mutexes: unnamed kernel-style objects behind 32-bit handles. The handle value SYS_NO_OBJECT stands
// for "no object" so that unlocked lists can call these operations unconditionally. Mutexes are recursive for
// their owning thread, as the system's are, and a mutex whose owner thread ends while holding it is reported
// once as abandoned (answer 3) to the next waiter and is free afterwards.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "system/system.h"

namespace {

enum class Kind { Event, Mutex };

struct SyncObject {
    explicit SyncObject(Kind k) : kind(k) {}
    const Kind kind;
    std::mutex lock;
    std::condition_variable changed;
};

struct EventObject : SyncObject {
    EventObject() : SyncObject(Kind::Event) {}
    bool signalled = false;
};

struct MutexObject : SyncObject {
    MutexObject() : SyncObject(Kind::Mutex) {}
    std::thread::id owner;  // default id: nobody
    uint32_t depth = 0;
    bool abandoned = false;
};

// Handle table: waiters keep their object alive through the shared pointer even if another thread closes it.
struct Table {
    std::mutex lock;
    std::unordered_map<SysHandle, std::shared_ptr<SyncObject>> objects;
    SysHandle next = 0x100;
};

Table& iTable() {
    static Table* table = new Table;  // never destroyed: threads may still close handles during exit
    return *table;
}

SysHandle iAdd(std::shared_ptr<SyncObject> object) {
    Table& table = iTable();
    std::lock_guard<std::mutex> guard(table.lock);
    for (;;) {
        const SysHandle handle = table.next++;
        if (handle == 0 || handle == SYS_NO_OBJECT || table.objects.count(handle)) continue;
        table.objects.emplace(handle, std::move(object));
        return handle;
    }
}

template <typename T>
std::shared_ptr<T> iFind(SysHandle handle, Kind kind) {
    Table& table = iTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.objects.find(handle);
    if (found == table.objects.end() || found->second->kind != kind) return nullptr;
    return std::static_pointer_cast<T>(found->second);
}

int iRemove(SysHandle handle, Kind kind) {
    std::shared_ptr<SyncObject> object;  // released after the table lock
    Table& table = iTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.objects.find(handle);
    if (found == table.objects.end() || found->second->kind != kind) return SYS_ERR_FAILED;
    object = std::move(found->second);
    table.objects.erase(found);
    return SYS_OK;
}

// Mutexes held by the current thread; when the thread ends, the ones it still holds become abandoned.
struct HeldMutexes {
    std::thread::id self = std::this_thread::get_id();
    std::vector<std::weak_ptr<MutexObject>> held;
    ~HeldMutexes() {
        for (auto& weak : held) {
            auto mutex = weak.lock();
            if (!mutex) continue;
            std::lock_guard<std::mutex> guard(mutex->lock);
            if (mutex->owner != self) continue;
            mutex->owner = std::thread::id();
            mutex->depth = 0;
            mutex->abandoned = true;
            mutex->changed.notify_one();
        }
    }
};

// Made on the thread's first mutex and given back by the platform as the thread ends.
thread_local HeldMutexes* t_held = nullptr;

HeldMutexes& iHeld() {
    if (!t_held) {
        t_held = new HeldMutexes;
        plat::AtThreadExit([](void* held) { delete static_cast<HeldMutexes*>(held); }, t_held);
    }
    return *t_held;
}

void iNoteHeld(const std::shared_ptr<MutexObject>& mutex) {
    iHeld().held.push_back(mutex);
}

void iNoteReleased(const MutexObject* mutex) {
    auto& held = iHeld().held;
    for (size_t i = 0; i < held.size(); ++i) {
        auto strong = held[i].lock();
        if (!strong || strong.get() == mutex) {
            held[i] = held.back();
            held.pop_back();
            --i;
        }
    }
}

// Waits on the object's condition until `ready` holds or the time-out passes; false on time-out.
template <typename Ready>
bool iWaitFor(SyncObject& object, std::unique_lock<std::mutex>& guard, uint32_t timeoutMs, Ready ready) {
    if (timeoutMs == SYS_INFINITE) {
        object.changed.wait(guard, ready);
        return true;
    }
    return object.changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), ready);
}

}  // namespace

SysHandle EventCreate(int) {
    return iAdd(std::make_shared<EventObject>());
}

int EventSet(SysHandle event, int state) {
    if (event == SYS_NO_OBJECT) return SYS_OK;
    auto object = iFind<EventObject>(event, Kind::Event);
    if (!object) return SYS_ERR_FAILED;
    std::lock_guard<std::mutex> guard(object->lock);
    object->signalled = state != 0;
    if (object->signalled) object->changed.notify_all();
    return SYS_OK;
}

int EventWait(SysHandle event, uint32_t timeoutMs) {
    if (event == SYS_NO_OBJECT) return SYS_OK;
    auto object = iFind<EventObject>(event, Kind::Event);
    if (!object) return SYS_ERR_FAILED;
    std::unique_lock<std::mutex> guard(object->lock);
    return iWaitFor(*object, guard, timeoutMs, [&] { return object->signalled; }) ? SYS_OK : SYS_ERR_TIMEOUT;
}

int EventClose(SysHandle event) {
    if (event == SYS_NO_OBJECT) return SYS_OK;
    return iRemove(event, Kind::Event);
}

SysHandle MutexCreate(int owned) {
    auto mutex = std::make_shared<MutexObject>();
    if (owned) {
        mutex->owner = std::this_thread::get_id();
        mutex->depth = 1;
        iNoteHeld(mutex);
    }
    return iAdd(mutex);
}

int MutexWait(SysHandle mutex, uint32_t timeoutMs) {
    if (mutex == SYS_NO_OBJECT) return SYS_OK;
    auto object = iFind<MutexObject>(mutex, Kind::Mutex);
    if (!object) return SYS_ERR_FAILED;
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(object->lock);
    if (object->owner == self) {
        ++object->depth;
        return SYS_OK;
    }
    const bool free =
        iWaitFor(*object, guard, timeoutMs, [&] { return object->abandoned || object->owner == std::thread::id(); });
    if (!free) return SYS_ERR_TIMEOUT;
    if (object->abandoned) {
        // Reported once; the caller treats 3 as "not acquired", so the mutex stays free for the next waiter.
        object->abandoned = false;
        object->changed.notify_one();
        return SYS_ERR_FAILED;
    }
    object->owner = self;
    object->depth = 1;
    guard.unlock();
    iNoteHeld(object);
    return SYS_OK;
}

int MutexRelease(SysHandle mutex) {
    if (mutex == SYS_NO_OBJECT) return SYS_OK;
    auto object = iFind<MutexObject>(mutex, Kind::Mutex);
    if (!object) return SYS_ERR_FAILED;
    std::unique_lock<std::mutex> guard(object->lock);
    if (object->owner != std::this_thread::get_id()) return SYS_ERR_FAILED;
    if (--object->depth > 0) return SYS_OK;
    object->owner = std::thread::id();
    object->changed.notify_one();
    guard.unlock();
    iNoteReleased(object.get());
    return SYS_OK;
}

int MutexClose(SysHandle mutex) {
    if (mutex == SYS_NO_OBJECT) return SYS_OK;
    return iRemove(mutex, Kind::Mutex);
}
