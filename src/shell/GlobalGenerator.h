// GlobalGenerator: the boot behaviour of the first scene. Once, when created: remembers the
// loading panel, applies a pending repair request, applies the network-protection switch, and
// creates the root object "GameManager" and starts the facade unless the root already exists
// (a second boot in the same process repeats the first three steps only). Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace AppFramework {

class GlobalGenerator : public engine::Behaviour {
public:
    void Awake() override;

    engine::SceneObject* loginPanel() const { return loginPanel_.Get(); }

    // The three boot steps on their own (tests, and the Awake above).
    static void ApplyRepairRequest();
    static void ApplyNetworkProtectionSwitch();

private:
    engine::Handle<engine::SceneObject> loginPanel_;
};

}  // namespace AppFramework
