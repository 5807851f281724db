/*
 * Makes a renderer's own material on first request and points the shared slot at it, so both name
 * one object.
 */
#include "engine/image/Renderer.h"

namespace engine {

image::Material& Renderer::material() {
    if (!instance_) {
        if (sharedMaterial) instance_ = std::make_shared<image::Material>(*sharedMaterial);
        else instance_ = std::make_shared<image::Material>(image::Shader::Register(shader));
        sharedMaterial = instance_;
    }
    return *instance_;
}

}  // namespace engine
