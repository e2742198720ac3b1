// The keyed list: an ordered, doubly linked list of reference-counted items with caller-chosen ids, an optional
// name and an optional lock. An item is unlinked and handed to the release function only when its last
// reference goes; the release function runs outside the lock so it may use the list again.
#include <cstring>

#include "system/system.h"

namespace {

// Holds the list's mutex for one operation; Unlock() gives it back early (before a release call).
class ListLock {
  public:
    explicit ListLock(KeyedList* list) : list_(list), result_(MutexWait(list->mutex, SYS_INFINITE)) {}
    ~ListLock() { Unlock(); }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;
    int result() const { return result_; }
    // Safe to call twice: released_ keeps the destructor from giving the mutex back again, or from
    // touching the list at all, after an early call. When the wait failed there is nothing to give
    // back.
    void Unlock() {
        if (result_ == SYS_OK && !released_) MutexRelease(list_->mutex);
        released_ = true;
    }

  private:
    KeyedList* list_;
    int result_;
    bool released_ = false;
};

// The item with the id nearest the head. While no id repeats, the item last fetched by index answers at once.
KeyedListItem* iFindId(KeyedList* list, uint32_t id) {
    // The shortcut needs unique ids. With a repeated id the cursor could stand on a later item
    // than the one nearest the head, so a cleared flag forces the walk.
    if (list->increasing && list->cursor && list->cursor->id == id) return list->cursor;
    for (KeyedListItem* item = list->head; item; item = item->next)
        if (item->id == id) return item;
    return nullptr;
}

// The item at a 0-based index below the count: from the last one fetched when it is that or the next, else from
// the nearer end.
KeyedListItem* iItemAt(KeyedList* list, int32_t index) {
    KeyedListItem* item = nullptr;
    if (list->cursor && index == list->cursorIndex) {
        item = list->cursor;
    } else if (list->cursor && index == list->cursorIndex + 1) {
        // Reading a list by rising index through KL_GetAt costs one link per step. The item exists
        // because the index is below the count.
        item = list->cursor->next;
    } else if (index <= list->count / 2) {
        item = list->head;
        for (int32_t i = 0; i < index; ++i) item = item->next;
    } else {
        // With 10 items, index 7 is reached from the tail in two steps (9 to 8, 8 to 7) instead of
        // seven from the head.
        item = list->tail;
        for (int32_t i = list->count - 1; i > index; --i) item = item->previous;
    }
    // Even a plain read by index writes the cursor, so callers must hold the list's lock here.
    list->cursor = item;
    list->cursorIndex = index;
    return item;
}

// Takes the item out of the chain without freeing it or changing its references, so iDropReference
// can free it and KL_Move can link it again.
void iUnlink(KeyedList* list, KeyedListItem* item) {
    list->cursor = nullptr;  // the indexes after it move
    // Tested before the count drops: removing the last item leaves an empty list, whose ids are in
    // order again. Otherwise a cleared flag stays cleared, even if the item that broke the order
    // goes.
    if (list->count == 1) list->increasing = 1;
    if (item->previous)
        item->previous->next = item->next;
    else
        list->head = item->next;
    if (item->next)
        item->next->previous = item->previous;
    else
        list->tail = item->previous;
    item->next = item->previous = nullptr;
    --list->count;
}

// Links the item behind `before`, or at the head when `before` is null. The item must be unlinked,
// and `before` must belong to this list.
void iLinkAfter(KeyedList* list, KeyedListItem* item, KeyedListItem* before) {
    list->cursor = nullptr;
    const KeyedListItem* after = before ? before->next : list->head;
    // The order must be strict, so equal ids clear the flag too. With ids 10 and 20, putting 15
    // between them keeps it, while adding a second 20 at the tail clears it.
    if ((before && before->id >= item->id) || (after && after->id <= item->id)) list->increasing = 0;
    item->previous = before;
    item->next = before ? before->next : list->head;
    if (item->next)
        item->next->previous = item;
    else
        list->tail = item;
    if (before)
        before->next = item;
    else
        list->head = item;
    ++list->count;
}

// Links an unlinked item at a position code; the list is unchanged when the answer is not 0.
int iLink(KeyedList* list, KeyedListItem* item, int32_t position, int32_t reference) {
    switch (position) {
        case KL_HEAD:
            iLinkAfter(list, item, nullptr);
            return SYS_OK;
        case KL_TAIL:
            iLinkAfter(list, item, list->tail);
            return SYS_OK;
        case KL_AFTER_ID:
        case KL_BEFORE_ID: {
            KeyedListItem* found = iFindId(list, static_cast<uint32_t>(reference));
            if (!found) return SYS_ERR_FAILED;
            // When the found item is the head, its previous is null, which iLinkAfter takes as the
            // head position.
            iLinkAfter(list, item, position == KL_AFTER_ID ? found : found->previous);
            return SYS_OK;
        }
        case KL_BEFORE_INDEX: {
            // An index equal to the count is allowed and means the end: with 3 items, reference 3
            // walks past the tail, `at` becomes null and the item goes behind the tail.
            if (reference < 0 || reference > list->count) return SYS_ERR_INDEX;
            KeyedListItem* at = list->head;
            for (int32_t i = 0; i < reference; ++i) at = at->next;
            iLinkAfter(list, item, at ? at->previous : list->tail);
            return SYS_OK;
        }
        default:
            return SYS_ERR_POSITION;
    }
}

// Gives one reference back; at zero the item is unlinked and, after the lock is released, handed to the
// release function and freed, and a waiting remover is woken.
void iDropReference(KeyedList* list, KeyedListItem* item, ListLock& lock) {
    if (--item->references > 0) return;
    iUnlink(list, item);
    // Read before the lock goes, because the list is not touched again after Unlock().
    const KL_ReleaseFunction release = list->release;
    lock.Unlock();
    if (release) release(item->id, item->data);
    const SysHandle event = item->event;
    MemFree(item->name);
    MemFree(item);
    // Set last, so a remover that wakes finds the release function finished and the item's memory
    // given back.
    if (event) EventSet(event, 1);
}

int iAddItem(KeyedList* list, uint32_t id, void* data, int32_t position, int32_t reference) {
    if (!list) return SYS_ERR_ARGUMENT;
    // The position codes are compared as one range, with KL_BEFORE_INDEX the lowest and KL_HEAD
    // the highest.
    if (position < KL_BEFORE_INDEX || position > KL_HEAD) return SYS_ERR_POSITION;
    ListLock lock(list);
    if (lock.result() != SYS_OK) return lock.result();
    if (list->closing) return SYS_ERR_CLOSING;
    // A new item starts with one reference, which KL_Remove later gives back. KL_Get, KL_GetAt and
    // KL_FindName add further ones.
    auto* item = static_cast<KeyedListItem*>(MemAlloc(sizeof(KeyedListItem)));
    if (!item) return SYS_ERR_MEMORY;
    *item = KeyedListItem{nullptr, nullptr, 1, 0, id, nullptr, data};
    const int result = iLink(list, item, position, reference);
    // The item was never linked, so only its own memory is freed. The release function is not
    // called and `data` stays with the caller.
    if (result != SYS_OK) MemFree(item);
    return result;
}

}  // namespace

