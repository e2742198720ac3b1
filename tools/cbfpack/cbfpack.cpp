// Collecting, checking and splitting files for the archives (see cbfpack.h).
#include "cbfpack/cbfpack.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "engine/manifest.h"
#include "system/system.h"

#if defined(_WIN32)
#include <io.h>
#define CBFPACK_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define CBFPACK_ISATTY(fd) isatty(fd)
#endif

namespace fs = std::filesystem;

namespace cbfpack {

namespace {

// A name in single quotes for messages (built by appending: g++ 12 misreads the joined form when optimising).
std::string Quoted(const std::string& name) {
    std::string text(1, '\'');
    return text.append(name).append(1, '\'');
}

constexpr uint64_t kHeaderBytes = 52;

std::vector<std::string> Split(const std::string& name) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = name.find('\\', start);
        parts.push_back(name.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Why one file or folder name cannot stand on a Windows drive; empty when it can.
std::string WindowsNameProblem(const std::string& part) {
    if (part.empty()) return "an empty file or folder name";
    for (char c : part) {
        if (uint8_t(c) < 32) return "a control character cannot stand in a Windows file name";
        if (std::strchr("<>:\"/|?*", c))
            return std::string("the character '") + c + "' cannot stand in a Windows file name";
    }
    if (part.back() == '.' || part.back() == ' ')
        return Quoted(part) + " ends in a " + (part.back() == '.' ? "dot" : "blank") +
               ", which Windows drops from file names";
    // Device names are reserved with any extension.
    std::string base = StrUpperCopy(part.substr(0, part.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    bool device = std::find(std::begin(kDevices), std::end(kDevices), base) != std::end(kDevices);
    if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
        base[3] <= '9')
        device = true;
    if (device) return Quoted(part) + " is a device name on Windows and cannot be a file or folder";
    return "";
}

bool StartsNewDisk(uint64_t sizeSoFar, size_t count, const Planned& next, uint64_t limit) {
    return count > 0 && sizeSoFar + next.stored + next.entry > limit;
}

uint64_t NowMs() {
    return uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace

bool Walk(const std::string& folder, const std::function<bool(const std::string&)>& isOutput,
          std::vector<InputFile>* files, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        *error = Quoted(folder) + " is not a folder";
        return false;
    }
    // The walk does not enter linked folders, so only a link itself needs resolving to know where a file lies.
    const fs::path root = fs::weakly_canonical(folder, ec);
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        if (isOutput) {
            const fs::path where = it->is_symlink(typeError) ? fs::weakly_canonical(it->path(), typeError)
                                                             : root / it->path().lexically_relative(folder);
            if (isOutput(where.string())) continue;
        }
        InputFile file;
        file.path = it->path();
        for (const fs::path& part : it->path().lexically_relative(folder)) {
            std::string component = part.string();
            if (component.find('\\') != std::string::npos)
                file.problem = "a backslash in a file or folder name cannot be stored in an archive";
            if (!file.name.empty()) file.name += '\\';
            file.name += component;
        }
        file.size = it->file_size(typeError);
        if (typeError) {
            *error = "cannot read the size of '" + it->path().string() + "': " + typeError.message();
            return false;
        }
        files->push_back(std::move(file));
    }
    if (ec) {
        *error = "cannot walk '" + folder + "': " + ec.message();
        return false;
    }
    std::sort(files->begin(), files->end(), [](const InputFile& a, const InputFile& b) { return a.name < b.name; });
    return true;
}

std::vector<std::string> MemberProblems(const std::vector<InputFile>& files) {
    std::vector<std::string> problems;
    std::map<std::string, std::string> byUpper;  // upper-case name -> name, to catch names that differ in case
    for (const InputFile& file : files) {
        if (!file.problem.empty()) {
            problems.push_back(Quoted(file.path.string()) + ": " + file.problem);
            continue;
        }
        if (file.name.size() > kMaxMemberName) {
            problems.push_back(Quoted(file.name) + ": member name longer than " + std::to_string(kMaxMemberName) +
                               " characters");
            continue;
        }
        auto [at, inserted] = byUpper.emplace(StrUpperCopy(file.name), file.name);
        if (!inserted)
            problems.push_back(Quoted(file.name) + " and " + Quoted(at->second) +
                               " differ only in case; archive names do not");
    }
    return problems;
}

std::string InstallProblem(const std::string& name) {
    if (DiskFolder(1).size() + name.size() > kMaxListedName)
        return "with its disk folder the name is longer than " + std::to_string(kMaxListedName) +
               " characters, which the setup cannot list and so never installs";
    const std::vector<std::string> parts = Split(name);
    for (const std::string& part : parts) {
        std::string problem = WindowsNameProblem(part);
        if (!problem.empty()) return problem;
    }
    if (std::count(parts.back().begin(), parts.back().end(), '.') != 1)
        return "the file name needs exactly one dot (name.ext): the setup finds a disk's files with the pattern "
               "*.*, which in an archive matches no name without a dot or with more than one";
    return "";
}

std::vector<std::string> PayloadProblems(const std::vector<InputFile>& files) {
    std::vector<std::string> problems = MemberProblems(files);
    for (const InputFile& file : files) {
        if (!file.problem.empty()) continue;
        std::string problem = InstallProblem(file.name);
        if (!problem.empty()) problems.push_back(Quoted(file.name) + ": " + problem);
    }
    return problems;
}

std::string DiskFolder(int disk) {
    char text[32];
    std::snprintf(text, sizeof(text), "disk%02d\\", disk);
    return text;
}

std::string DiskArchiveName(const std::string& prefix, int disk) {
    char number[16];
    std::snprintf(number, sizeof(number), "%02d", disk);
    return prefix + number + ".cbf";
}

std::function<bool(const std::string&)> DiskArchivesOf(const std::string& prefix) {
    std::error_code ec;
    const std::string output = fs::weakly_canonical(prefix, ec).string();
    return [output](const std::string& path) {
        if (path.compare(0, output.size(), output) != 0) return false;
        size_t at = output.size();
        while (at < path.size() && path[at] >= '0' && path[at] <= '9') ++at;
        std::string rest = path.substr(at);
        return at > output.size() && (rest == ".cbf" || rest == ".cbf.partial");
    };
}

std::vector<int> PlanDisks(const std::vector<Planned>& members, uint64_t limit) {
    std::vector<int> disks;
    disks.reserve(members.size());
    int disk = 1;
    uint64_t size = kHeaderBytes;
    size_t count = 0;
    for (const Planned& member : members) {
        if (StartsNewDisk(size, count, member, limit)) {
            ++disk;
            size = kHeaderBytes;
            count = 0;
        }
        size += member.stored + member.entry;
        ++count;
        disks.push_back(disk);
    }
    return disks;
}

namespace {

// Opens a file for reading whole and measures it; false when it cannot be.
bool OpenWhole(const fs::path& path, std::ifstream* in, size_t* size) {
    in->open(path, std::ios::binary);
    if (!*in) return false;
    in->seekg(0, std::ios::end);
    const std::streamoff end = in->tellg();
    if (end < 0) return false;
    in->seekg(0);
    *size = size_t(end);
    return true;
}

}  // namespace

bool ReadWhole(const fs::path& path, std::vector<uint8_t>* bytes) {
    std::ifstream in;
    size_t size;
    if (!OpenWhole(path, &in, &size)) return false;
    bytes->resize(size);
    return size == 0 || bool(in.read(reinterpret_cast<char*>(bytes->data()), std::streamsize(size)));
}

Progress::Progress(std::string what) : what_(std::move(what)), terminal_(CBFPACK_ISATTY(2) != 0), startMs_(NowMs()) {}

Progress::~Progress() {
    Clear();
}

void Progress::Clear() {
    if (shown_) std::fprintf(stderr, "\r\033[K");
    shown_ = false;
}

void Progress::Update(uint64_t done, uint64_t total, uint64_t bytes) {
    if (!terminal_) return;
    uint64_t now = NowMs();
    if (shown_ && now - lastMs_ < 100 && done < total) return;
    lastMs_ = now;
    shown_ = true;
    const double seconds = double(now - startMs_) / 1000.0;
    std::fprintf(stderr, "\r\033[K%s: %llu/%llu files, %.1f MB", what_.c_str(), (unsigned long long)done,
                 (unsigned long long)total, double(bytes) / 1e6);
    if (seconds >= 0.2) std::fprintf(stderr, ", %.1f MB/s", double(bytes) / 1e6 / seconds);
    std::fflush(stderr);
}

namespace {

// The archives of a disk set being written, one after the other.
class DiskSet {
  public:
    DiskSet(const DiskOptions& options, const std::string& prefix, std::vector<DiskReport>* reports)
        : options_(options), prefix_(prefix), reports_(reports) {}

    // Adds a member (its name relative to the disk folder) to disk `disk`, or, with 0, to the current disk or the
    // next one when it would take the current past the disk size.
    bool Add(bf::PreparedMember member, int disk, std::string* error) {
        const std::string relative = member.name;
        if (!writer_ && !Start(error)) return false;
        if (disk == 0) {
            Planned next{member.stored.size(), bf::DirectoryEntryBytes(DiskFolder(disk_) + relative, options_.version)};
            if (StartsNewDisk(writer_->SizeSoFar(), writer_->Count(), next, options_.diskSize) && !Start(error))
                return false;
        } else {
            while (disk_ < disk)
                if (!Start(error)) return false;
        }
        member.name = DiskFolder(disk_) + relative;
        if (member.name.size() > kMaxListedName) {
            *error = Quoted(member.name) + ": member name longer than " + std::to_string(kMaxListedName) +
                     " characters, which the setup cannot list";
            return false;
        }
        DiskReport& report = reports_->back();
        report.contentBytes += member.size;
        ++report.files;
        return writer_->Add(member, error);
    }

    bool Finish(std::string* error) { return !writer_ || End(error); }

  private:
    bool End(std::string* error) {
        if (!writer_->Finish(error)) return false;
        reports_->back().archiveBytes = writer_->SizeSoFar();
        return true;
    }
    bool Start(std::string* error) {
        if (writer_ && !End(error)) return false;
        ++disk_;
        writers_.push_back(std::make_unique<bf::ArchiveWriter>());
        writer_ = writers_.back().get();
        reports_->push_back(DiskReport{DiskArchiveName(prefix_, disk_), 0, 0, 0});
        return writer_->Create(reports_->back().archive, options_.version, error);
    }

    const DiskOptions& options_;
    std::string prefix_;
    std::vector<DiskReport>* reports_;
    int disk_ = 0;
    bf::ArchiveWriter* writer_ = nullptr;
    std::vector<std::unique_ptr<bf::ArchiveWriter>> writers_;  // kept until the end: a failure removes partials
};

// A file's bytes, read into a buffer that is not cleared first; shared with the threads that code its chunks.
struct Content {
    std::shared_ptr<uint8_t[]> bytes;
    size_t size = 0;
};

// Reads a file into its Content piece by piece, so that what is read of a large file can be coded while the rest
// comes; when the options ask for digests, takes the digest of the bytes read (index: the file's).
class ContentReader {
  public:
    static constexpr size_t kPiece = 4u << 20;

    ContentReader(const DiskOptions& options, size_t index) : options_(options), index_(index) {}

    // Opens the file and gives the content a buffer of its size, not cleared first.
    bool Open(const fs::path& path, Content* content) {
        if (!OpenWhole(path, &in_, &content->size)) return false;
        content->bytes.reset(new uint8_t[content->size ? content->size : 1]);
        return true;
    }
    // Reads the next piece; false on a failure. `done()` tells when all is read (and the digest taken).
    bool ReadPiece(const Content& content) {
        const size_t piece = std::min(kPiece, content.size - read_);
        uint8_t* at = content.bytes.get() + read_;
        if (piece > 0 && !in_.read(reinterpret_cast<char*>(at), std::streamsize(piece))) return false;
        if (options_.digests) hash_.Update(at, piece);
        read_ += piece;
        return read_ < content.size || !options_.digests || hash_.Final((*options_.digests)[index_].data());
    }
    size_t Read() const { return read_; }
    bool Done(const Content& content) const { return read_ == content.size; }

  private:
    const DiskOptions& options_;
    const size_t index_;
    std::ifstream in_;
    size_t read_ = 0;
    plat::Sha256 hash_;
};

bool ReadContent(const DiskOptions& options, size_t index, const fs::path& path, Content* content) {
    ContentReader reader(options, index);
    if (!reader.Open(path, content)) return false;
    do {
        if (!reader.ReadPiece(*content)) return false;
    } while (!reader.Done(*content));
    return true;
}

bool Prepare(const DiskOptions& options, size_t index, const InputFile& file, bf::PreparedMember* out,
             std::string* error) {
    Content content;
    if (!ReadContent(options, index, file.path, &content)) {
        *error = "cannot read '" + file.path.string() + "'";
        return false;
    }
    const bf::PackMethod method = options.methodFor ? options.methodFor(file) : options.method;
    *out = bf::PrepareMember(file.name, content.bytes.get(), content.size, method, options.chunk, options.version);
    return true;
}

// Members prepared on several threads and taken in file order. A reader thread reads the files ahead while the
// bytes read and not yet taken stay within a budget; the workers code LZW chunks, always the earliest one to be
// had, of whichever member it belongs to; the caller joins each member's chunks in order.
//
// Where a chunk starts is known only once the chunk before it is coded: a chunk ends early when the code table
// fills. So chunks are coded ahead at multiples of the chunk size from the last start known. One that ends early
// moves every start after it: the chunks coded ahead of it are dropped and the next is coded alone, once its start
// is known; a chunk coded whole starts a new run of chunks coded ahead. The members are the bytes PrepareMember
// makes, whatever the number of threads.
class ChunkPipeline {
  public:
    ChunkPipeline(const DiskOptions& options, const std::vector<InputFile>& files)
        : options_(options),
          files_(files),
          members_(files.size()),
          chunk_(options.chunk ? options.chunk : bf::kDefaultChunkSize),
          budget_(std::max<uint64_t>(kMinBudget, uint64_t(JobCount(options.jobs)) * kBudgetPerJob)) {}
    ChunkPipeline(const ChunkPipeline&) = delete;
    ChunkPipeline& operator=(const ChunkPipeline&) = delete;
    ~ChunkPipeline() { Stop(); }

    // With one job (or when the threads cannot be made) each file is read and prepared on the caller's thread as
    // it is taken.
    void Start(int jobs) {
        if (jobs <= 1) return;
        try {
            threads_.emplace_back([this] { Read(); });
            for (int i = 0; i < jobs; ++i) threads_.emplace_back([this] { Work(); });
        } catch (...) {
            Stop();
        }
    }

    bool Take(size_t index, bf::PreparedMember* out, std::string* error) {
        if (threads_.empty()) return Prepare(options_, index, files_[index], out, error);
        Member& m = members_[index];
        std::unique_lock lock(mutex_);
        taking_ = index;
        progress_.wait(lock, [&] { return m.state == Member::Read || m.state == Member::Failed; });
        if (m.state == Member::Failed) {
            *error = "cannot read '" + files_[index].path.string() + "'";
            return false;
        }
        const std::shared_ptr<uint8_t[]> data = m.data;
        const bf::PackMethod method = m.method;
        if (!Coded(m)) {
            lock.unlock();
            *out = bf::PrepareMember(files_[index].name, data.get(), m.size, method, chunk_, options_.version);
        } else {
            // The chunks are joined as they come in order, outside the lock.
            bf::PreparedMember member;
            std::vector<UnitPtr> ordered;
            for (bool complete = false; !complete;) {
                progress_.wait(lock, [&] { return !m.ordered.empty() || m.Complete(); });
                ordered.swap(m.ordered);
                complete = m.Complete();
                const bool gaveUp = m.gaveUp;
                lock.unlock();
                if (!gaveUp)
                    for (const UnitPtr& unit : ordered) bf::AppendLzwChunk(unit->stream, unit->used, &member.stored);
                lock.lock();
                for (UnitPtr& unit : ordered) Recycle(std::move(unit));
                ordered.clear();
            }
            const bool gaveUp = m.gaveUp;
            lock.unlock();
            if (gaveUp) {
                // Auto: the chunks were not smaller than the content, which is stored as PrepareMember stores it.
                member = bf::PrepareMember(files_[index].name, data.get(), m.size, bf::PackMethod::Store, chunk_,
                                           options_.version);
            } else {
                member.name = files_[index].name;
                member.size = m.size;
                member.method = 1;
            }
            *out = std::move(member);
        }
        lock.lock();
        m.data.reset();
        held_ -= m.size;
        room_.notify_one();
        return true;
    }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        room_.notify_all();
        work_.notify_all();
        for (std::thread& thread : threads_) thread.join();
        threads_.clear();
    }

  private:
    // Input read ahead of the member being taken: enough for the other threads to keep busy while one codes a
    // large member whose chunks all end early (and so are coded one after the other).
    static constexpr uint64_t kMinBudget = 64ull << 20;
    static constexpr uint64_t kBudgetPerJob = 32ull << 20;
    static constexpr size_t kSpareUnits = 64;
    static constexpr size_t kJoinBatch = 8;

    // One chunk being coded or coded.
    struct Unit {
        size_t start = 0, length = 0, used = 0;
        uint64_t generation = 0;
        std::vector<uint8_t> stream;
    };
    using UnitPtr = std::unique_ptr<Unit>;

    struct Member {
        enum State { Waiting, Reading, Read, Failed } state = Waiting;  // set by the reader
        std::shared_ptr<uint8_t[]> data;
        size_t size = 0;
        size_t available = 0;  // bytes read so far
        bf::PackMethod method = bf::PackMethod::Auto;
        size_t next = 0;                  // start of the next chunk to hand out
        bool alone = false;               // the next start is known only once the chunk out is coded
        size_t out = 0;                   // chunks of this generation being coded
        uint64_t generation = 0;          // moves on when the starts move: chunks coded for an older one are dropped
        std::map<size_t, UnitPtr> ahead;  // coded, by start, waiting for the chunks before them
        size_t resolved = 0;              // content bytes of the chunks in order so far
        uint64_t stored = 0;              // and their stored bytes
        bool gaveUp = false;              // Auto: the chunks are not smaller than the content
        std::vector<UnitPtr> ordered;     // chunks in order, not yet joined by the caller
        bool Complete() const { return gaveUp || resolved == size; }
    };

    static bool Coded(const Member& m) {
        return m.size > 0 && (m.method == bf::PackMethod::Lzw || m.method == bf::PackMethod::Auto);
    }

    // Keeps `open_` (the members with a chunk to hand out) right for member i; the lock is held.
    void Reopen(size_t i) {
        const Member& m = members_[i];
        const bool readable = (m.state == Member::Reading || m.state == Member::Read) &&
                              m.next + std::min<size_t>(chunk_, m.size - std::min(m.next, m.size)) <= m.available;
        if (readable && Coded(m) && !m.gaveUp && m.next < m.size && !(m.alone && m.out > 0)) {
            if (open_.insert(i).second) work_.notify_all();
        } else {
            open_.erase(i);
        }
    }

    void Recycle(UnitPtr unit) {
        if (spare_.size() < kSpareUnits) spare_.push_back(std::move(unit));
    }

    // Reads the files in order, each in pieces: the chunks of a large file are coded from its first piece on,
    // not only once the whole file is in (the threads would wait for it, idle, the pipeline drained before it).
    void Read() {
        for (size_t i = 0; i < files_.size(); ++i) {
            {
                std::unique_lock lock(mutex_);
                room_.wait(lock, [&] { return stopping_ || held_ == 0 || held_ + files_[i].size <= budget_; });
                if (stopping_) return;
            }
            Content content;
            ContentReader reader(options_, i);
            bool ok = reader.Open(files_[i].path, &content);
            {
                std::lock_guard lock(mutex_);
                Member& m = members_[i];
                m.state = Member::Reading;
                m.data = content.bytes;
                m.size = content.size;
                m.method = options_.methodFor ? options_.methodFor(files_[i]) : options_.method;
                held_ += m.size;
            }
            while (ok) {
                ok = reader.ReadPiece(content);
                std::lock_guard lock(mutex_);
                members_[i].available = reader.Read();
                Reopen(i);
                if (reader.Done(content)) break;
            }
            std::lock_guard lock(mutex_);
            Member& m = members_[i];
            m.state = ok ? Member::Read : Member::Failed;
            Reopen(i);
            if (i == taking_) progress_.notify_one();
            if (!ok) return;
        }
    }

    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [&] { return stopping_ || !open_.empty(); });
            if (stopping_) return;
            const size_t i = *open_.begin();
            Member& m = members_[i];
            UnitPtr unit;
            if (spare_.empty()) {
                unit = std::make_unique<Unit>();
            } else {
                unit = std::move(spare_.back());
                spare_.pop_back();
            }
            unit->start = m.next;
            unit->length = std::min<size_t>(chunk_, m.size - m.next);
            unit->generation = m.generation;
            m.next += unit->length;
            ++m.out;
            Reopen(i);
            const std::shared_ptr<uint8_t[]> data = m.data;
            lock.unlock();
            unit->stream.clear();
            unit->used = bf::LzwEncodeChunk(data.get() + unit->start, unit->length, &unit->stream);
            lock.lock();
            Deliver(i, std::move(unit));
        }
    }

