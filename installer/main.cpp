// installer: installs the status monitor's files and shortcuts as the
// settings file beside it describes, and removes them again ("/startmenu",
// "/installed", "/temp").
#include <string>

#include "installer/installer.h"
#include "installer/port_host.h"

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    ktr::installer::PortHost host;
    return ktr::installer::RunInstaller(host, commandLine);
}