KeyedList* KL_Create(KL_ReleaseFunction release, int locked) {
    auto* list = static_cast<KeyedList*>(MemAlloc(sizeof(KeyedList)));
    if (!list) return nullptr;
    *list = KeyedList{0, SYS_NO_OBJECT, 0, release, nullptr, nullptr, nullptr, 0, 1};
    if (locked) {
        list->mutex = MutexCreate(0);
        if (list->mutex == 0) {
            MemFree(list);
            return nullptr;
        }
    }
    return list;
}

int KL_Destroy(KeyedList* list, int removeItems, int wait) {
    if (!list) return SYS_ERR_ARGUMENT;
    {
        ListLock lock(list);
        // From here iAddItem answers SYS_ERR_CLOSING, so no item can join after the ids are
        // collected below. Removing and releasing still work.
        list->closing = 1;
    }
    if (removeItems) {
        uint32_t* ids = nullptr;
        int32_t count = 0;
        // The ids are copied first because each removal takes the lock itself and may unlink the
        // item it names.
        if (KL_GetIds(list, &ids, &count) == SYS_OK) {
            for (int32_t i = 0; i < count; ++i) KL_Remove(list, ids[i], wait);
            KL_FreeIds(ids);
        }
    }
    // Taking the mutex once more lets an operation that still holds it finish before the handle is
    // closed.
    if (MutexWait(list->mutex, SYS_INFINITE) == SYS_OK) MutexRelease(list->mutex);
    MutexClose(list->mutex);
    MemFree(list);
    return SYS_OK;
}

