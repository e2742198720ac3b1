// The command line as the system reports it, from the arguments the entry point recorded.
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat {
namespace {

std::mutex gArgumentsMutex;
std::vector<std::string> gArguments;

}  // namespace

void SetArguments(int argc, char** argv) {
    std::lock_guard<std::mutex> guard(gArgumentsMutex);
    gArguments.clear();
    // Stops at `argc` or at the first null pointer, whichever comes first; a null `argv` leaves
    // the list empty.
    for (int i = 0; i < argc && argv && argv[i]; ++i) gArguments.push_back(TextFromHost(argv[i]));
}

std::string CommandLine() {
    std::string line;
    const auto appendQuoted = [&line](const std::string& text) { line.append(1, '"').append(text).append(1, '"'); };
    appendQuoted(ProgramPath());
    std::lock_guard<std::mutex> guard(gArgumentsMutex);
    // Starts at 1 because the quoted program path already stands in for argument 0.
    for (size_t i = 1; i < gArguments.size(); ++i) {
        const std::string& argument = gArguments[i];
        line.append(1, ' ');
        // An empty argument is quoted too, since otherwise only its separating space would remain
        // and the argument would vanish from the line.
        if (argument.empty() || argument.find_first_of(" \t") != std::string::npos)
            appendQuoted(argument);
        else
            line.append(argument);
    }
    return line;
}

}  // namespace plat
