// Members read in order with their LZW chunks decoded ahead on the decoding threads and the reader's own. The
// reader reads packed chunks ahead while the bytes held stay within the budget, queues them in order, and takes
// their bytes in the same order; a decoder always takes the earliest chunk nobody has begun.
#include "bigfile/readahead.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#include "bigfile/internal.h"
#include "platform/platform.h"

namespace bf {

namespace {

// Members opened ahead of the reader at most: each holds a handle.
constexpr size_t kMembersAhead = 256;
// Chunks larger than this (packed or decoded) are left to the plain reader: what an archive claims is not
// allocated ahead, and the read-ahead stays within its budget and one such chunk.
constexpr uint32_t kLargestChunk = 4u << 20;
// Room behind the decoded bytes for the decoder's 16-byte copies, and zero bytes behind the packed ones.
constexpr size_t kSlack = 16;

enum class ChunkState { Waiting, Decoding, Decoded, Failed };

// A buffer of a chunk and the bytes it holds room for. Buffers are given back for the chunks after: a new one for
// every chunk had the system map, fault in and clear fresh pages each time.
struct Buffer {
    uint8_t* bytes = nullptr;
    size_t capacity = 0;
};

struct Chunk {
    size_t member = 0;   // index among the names
    uint64_t start = 0;  // the member's byte the chunk begins with
    uint32_t packedSize = 0, size = 0;
    Buffer packed;  // P bytes, zero behind them
    Buffer data;    // U bytes and room for the decoder's scratch
    // Under the lock: how far it is, and whether the reader has given it up while a decoder had it (the decoder
    // then frees it).
    ChunkState state = ChunkState::Waiting;
    bool dropped = false;

    size_t Bytes() const { return size_t(packedSize) + size; }
};

// Decodes quietly (a failure is told by the plain reader, which reads the chunk again) with the thread's own
// context, or a new one when it has none.
bool Decode(Chunk* chunk, LZW_Context* own) {
    LZW_Context* context = own;
    if (context)
        LzwAim(context, chunk->data.bytes, chunk->size, chunk->data.capacity, chunk->packed.bytes, chunk->packedSize,
               true);
    else
        context = LzwCreate(chunk->data.bytes, chunk->size, chunk->data.capacity, chunk->packed.bytes,
                            chunk->packedSize, true);
    const bool ok = context && LZW_Decode(context);
    if (ok) {
        // A stream may end short of U bytes: the rest reads as zero, as from the plain reader's cleared block.
        const uint32_t written = LZW_OutputLength(context);
        if (written < chunk->size) std::memset(chunk->data.bytes + written, 0, chunk->size - written);
    }
    if (context != own) LZW_Free(context);
    return ok;
}

// One name of the run, from the one being read on.
struct Member {
    size_t index = 0;
    BF_Handle handle = 0;           // 0: not open (yet)
    BF_OpenFile* record = nullptr;  // an LZW member whose chunks are read ahead; null: read by BF_Read
    uint64_t fileSize = 0;
    uint64_t stored = 0, content = 0;  // where the next chunk to read ahead lies
    bool ahead = false;                // chunks are still to be read ahead
    bool given = false;                // Open has handed the handle out: the caller closes it
};

}  // namespace

struct ReadAhead::State {
    std::vector<const char*> names;
    size_t budget;

    // The reader's alone.
    std::deque<Member> members;  // consecutive indexes from the one opened last
    std::deque<Chunk*> chunks;   // read ahead and not yet taken, in order
    size_t nextIndex = 0;        // the next name to look at
    size_t bytes = 0;            // held by `chunks`

    LZW_Context* context = nullptr;  // the reader's, for the chunks it decodes itself

    std::mutex mutex;
    std::condition_variable work, done;
    std::deque<Chunk*> waiting;  // chunks nobody has begun, in order
    bool stopping = false;
    std::vector<plat::Thread*> threads;
    std::vector<Buffer> spare;  // given back, at most `budget` bytes
    size_t spareBytes = 0;

    // A buffer for `size` bytes, from the spare ones when one is large enough; the lock is held.
    Buffer TakeBuffer(size_t size) {
        auto best = spare.end();
        for (auto at = spare.begin(); at != spare.end(); ++at)
            if (at->capacity >= size && (best == spare.end() || at->capacity < best->capacity)) best = at;
        if (best != spare.end()) {
            const Buffer buffer = *best;
            *best = spare.back();
            spare.pop_back();
            spareBytes -= buffer.capacity;
            return buffer;
        }
        // Rounded up, so that one buffer serves chunks of other sizes later.
        constexpr size_t kGrain = 16u << 10;
        Buffer buffer;
        buffer.capacity = size <= SIZE_MAX - kGrain ? (size + kGrain - 1) / kGrain * kGrain : size;
        buffer.bytes = static_cast<uint8_t*>(MemAlloc(buffer.capacity));
        if (!buffer.bytes) buffer.capacity = 0;
        return buffer;
    }