int KL_Add(KeyedList* list, uint32_t id, void* data, int32_t position) {
    // Only the two ends are accepted, as the other positions need a reference, which KL_Insert
    // takes.
    if (position != KL_HEAD && position != KL_TAIL) return SYS_ERR_POSITION;
    return iAddItem(list, id, data, position, 0);
}

int KL_Insert(KeyedList* list, uint32_t id, void* data, int32_t position, int32_t reference) {
    return iAddItem(list, id, data, position, reference);
}

int KL_Move(KeyedList* list, uint32_t id, int32_t position, int32_t reference) {
    if (!list) return SYS_ERR_ARGUMENT;
    if (position < KL_BEFORE_INDEX || position > KL_HEAD) return SYS_ERR_POSITION;
    ListLock lock(list);
    if (lock.result() != SYS_OK) return lock.result();
    KeyedListItem* item = iFindId(list, id);
    // Moving an id that is not in the list counts as success, unlike in KL_Get or KL_Release.
    if (!item) return SYS_OK;
    // Kept before iUnlink clears the item's links, so a failed move can put it back.
    KeyedListItem* previous = item->previous;
    iUnlink(list, item);
    // The position is counted without the moved item: in A, B, C, moving A before index 2 finds
    // only B and C, so A ends up last.
    const int result = iLink(list, item, position, reference);
    // A reference that cannot be found (the item's own id among them) leaves the item where it was.
    if (result != SYS_OK) iLinkAfter(list, item, previous);
    return result;
}

int KL_Get(KeyedList* list, uint32_t id, void** data) {
    if (!list) return SYS_ERR_ARGUMENT;
    ListLock lock(list);
    if (lock.result() != SYS_OK) return lock.result();
    KeyedListItem* item = iFindId(list, id);
    if (!item) return SYS_ERR_FAILED;
    // A reference is taken only when the data is handed out, and each one must be given back with
    // KL_Release. With null `data` the call merely tests whether the id exists.
    if (data) {
        ++item->references;
        *data = item->data;
    }
    return SYS_OK;
}

int KL_GetAt(KeyedList* list, int32_t index, uint32_t* id, void** data) {
    if (!list) return SYS_ERR_ARGUMENT;
    if (index < KL_TAIL) return SYS_ERR_POSITION;
    ListLock lock(list);
    if (lock.result() != SYS_OK) return lock.result();
    KeyedListItem* item = nullptr;
    // The two end codes are handled before the index test, so an empty list answers SYS_ERR_EMPTY
    // for them and SYS_ERR_INDEX for a plain index.
    if (index == KL_HEAD || index == KL_TAIL) {
        if (list->count == 0) return SYS_ERR_EMPTY;
        item = index == KL_HEAD ? list->head : list->tail;
    } else {
        if (index >= list->count) return SYS_ERR_INDEX;
        item = iItemAt(list, index);
    }
    if (id) *id = item->id;
    if (data) {
        ++item->references;
        *data = item->data;
    }
    return SYS_OK;
}

