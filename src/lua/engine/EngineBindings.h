// Script surface of the engine's own types: the math value types (Vector2, Vector3,
// Quaternion, Color, Rect) and the scene types (Object, GameObject, Component, Behaviour,
// Transform), the image types (Texture2D, Sprite), all without a namespace. Opened by LuaHost::OpenBindings before the system's
// bindings, so system classes can name these as bases.
#pragma once

namespace lua {

class Binder;
void OpenEngineBindings(Binder& b);
// Time, Screen, Application and Input (RuntimeBindings.cpp); part of OpenEngineBindings.
void OpenRuntimeBindings(Binder& b);
// Texture2D and Sprite (ImageBindings.cpp); part of OpenEngineBindings.
void OpenImageBindings(Binder& b);

}  // namespace lua
