// Shared test helpers: every test program runs against its own throw-away prefix and temporary folders, never
// the real home folder or prefix.
#pragma once

#include <string>

namespace testsupport {

// Root of this test program's scratch space (host path). Removed when the program ends.
const std::string& ScratchRoot();
// A new empty host folder under the scratch root, named after the running test.
std::string MakeTempDir();
// Writes bytes to a host file, creating its folders.
void WriteFile(const std::string& hostPath, const std::string& bytes);
std::string ReadFile(const std::string& hostPath);
// Sets an environment variable of this process; a null value removes it.
void SetEnvironment(const char* name, const char* value);

}  // namespace testsupport
