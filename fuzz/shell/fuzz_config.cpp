// fuzz_shell_config: DeploymentConfig::ApplyText on arbitrary bytes. A refused file must leave
// every setting as it was; an accepted one must keep the computed values consistent.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/AppConst.h"
#include "shell/DeploymentConfig.h"

using AppFramework::AppConst;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AppConst::ResetToDefaults();
    const std::string before = AppConst::hotfileUrl + "|" + AppConst::CheckWebUrl + "|" + AppConst::AppName + "|" +
                               std::to_string(AppConst::AB_Offset) + "|" + std::to_string(AppConst::checkType) + "|" +
                               std::to_string(AppConst::UpdateMode);
    const auto r = AppFramework::DeploymentConfig::ApplyText(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
    const std::string after = AppConst::hotfileUrl + "|" + AppConst::CheckWebUrl + "|" + AppConst::AppName + "|" +
                              std::to_string(AppConst::AB_Offset) + "|" + std::to_string(AppConst::checkType) + "|" +
                              std::to_string(AppConst::UpdateMode);
    if (!r.ok && (before != after || r.error.empty())) std::abort();
    if (r.ok && AppConst::AppPrefix() != AppConst::AppName + "_") std::abort();
    return 0;
}
