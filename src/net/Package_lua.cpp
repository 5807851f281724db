// Script surface of Package: its five fields, and creation with the connection id alone or
// with every field.
#include "lua/Bind.h"
#include "net/Package.h"

QB_LUA_BINDING(Package) {
    using net::Package;
    binder.Class<Package>("Package")
        .NewWith([](std::uint16_t socketID) { return std::make_shared<Package>(socketID); })
        .NewWith([](std::uint16_t mainCmd, std::uint16_t subCmd, std::shared_ptr<net::ByteBuffer> buffer,
                    std::uint32_t size, std::uint16_t socketID) {
            return std::make_shared<Package>(mainCmd, subCmd, std::move(buffer), size, socketID);
        })
        .Field("wMainCmdID", &Package::wMainCmdID)
        .Field("wSubCmdID", &Package::wSubCmdID)
        .Field("buffer", &Package::buffer)
        .Field("wSize", &Package::wSize)
        .Field("socketID", &Package::socketID);
}