int KL_FindName(KeyedList* list, const char* name, uint32_t* id, void** data) {
    if (!list || !name) return SYS_ERR_ARGUMENT;
    ListLock lock(list);
    if (lock.result() != SYS_OK) return lock.result();
    for (KeyedListItem* item = list->head; item; item = item->next) {
        // Items without a name never match. Of several with the same name, the one nearest the
        // head answers.
        if (!item->name || StrCompareCode(item->name, name) != 0) continue;
        if (id) *id = item->id;
        if (data) {
            ++item->references;
            *data = item->data;
        }
        return SYS_OK;
    }
    return SYS_ERR_FAILED;
}

int KL_Release(KeyedList* list, uint32_t id) {
    if (!list) return SYS_ERR_ARGUMENT;
    ListLock lock(list);
    if (lock.result() != SYS_OK) return lock.result();
    KeyedListItem* item = iFindId(list, id);
    if (!item) return SYS_ERR_FAILED;
    // The lock object is passed along because dropping the last reference unlocks the list before
    // the release function runs.
    iDropReference(list, item, lock);
    return SYS_OK;
}

// Gives back the reference the item was added with. While others hold references the item stays in
// the list, and with `wait` the call blocks until the last one goes. A caller should therefore
// give back its own references first.
int KL_Remove(KeyedList* list, uint32_t id, int wait) {
    if (!list) return SYS_ERR_ARGUMENT;
    SysHandle event = 0;
    {
        ListLock lock(list);
        if (lock.result() != SYS_OK) return lock.result();
        KeyedListItem* item = iFindId(list, id);
        if (!item) return SYS_ERR_FAILED;
        if (wait) {
            event = EventCreate(0);
            if (!event) return SYS_ERR_EVENT;
            // Stored under the lock and before the release below, so that whichever thread drops
            // the last reference finds the event to set.
            item->event = event;
        }
    }
    const int released = KL_Release(list, id);
    if (released != SYS_OK) {
        // The item was not released by this call, so nothing is waited for and the event is closed
        // at once.
        if (event) EventClose(event);
        return released;
    }
    if (!wait) return SYS_OK;
    const int waited = EventWait(event, SYS_INFINITE);
    EventClose(event);
    return waited;
}

int KL_GetCount(KeyedList* list, int32_t* count) {
    if (!list || !count) return SYS_ERR_ARGUMENT;
    ListLock lock(list);
    if (lock.result() != SYS_OK) return lock.result();
    *count = list->count;
    return SYS_OK;
}

// Gives a copy of the ids in list order, which the caller frees with KL_FreeIds. An empty list
// succeeds with a null array and count 0.
int KL_GetIds(KeyedList* list, uint32_t** ids, int32_t* count) {
    if (!list || !ids || !count) return SYS_ERR_ARGUMENT;
    ListLock lock(list);
    if (lock.result() != SYS_OK) return lock.result();
    *ids = nullptr;
    *count = 0;
    if (list->count == 0) return SYS_OK;
    auto* array = static_cast<uint32_t*>(MemAlloc(sizeof(uint32_t) * static_cast<size_t>(list->count)));
    if (!array) return SYS_ERR_MEMORY;
    int32_t n = 0;
    for (KeyedListItem* item = list->head; item && n < list->count; item = item->next) array[n++] = item->id;
    *ids = array;
    *count = n;
    return SYS_OK;
}

int KL_FreeIds(uint32_t* ids) {
    MemFree(ids);
    return SYS_OK;
}

int KL_SetName(KeyedList* list, uint32_t id, const char* name) {
    if (!list) return SYS_ERR_ARGUMENT;
    ListLock lock(list);
    if (lock.result() != SYS_OK) return lock.result();
    KeyedListItem* item = iFindId(list, id);
    if (!item) return SYS_ERR_FAILED;
    // The copy is made before the old name is freed, so a shortage of memory leaves the old name
    // in place. A null `name` removes it.
    char* copy = nullptr;
    if (name) {
        const size_t length = std::strlen(name);
        copy = static_cast<char*>(MemAlloc(length + 1));
        if (!copy) return SYS_ERR_MEMORY;
        std::memcpy(copy, name, length + 1);
    }
    MemFree(item->name);
    item->name = copy;
    return SYS_OK;
}
