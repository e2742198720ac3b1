// cbftool: builds CBF archives from folders and lists, extracts and verifies them through the program's own
// reader. Shared pieces of the commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bigfile/cbfwriter.h"

namespace cbftool {

struct PackOptions {
    int version = 0;
    bf::PackMethod method = bf::PackMethod::Auto;
    uint32_t chunk = bf::kDefaultChunkSize;
    uint64_t diskSize = 0;  // disks only
};

int Pack(const PackOptions& options, const std::string& archive, const std::string& folder);
int Disks(const PackOptions& options, const std::string& prefix, const std::string& folder);
int List(const std::string& archive);
int Extract(const std::string& archive, const std::string& folder);
int Verify(const std::string& archive);

// Prints "cbftool: <message>" on standard error; answers 1 for use as an exit code.
int Fail(const std::string& message);

// A progress line on standard error, shown only when it is a terminal.
class Progress {
  public:
    explicit Progress(std::string what);
    ~Progress();
    void Update(uint64_t done, uint64_t total, uint64_t bytes);

  private:
    std::string what_;
    bool shown_ = false;
    bool terminal_ = false;
    uint64_t lastMs_ = 0;
};

}  // namespace cbftool
