// Numbers and slot-machine visuals: GB3DNumber (a number as a row of textured quads), GBUiItem
// (a UI item flown along an arch and removed), GBUiCoinNumber (a floating coin label), GBPai (a
// slot tile with its win highlight), GBLaBaSetClip (the reels' clipping band for the shaders),
// GBSceneImage (a camera rendering layer 30 into a texture), FrameSprite (a sprite-sheet
// animation through texture offsets) and GameConstInfo (default server and room constants).
// Curves, textures, shaders and objects named by fields are scene content. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Engine.h"
#include "engine/image/Material.h"
#include "engine/image/RenderTexture.h"
#include "engine/image/Renderer.h"

namespace presentation {

using engine::Vector3;

struct GB3DNumInfo {
    engine::Handle<engine::SceneObject> go;
    engine::Handle<engine::Renderer> renderer;  // its material is the digit's own instance
};

class GB3DNumber : public engine::Behaviour {
public:
    engine::Handle<engine::SceneObject> quad;           // template of one digit
    std::vector<engine::image::TexturePtr> numberImage;  // index = digit
    std::string numShader;                               // kept for content; not used
    float size = 1;
    std::vector<GB3DNumInfo> numberGos;
    std::string TheNumber;
    engine::Handle<engine::SceneObject> parentObject;

    const std::string& Number() const { return _Number; }
    // A different text clears the shown digits and builds the new ones (a non-digit shows 0);
    // the same text does nothing. Without a quad template nothing is built (logged).
    void SetNumber(std::string number);
    void Start() override;
    void OnDestroy() override { Clear(); }

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }

private:
    engine::SceneObject& Holder();
    void Build();
    void Clear();
    std::string _Number;
};

class GBUiItem : public engine::Behaviour {
public:
    engine::anim::AnimationCurve mTimeSpeedCruve = engine::anim::AnimationCurve::Linear(0, 0, 1, 1);
    Vector3 mFrom{}, mTo{};
    float mDelay = 0, mInTime = 2, mTimer = 0;
    static constexpr float kArchHeight = 800;

    void Init(Vector3 from, Vector3 to, float inTime, float delay);
    // After the delay: c = curve at t = (timer - delay) / inTime; the position interpolates by c
    // between lerp(from, to, c) and lerp(control, to, c); destroyed once t reaches 1 (an
    // in-time of 0 or below ends at once).
    void Update() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

class GBUiCoinNumber : public engine::Behaviour {
public:
    engine::anim::AnimationCurve sizeCruve = engine::anim::AnimationCurve::Constant(0, 1, 1);
    engine::anim::AnimationCurve opacityCruve = engine::anim::AnimationCurve::Constant(0, 1, 1);
    engine::anim::AnimationCurve adjustY = engine::anim::AnimationCurve::Linear(0, 0, 1, 1);
    engine::Color labelColor = engine::Color::White();
    float yDelay = 1, maxLife = 3, lifeTime = 3;
    Vector3 startPostion{};

    void Start() override;
    void Update() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

class GBPai : public engine::Behaviour {
public:
    engine::Handle<engine::Renderer> paiRenderer;
    std::string paiShader = "Default";
    engine::Handle<engine::SceneObject> effectObject;
    bool bFlash = false;
    engine::anim::AnimationCurve flashAnim;
    float flashT = 0, inTime = 3;
    Vector3 oriScale{1, 1, 1};

    void Start() override;
    // The renderer gets a new material of paiShader with tex as its main texture.
    void SetTexture(engine::image::TexturePtr tex);
    void DoFlash();
    void HideFlash();
    void Update() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

class GBLaBaSetClip : public engine::Behaviour {
public:
    engine::Handle<engine::Transform> upClipLine, downClipLine;
    float oldUp = 0, oldDown = 0;
    static constexpr const char* kUp = "_paiUpClip";
    static constexpr const char* kDown = "_paiDownClip";
    void Start() override;
    void Update() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

class GBSceneImage : public engine::Behaviour {
public:
    std::shared_ptr<engine::image::RenderTexture> sceneImage;
    static GBSceneImage* Instances();
    static constexpr int kLayer = 30;
    void Start() override;
    void OnDestroy() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

class FrameSprite : public engine::Behaviour {
public:
    engine::image::Material* material = nullptr;  // the renderer's own instance, taken at start
    float mDelta = 0;
    int mCurFrame = 1, mCurRow = 0, mCurLine = 0;
    float FPS = 10;
    int SpriteFrames = 1, row = 1, line = 1;

    void Start() override;
    void Update() override;
    // Cell (c, l): texture offset (c / row, 1 - (l + 1) / line).
    void Show(int c, int l);

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

class GameConstInfo : public engine::Behaviour {
public:
    // The game server's address: a deployment setting (SetDefaultSeverIP), a private-network
    // address by default.
    static void SetDefaultSeverIP(std::string ip);
    static const std::string& DefaultSeverIP();
    std::string SeverIP = DefaultSeverIP();
    int SeverPort_DDZ = 6602, SeverPort_PY = 6620, SeverPort_21Points = 6090;
    static inline int RoomNumber_DDZ = 3;  // shared by all instances
    int RoomNumber_PY = 8, RoomNumber_21Points = 5;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

}  // namespace presentation
