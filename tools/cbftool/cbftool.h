// cbftool: builds CBF archives from folders and lists, extracts and verifies them through the program's own
// reader. Shared pieces of the commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bigfile/cbfwriter.h"
#include "cbfpack/cbfpack.h"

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

using Progress = cbfpack::Progress;

}  // namespace cbftool
