// The registry hive reader on hostile text: it must never crash, and what it makes of any input must be written
// back in a form that reads again as exactly the same hive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/posix/regtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    plat::posix::HiveText first;
    plat::posix::ParseHiveText(reinterpret_cast<const char*>(data), size, &first);
    const std::string written = plat::posix::WriteHiveText(first.root, first.arch);
    plat::posix::HiveText second;
    plat::posix::ParseHiveText(written.data(), written.size(), &second);
    if (second.damaged) abort();
    if (plat::posix::WriteHiveText(second.root, second.arch) != written) abort();
    return 0;
}
