// Reading a run of members one after the other, as the copy worker does, with the chunks of LZW members decoded
// ahead on every core. The chunks are independent, so while the reader takes the bytes of one chunk, threads of
// its own decode the chunks after it, of the same member and of the members after it. The reader's thread alone
// calls BigFile (opening members ahead, reading their packed chunks); the decoding threads see only buffers. The
// bytes delivered are those BF_Read delivers, and a chunk that cannot be read or decoded is read again through
// BF_Read, which prints its messages and asks Retry/Cancel as it always does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bigfile/bigfile.h"

namespace bf {

class ReadAhead {
  public:
    // Bytes of packed and decoded chunks held ahead of the reader at most (besides one chunk, however large).
    static constexpr size_t kDefaultBudget = 1u << 20;

    // `names`: what will be opened, in order (null entries are never found); the texts must outlive this.
    // `threads`: decoding threads besides the reader, which decodes too while it waits (negative: one per core
    // but one).
    explicit ReadAhead(std::vector<const char*> names, int threads = -1, size_t budget = kDefaultBudget);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Opens names[index] as BF_Open does, asking Retry/Cancel when it cannot be found; 0 when it cannot be
    // opened. The indexes asked for only grow: what was read ahead for those passed over is dropped.
    BF_Handle Open(size_t index);
    // BF_Read of the handle Open gave last: the same bytes, the same messages and prompts on a failure.
    uint32_t Read(BF_Handle handle, void* buffer, uint32_t count);
    void Close(BF_Handle handle);

    // Decoding threads running (for tests).
    size_t Threads() const;

  private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace bf
