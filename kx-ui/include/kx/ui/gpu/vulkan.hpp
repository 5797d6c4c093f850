// The Vulkan 1.3 back end of the GPU interface. Shader text is GLSL 450 with
// one section per entry point, each guarded by "#ifdef KX_ENTRY_<name>" and
// written as that stage's main(); it is compiled with shaderc when a pipeline
// names the entry point.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kx/ui/gpu/gpu.hpp"

namespace kx::ui::gpu {

struct VulkanInstanceOptions {
    std::string application_name = "tarvold";
    // Instance extensions the window layer needs for its surfaces.
    std::vector<std::string> extensions;
    // Turns on VK_LAYER_KHRONOS_validation (also on when KX_VULKAN_VALIDATION=1).
    bool validation = false;
    // Every validation warning or error, as the layer words it.
    std::function<void(const std::string&)> on_validation_message;
};

[[nodiscard]] std::expected<std::shared_ptr<Instance>, std::string> create_vulkan_instance(
    const VulkanInstanceOptions& options);

}  // namespace kx::ui::gpu
