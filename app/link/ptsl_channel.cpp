#include "link/ptsl_channel.h"

#include "link/ptsl_client.h"

#include <QString>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <dlfcn.h>

namespace cadro {

namespace {

struct LoadedModule
{
    PtslChannelFactory factory = nullptr;
    std::string error;
};

// Beside the running program, else in lib/cadro/ beside the program's folder (an installed
// tree's bin/, the build's top folders). The program is the kernel's link, never the working
// folder or the environment. Opened by path only: no run path is needed (one would make the
// loader search the module's folder first for every library), and a module of another build
// on the search path is never taken for this one's.
std::vector<std::filesystem::path> moduleCandidates(std::string &error)
{
    std::error_code failure;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failure);
    if (failure) {
        error = "the running program is not known: " + failure.message();
        return {};
    }
    const std::filesystem::path folder = program.parent_path();
    return {folder / ptslChannelModuleName, folder.parent_path() / "lib" / "cadro" / ptslChannelModuleName};
}

const LoadedModule &ptslModule()
{
    // Loaded once and never unloaded: channels made by it may live until the process ends.
    static const LoadedModule module = [] {
        LoadedModule loaded;
        void *handle = nullptr;
        for (const std::filesystem::path &candidate : moduleCandidates(loaded.error)) {
            handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle)
                break;
            loaded.error += (loaded.error.empty() ? "" : "; ") + std::string(dlerror());
        }
        if (!handle)
            return loaded;
        loaded.error.clear();
        loaded.factory = reinterpret_cast<PtslChannelFactory>(dlsym(handle, ptslChannelFactoryName));
        if (!loaded.factory)
            loaded.error = std::string(ptslChannelModuleName) + " has no " + ptslChannelFactoryName;
        return loaded;
    }();
    return module;
}

} // namespace

std::shared_ptr<PtslChannel> openPtslChannel(const std::string &address)
{
    constexpr int unavailable = 14;
    const LoadedModule &module = ptslModule();
    PtslChannel *channel = module.factory ? module.factory(address.c_str()) : nullptr;
    if (!channel) {
        const std::string why = module.error.empty() ? "no channel to " + address : module.error;
        throw PtslTransportError(unavailable, QStringLiteral("UNAVAILABLE"),
                                 QStringLiteral("the gRPC channel cannot be opened: ") + QString::fromStdString(why));
    }
    return std::shared_ptr<PtslChannel>(channel);
}

} // namespace cadro
