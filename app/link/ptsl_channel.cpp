#include "link/ptsl_channel.h"

#include "link/ptsl_client.h"

#include <dlfcn.h>

namespace cadro {

namespace {

struct LoadedModule
{
    PtslChannelFactory factory = nullptr;
    std::string error;
};

const LoadedModule &ptslModule()
{
    // Loaded once and never unloaded: channels made by it may live until the process ends.
    // Where the build put it first, then by name through the loader's usual search.
    static const LoadedModule module = [] {
        LoadedModule loaded;
        void *handle = dlopen(CADRO_PTSL_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            handle = dlopen(ptslChannelModuleName, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            loaded.error = dlerror();
            return loaded;
        }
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