    // Takes a coded chunk: moves the member's chunks that now follow in order to `ordered`; the lock is held.
    void Deliver(size_t i, UnitPtr unit) {
        Member& m = members_[i];
        if (unit->generation != m.generation) return Recycle(std::move(unit));
        --m.out;
        m.ahead.emplace(unit->start, std::move(unit));
        bool moved = false;
        for (auto at = m.ahead.find(m.resolved); at != m.ahead.end(); at = m.ahead.find(m.resolved)) {
            UnitPtr next = std::move(at->second);
            m.ahead.erase(at);
            const bool early = next->used < next->length;
            m.resolved += next->used;
            m.stored += bf::kLzwChunkHeaderBytes + next->stream.size();
            m.ordered.push_back(std::move(next));
            moved = true;
            if (m.method == bf::PackMethod::Auto && m.stored >= m.size) {
                m.gaveUp = true;
                Restart(&m);
                break;
            }
            if (early) {
                Restart(&m);
                m.alone = true;
            } else if (m.alone) {
                m.alone = false;
            }
        }
        Reopen(i);
        // Only the member being taken is waited for (the others' chunks are found when their turn comes), and its
        // chunks are joined a few at a time: woken for each one, the joining thread took turns with the coders.
        if (moved && i == taking_ && (m.ordered.size() >= kJoinBatch || m.Complete())) progress_.notify_one();
    }

