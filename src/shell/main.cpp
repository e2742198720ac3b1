// The setup program.
#include "platform/platform.h"
#include "shell/app.h"

int main(int argc, char** argv) {
    // Stored first, because APP_Main ignores its own parameters and reads plat::CommandLine().
    plat::SetArguments(argc, argv);
    return APP_Main(argc, argv);
}
