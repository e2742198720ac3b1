#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#ifdef _WIN32
#include <stdlib.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace testsupport {

const std::string& ScratchRoot() {
    static const std::string root = [] {
#ifdef _WIN32
        // A new folder of a random name in the user's temporary folder (under Wine: the throw-away prefix's).
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path candidate = fs::temp_directory_path() / ("setup-test-" + std::to_string(random()));
            std::error_code error;
            if (fs::create_directory(candidate, error)) return candidate.string();
        }
        std::abort();
#else
        char pattern[] = "/tmp/setup-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        return std::string(made);
#endif
    }();
    return root;
}

std::string MakeTempDir() {
    static std::atomic<int> counter{0};
    std::string name = "dir";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) name = info->name();
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    fs::path dir = fs::path(ScratchRoot()) / "tmp" / (name + "-" + std::to_string(counter++));
    fs::create_directories(dir);
    return dir.string();
}

void WriteFile(const std::string& hostPath, const std::string& bytes) {
    fs::create_directories(fs::path(hostPath).parent_path());
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : "");  // an empty value removes the variable
#else
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

}  // namespace testsupport

int main(int argc, char** argv) {
    // Point the platform at a prefix of our own before anything touches it, and keep tests from ever waiting for
    // a person at a message box.
#ifdef _WIN32
    // On Windows the machine is the prefix: the run itself must happen in a throw-away one (a Wine prefix made
    // for the test run). No window or box is shown to anyone.
    _putenv_s("SDL_VIDEODRIVER", "offscreen");
    // The C runtime buffers output into a pipe whole; unbuffered, a test program that dies still shows how far
    // it got.
    setvbuf(stdout, nullptr, _IONBF, 0);
#else
    const std::string prefix = testsupport::ScratchRoot() + "/prefix";
    setenv("WINEPREFIX", prefix.c_str(), 1);
    setenv("XDG_DATA_HOME", (testsupport::ScratchRoot() + "/xdg").c_str(), 1);
    if (!getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!getenv("SETUP_KEEP_SCRATCH")) {
        std::error_code ignored;
        fs::remove_all(testsupport::ScratchRoot(), ignored);
    }
    return result;
}
