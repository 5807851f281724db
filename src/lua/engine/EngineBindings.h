// Script surface of the engine's own types, all without a namespace: the math value types
// (Vector2, Vector3, Quaternion, Color, Rect), the scene types (Object, GameObject, Component,
// Behaviour, Transform) with components by type, the run-time state (Time, Screen, Input,
// Application, Debug), the UI toolkit, cameras, animation, audio and assets. Opened by LuaHost::OpenBindings before the system's
// bindings, so system classes can name these as bases.
#pragma once

namespace lua {

class Binder;
void OpenEngineBindings(Binder& b);
// Time, Screen, Application and Input (RuntimeBindings.cpp); part of OpenEngineBindings.
void OpenRuntimeBindings(Binder& b);
// Texture2D and Sprite (ImageBindings.cpp); part of OpenEngineBindings.
void OpenImageBindings(Binder& b);
// The UI toolkit (UiBindings.cpp): rectangle transforms, canvases, graphics, controls, layout.
void OpenUiBindings(Binder& b);
// Cameras, animation, audio and asset types (MediaBindings.cpp).
void OpenMediaBindings(Binder& b);

}  // namespace lua
