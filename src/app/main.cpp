// brantovel: the tray application.
#include "program_body.h"

int main(int argc, char** argv) {
    return RunBrantovel(argc, argv);
}