    // The lock is held.
    void GiveBuffer(Buffer buffer) {
        if (!buffer.bytes) return;
        if (spareBytes + buffer.capacity <= budget) {
            spare.push_back(buffer);
            spareBytes += buffer.capacity;
        } else {
            MemFree(buffer.bytes);
        }
    }

    // The lock is held.
    void FreeChunk(Chunk* chunk) {
        GiveBuffer(chunk->packed);
        GiveBuffer(chunk->data);
        delete chunk;
    }

    // Takes the chunk (the lock held) and decodes it with the lock released.
    void DecodeTaken(Chunk* chunk, LZW_Context* context, std::unique_lock<std::mutex>& lock) {
        chunk->state = ChunkState::Decoding;
        lock.unlock();
        const bool ok = Decode(chunk, context);
        lock.lock();
        if (chunk->dropped) {
            FreeChunk(chunk);
            return;
        }
        chunk->state = ok ? ChunkState::Decoded : ChunkState::Failed;
        done.notify_all();
    }

    void Work() {
        LZW_Context* own = LzwCreateReusable();
        std::unique_lock lock(mutex);
        for (;;) {
            work.wait(lock, [this] { return stopping || !waiting.empty(); });
            if (waiting.empty()) break;
            Chunk* chunk = waiting.front();
            waiting.pop_front();
            DecodeTaken(chunk, own, lock);
        }
        lock.unlock();
        LZW_Free(own);
    }

    // Waits until the chunk is decoded (or has failed), decoding it, or another one, meanwhile.
    void Await(Chunk* chunk) {
        if (!context) context = LzwCreateReusable();
        std::unique_lock lock(mutex);
        while (chunk->state == ChunkState::Waiting || chunk->state == ChunkState::Decoding) {
            if (chunk->state == ChunkState::Waiting) {
                waiting.erase(std::find(waiting.begin(), waiting.end(), chunk));
                DecodeTaken(chunk, context, lock);
            } else if (!waiting.empty()) {
                Chunk* other = waiting.front();
                waiting.pop_front();
                DecodeTaken(other, context, lock);
            } else {
                done.wait(lock);
            }
        }
    }

    void Drop(Chunk* chunk) {
        bytes -= chunk->Bytes();
        std::lock_guard lock(mutex);
        if (chunk->state == ChunkState::Decoding) {
            chunk->dropped = true;
            return;
        }
        if (chunk->state == ChunkState::Waiting) waiting.erase(std::find(waiting.begin(), waiting.end(), chunk));
        FreeChunk(chunk);
    }

    // Drops the chunks of the member; they all lie at the front of the queue.
    void DropChunksOf(size_t index) {
        while (!chunks.empty() && chunks.front()->member == index) {
            Drop(chunks.front());
            chunks.pop_front();
        }
    }

    // Ends the first member: its chunks go, and its handle unless the caller has it.
    void PopMember() {
        Member& member = members.front();
        DropChunksOf(member.index);
        if (member.handle && !member.given) BF_Close(member.handle);
        members.pop_front();
    }

    // Sets the member up for reading ahead when its handle is an LZW member of an archive.
    void Prepare(Member* member) {
        BF_OpenFile* record = member->handle ? HandleRecord(member->handle) : nullptr;
        if (!record || record->Method != BF_METHOD_LZW || record->Cache || record->Position != 0) return;
        const uint64_t fileSize = FileGetSize(record->File);
        if (fileSize == FILE_INVALID_SIZE) return;
        member->record = record;
        member->fileSize = fileSize;
        member->ahead = record->Size > 0;
    }

    // Looks at the next name: an LZW member found is opened and read ahead; anything else waits for its turn.
    void LookAhead() {
        Member member;
        member.index = nextIndex++;
        if (const char* name = names[member.index]) {
            member.handle = BF_OpenEx(name, 0, 0);
            Prepare(&member);
            if (member.handle && !member.record) {
                BF_Close(member.handle);
                member.handle = 0;
            }
        }
        members.push_back(member);
    }

    // Reads the member's next chunk and queues it; false (and nothing more is read ahead of it) when it cannot be
    // read: the plain reader then meets the fault at the same place.
    bool ReadChunk(Member* member) {
        BF_OpenFile* f = member->record;
        ChunkHeader header;
        if (!ReadMemberChunkHeader(f, member->fileSize, member->stored, member->content, &header) ||
            header.packed > kLargestChunk || header.unpacked > kLargestChunk)
            return false;
        const uint64_t start = member->content;
        member->stored += kChunkHeaderBytes + uint64_t(header.packed);
        member->content += header.unpacked;
        if (header.unpacked == 0) return true;  // holds no byte: nothing reads it
        auto* chunk = new (std::nothrow) Chunk;
        if (!chunk) return false;
        chunk->member = member->index;
        chunk->start = start;
        chunk->packedSize = header.packed;
        chunk->size = header.unpacked;
        {
            std::lock_guard lock(mutex);
            chunk->packed = TakeBuffer(size_t(header.packed) + kSlack);
            chunk->data = TakeBuffer(size_t(header.unpacked) + kSlack);
        }
        if (!chunk->packed.bytes || !chunk->data.bytes ||
            (header.packed > 0 && FileRead(f->File, chunk->packed.bytes, header.packed) != header.packed)) {
            std::lock_guard lock(mutex);
            FreeChunk(chunk);
            return false;
        }
        std::memset(chunk->packed.bytes + header.packed, 0, kSlack);
        chunks.push_back(chunk);
        bytes += chunk->Bytes();
        std::lock_guard lock(mutex);
        waiting.push_back(chunk);
        work.notify_one();
        return true;
    }