    // Drops the chunks coded ahead and hands out the next one from where the chunks in order end.
    void Restart(Member* m) {
        ++m->generation;
        m->out = 0;
        for (auto& [start, unit] : m->ahead) Recycle(std::move(unit));
        m->ahead.clear();
        m->next = m->resolved;
    }

    const DiskOptions& options_;
    const std::vector<InputFile>& files_;
    std::vector<Member> members_;
    const uint32_t chunk_;
    const uint64_t budget_;
    std::mutex mutex_;
    std::condition_variable work_, progress_, room_;
    std::set<size_t> open_;
    std::vector<UnitPtr> spare_;
    uint64_t held_ = 0;  // bytes read and not yet taken
    size_t taking_ = 0;  // the member Take waits for
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

int JobCount(int jobs) {
    if (jobs > 0) return jobs;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? int(cores) : 1;
}

bool PrepareInOrder(const DiskOptions& options, const std::vector<InputFile>& files,
                    const std::function<bool(size_t, bf::PreparedMember&&, std::string*)>& take, std::string* error) {
    if (options.digests) options.digests->assign(files.size(), Digest{});
    ChunkPipeline preparer(options, files);
    preparer.Start(JobCount(options.jobs));
    for (size_t i = 0; i < files.size(); ++i) {
        bf::PreparedMember member;
        if (!preparer.Take(i, &member, error) || !take(i, std::move(member), error)) return false;
    }
    return true;
}

bool WriteDisks(const DiskOptions& options, const std::string& prefix, const std::vector<InputFile>& files,
                std::vector<DiskReport>* disks, std::string* error) {
    if ((options.diskSize == 0) == (options.diskCount <= 0)) {
        *error = "a disk size or a disk count is needed (one of the two)";
        return false;
    }
    if (files.empty()) {
        *error = "there are no files to put on disks";
        return false;
    }
    disks->clear();
    DiskSet set(options, prefix, disks);
    uint64_t bytes = 0;
    if (options.diskSize) {
        Progress progress("disks");
        const bool added = PrepareInOrder(
            options, files,
            [&](size_t i, bf::PreparedMember&& member, std::string* e) {
                if (!set.Add(std::move(member), 0, e)) return false;
                bytes += files[i].size;
                progress.Update(i + 1, files.size(), bytes);
                return true;
            },
            error);
        return added && set.Finish(error);
    }

    // Even spread: every member's stored size is known before the first disk is written; the smallest disk size
    // that needs no more than the wanted number of disks then places them.
    std::vector<bf::PreparedMember> members(files.size());
    std::vector<Planned> plan(files.size());
    uint64_t low = 0, high = kHeaderBytes;
    {
        Progress progress("packing");
        const bool prepared = PrepareInOrder(
            options, files,
            [&](size_t i, bf::PreparedMember&& member, std::string*) {
                members[i] = std::move(member);
                plan[i] = {members[i].stored.size(),
                           bf::DirectoryEntryBytes(DiskFolder(1) + files[i].name, options.version)};
                low = std::max(low, kHeaderBytes + plan[i].stored + plan[i].entry);
                high += plan[i].stored + plan[i].entry;
                bytes += files[i].size;
                progress.Update(i + 1, files.size(), bytes);
                return true;
            },
            error);
        if (!prepared) return false;
    }
    while (low < high) {
        const uint64_t middle = low + (high - low) / 2;
        std::vector<int> placed = PlanDisks(plan, middle);
        if (placed.back() <= options.diskCount)
            high = middle;
        else
            low = middle + 1;
    }
    const std::vector<int> placed = PlanDisks(plan, low);
    Progress progress("disks");
    bytes = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!set.Add(std::move(members[i]), placed[i], error)) return false;
        members[i] = bf::PreparedMember{};
        bytes += files[i].size;
        progress.Update(i + 1, files.size(), bytes);
    }
    return set.Finish(error);
}

std::string InstalledPath(const std::string& name) {
    std::string path = name;
    for (char& c : path) {
        if (c == '\\') c = '/';
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return path;
}

std::string ManifestText(const std::vector<InputFile>& files, const std::vector<Digest>& digests) {
    std::string text;
    for (size_t i = 0; i < files.size() && i < digests.size(); ++i)
        text += ManifestLine(digests[i].data(), InstalledPath(files[i].name));
    return text;
}

}  // namespace cbfpack
