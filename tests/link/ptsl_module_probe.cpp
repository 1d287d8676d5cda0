// Opens a channel to Pro Tools' scripting service as every program that links the client does
// (creating it sends nothing), then prints the file the module was loaded from. The module
// tests copy it, with the module, to other folders and run it there.
#include "link/ptsl_channel.h"

#include <link.h>

#include <cstddef>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

int main()
{
    std::shared_ptr<cadro::PtslChannel> channel;
    try {
        channel = cadro::openPtslChannel("127.0.0.1:1");
    } catch (const std::exception &error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    std::string loaded;
    dl_iterate_phdr(
        [](dl_phdr_info *object, std::size_t, void *found) {
            const std::string name = object->dlpi_name ? object->dlpi_name : "";
            if (name.ends_with(cadro::ptslChannelModuleName))
                *static_cast<std::string *>(found) = name;
            return 0;
        },
        &loaded);
    std::cout << loaded << '\n';
    return 0;
}