    // Reads ahead while the budget allows (always one chunk when none is held).
    void Fill() {
        while (bytes < budget || chunks.empty()) {
            if (!members.empty() && members.back().ahead) {
                Member& member = members.back();
                if (!ReadChunk(&member) || member.content >= member.record->Size) member.ahead = false;
                continue;
            }
            if (nextIndex >= names.size() || members.size() >= kMembersAhead) return;
            LookAhead();
        }
    }

    Member* Current(BF_Handle handle) {
        if (members.empty() || !handle || members.front().handle != handle || !members.front().given) return nullptr;
        return &members.front();
    }
};

ReadAhead::ReadAhead(std::vector<const char*> names, int threads, size_t budget) : s_(new State) {
    s_->names = std::move(names);
    s_->budget = budget;
    if (threads < 0) threads = int(std::max(1u, std::thread::hardware_concurrency())) - 1;
    if (s_->names.empty()) threads = 0;
    for (int i = 0; i < threads; ++i) {
        plat::Thread* thread = plat::StartThread([state = s_.get()] { state->Work(); });
        if (!thread) break;  // fewer threads: the reader decodes what they leave
        s_->threads.push_back(thread);
    }
}

ReadAhead::~ReadAhead() {
    while (!s_->members.empty()) s_->PopMember();
    for (Chunk* chunk : s_->chunks) s_->Drop(chunk);
    s_->chunks.clear();
    {
        std::lock_guard lock(s_->mutex);
        s_->stopping = true;
        s_->work.notify_all();
    }
    for (plat::Thread* thread : s_->threads) plat::JoinThread(thread);
    for (const Buffer& buffer : s_->spare) MemFree(buffer.bytes);
    LZW_Free(s_->context);
}

size_t ReadAhead::Threads() const {
    return s_->threads.size();
}

BF_Handle ReadAhead::Open(size_t index) {
    State& s = *s_;
    while (!s.members.empty() && s.members.front().index < index) s.PopMember();
    if (s.members.empty()) {
        // Nothing looked at yet from here on.
        s.nextIndex = std::max(s.nextIndex, index + 1);
        Member member;
        member.index = index;
        s.members.push_back(member);
    }
    Member& member = s.members.front();
    if (!member.handle && index < s.names.size() && s.names[index]) {
        member.handle = BF_Open(s.names[index], 0);
        s.Prepare(&member);
    }
    member.given = member.handle != 0;
    s.Fill();
    return member.handle;
}

uint32_t ReadAhead::Read(BF_Handle handle, void* buffer, uint32_t count) {
    State& s = *s_;
    Member* member = s.Current(handle);
    if (!member || !member->record || !buffer) return BF_Read(handle, buffer, count);
    BF_OpenFile* f = member->record;
    if (f->Position > f->Size) return 0;
    const uint64_t remaining = f->Size - f->Position;
    if (remaining < (uint64_t(1) << 32) && count > remaining) count = uint32_t(remaining);
    if (count == 0) return 0;

    auto* to = static_cast<uint8_t*>(buffer);
    const uint64_t from = f->Position;
    uint32_t wanted = count;
    while (wanted > 0) {
        s.Fill();
        Chunk* chunk = s.chunks.empty() ? nullptr : s.chunks.front();
        // Nothing read ahead here (a chunk that could not be read) or a chunk that does not decode: the plain
        // reader takes the rest of the member and meets the fault itself.
        if (!chunk || chunk->member != member->index || f->Position < chunk->start ||
            f->Position >= chunk->start + chunk->size)
            break;
        s.Await(chunk);
        if (chunk->state == ChunkState::Failed) break;
        const uint64_t inChunk = f->Position - chunk->start;
        const uint32_t take = uint32_t(std::min<uint64_t>(chunk->size - inChunk, wanted));
        std::memcpy(to, chunk->data.bytes + inChunk, take);
        to += take;
        wanted -= take;
        f->Position += take;
        if (inChunk + take == chunk->size) {
            s.chunks.pop_front();
            s.Drop(chunk);
        }
    }
    if (wanted == 0) return count;
    // The whole read goes again through BF_Read, which delivers all of it or nothing, as it always does.
    s.DropChunksOf(member->index);
    member->record = nullptr;
    member->ahead = false;
    f->Position = from;
    return BF_Read(handle, buffer, count);
}

void ReadAhead::Close(BF_Handle handle) {
    State& s = *s_;
    if (s.Current(handle)) {
        s.DropChunksOf(s.members.front().index);
        s.members.front().given = false;
        s.members.front().handle = 0;
        s.members.front().record = nullptr;
        s.members.front().ahead = false;
    }
    BF_Close(handle);
}

}  // namespace bf
